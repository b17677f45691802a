#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Small builders for the pieces every data screen repeats, so spacing and type stay the same.
namespace page_layout {

// A vertically scrolling area holding one column (at most `maxWidth` wide, centred) whose layout is
// returned through `column`. The area is transparent over the page background.
QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth = 960, QWidget* parent = nullptr);

// A page whose list scrolls by itself: a column as wide as the scrolling pages' (at most 960,
// centred), open at the bottom, whose layout is returned through `column`.
QWidget* listPage(QVBoxLayout*& column);

// A white card (radius 20, no outer margin) with its own vertical layout, returned through `layout`.
QFrame* card(QVBoxLayout*& layout, QWidget* parent = nullptr, int padding = 20);

// A card saying that a list is empty: a grey icon and a text that wraps.
QFrame* emptyCard(const QString& icon, const QString& text, QWidget* parent = nullptr);

// A large bold heading, a section title, and a grey secondary line: plain texts that wrap inside
// their column whatever their length.
QLabel* heading(const QString& text, QWidget* parent = nullptr);
QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);
QLabel* secondaryText(const QString& text, QWidget* parent = nullptr);

// A screen's action button, 40 px tall with a pointing hand: filled for its main action, outlined
// for the others.
QPushButton* actionButton(const QString& text, bool filled, QWidget* parent = nullptr);

// A circle with initials or an icon, in the brand colours.
QLabel* avatar(const QString& text, int diameter, QWidget* parent = nullptr);

}
