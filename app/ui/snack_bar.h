#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// A transient message at the bottom of the window, shown for 4 seconds; a new one replaces the old.
// It sits above the window's bottom navigation, which stays clickable under no message.
// A lasting message (`showUntilDismissed`) stays until the user closes it, or until the screen it
// was shown from is left (another tab, back, a screen opened over it).
//
// The widget a message is shown from is its source: a later message from the same source, lasting
// or not, replaces a lasting one (what the same action came to in the end), and every message of a
// source goes when the source is destroyed.
namespace snack_bar {

void show(QWidget* source, const QString& message);
// The same with an action button at its end. The bar stays while the pointer rests on it or its button
// has the focus; the action runs once, on a click or on Space, and the bar goes.
void show(QWidget* source, const QString& message, const QString& actionText, std::function<void()> action);
// A message that must not be missed: it stays until the user presses its "Fermer" button or leaves
// the screen of `source`. A later transient message from another source shows above it rather than
// replacing it; a later lasting one replaces it.
void showUntilDismissed(QWidget* source, const QString& message);
// The message on screen in that window, or empty (for tests).
QString current(QWidget* anywhereInWindow);
// The action button of the message on screen, or null.
QPushButton* currentAction(QWidget* anywhereInWindow);

}
