#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// A transient message at the bottom of the window, shown for 4 seconds; a new one replaces the old.
// A lasting message (`showUntilDismissed`) stays until the user closes it.
namespace snack_bar {

void show(QWidget* anywhereInWindow, const QString& message);
// The same with an action button at its end. The bar stays while the pointer rests on it or its button
// has the focus; the action runs once, on a click or on Space, and the bar goes.
void show(QWidget* anywhereInWindow, const QString& message, const QString& actionText, std::function<void()> action);
// A message that must not be missed: it stays until the user presses its "Fermer" button. A later
// transient message shows above it rather than replacing it; a later lasting one replaces it.
void showUntilDismissed(QWidget* anywhereInWindow, const QString& message);
// The message on screen in that window, or empty (for tests).
QString current(QWidget* anywhereInWindow);
// The action button of the message on screen, or null.
QPushButton* currentAction(QWidget* anywhereInWindow);

}
