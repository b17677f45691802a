#pragma once

#include "ui/fitted_label.h"

#include <QString>

class QColor;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces the client's screens share. Every text from the server is shown as plain text, never
// interpreted as markup.
namespace client_widgets {

// A page whose list scrolls by itself: a column as wide as the scrolling pages' (at most 960, centred),
// open at the bottom, whose layout is returned through `column`.
QWidget* listPage(QVBoxLayout*& column);

// A circle in the brand colours holding an icon.
QLabel* iconAvatar(const QString& icon, int diameter, QWidget* parent = nullptr);

// An icon glyph in a colour, without a style sheet of its own (cheap in long lists).
QLabel* iconGlyph(const QString& icon, const QColor& colour, int size, QWidget* parent = nullptr);

// A rounded tinted square holding an icon.
QLabel* iconTile(const QString& icon, int size, QWidget* parent = nullptr);

// A label for a text that may come from the server: plain text that wraps inside its card.
FittedLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// A white card holding one row: the leading widget (if any), the title and, when not empty, a grey subtitle.
QFrame* rowCard(QWidget* leading, const QString& title, const QString& subtitle = QString(), QWidget* parent = nullptr);

}
