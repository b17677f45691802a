#pragma once

#include <QString>

class QColor;
class QLabel;
class QWidget;

// The icons of the client's screens, each a label holding a glyph of the icon font.
namespace client_icons {

// A circle in the brand colours holding an icon.
QLabel* avatar(const QString& icon, int diameter, QWidget* parent = nullptr);

// An icon glyph in a colour, without a style sheet of its own (cheap in long lists).
QLabel* glyph(const QString& icon, const QColor& colour, int size, QWidget* parent = nullptr);

// A rounded tinted square holding an icon.
QLabel* tile(const QString& icon, int size, QWidget* parent = nullptr);

}
