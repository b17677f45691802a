#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

// Icons are glyphs of the shipped Material Icons font, named by their ligature ("home", "logout").
namespace icons {

QFont font(int pixelSize);
QIcon icon(const QString& name, const QColor& colour, int pixelSize = 24);
// The glyph drawn as an outline only: the unselected form of a navigation destination.
QIcon outlinedIcon(const QString& name, const QColor& colour, int pixelSize = 24);
QLabel* label(const QString& name, const QColor& colour, int pixelSize, QWidget* parent = nullptr);

}
