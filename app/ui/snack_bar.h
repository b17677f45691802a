#pragma once

#include <QString>

class QWidget;

// A transient message at the bottom of the window, shown for 4 seconds; a new one replaces the old.
namespace snack_bar {

void show(QWidget* anywhereInWindow, const QString& message);
// The message on screen in that window, or empty (for tests).
QString current(QWidget* anywhereInWindow);

}
