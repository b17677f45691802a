#pragma once

#include <QAccessible>

class QWidget;

// What screen readers are told about widgets whose meaning Qt's own description misses: a transient
// message is a notification (spoken as it appears), an icon glyph is a picture and not the ligature
// name it is drawn from, a segment or a tab is what it looks like.
namespace accessibility {

// Describes `widget` to assistive technologies with `role`. Its name is its accessible name, else the
// text it shows; a button keeps its checked state and its "Press" action (a click, as the mouse
// would); another widget's "Press" is the Space key, as the keyboard would press it.
void setRole(QWidget* widget, QAccessible::Role role);
// A picture with nothing to read out: a glyph beside a text that already says it. An accessible name
// given to it later is read (a glyph that alone says something).
void setDecorative(QWidget* widget);
// Marks a widget that opens and closes what follows it.
void setExpanded(QWidget* widget, bool expanded);

}
