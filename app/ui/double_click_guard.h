#pragma once

// A double-click where one click was meant: the first click opens a screen or a dialog, and the
// second press lands on what has just opened, where it would act (open a dialog there, close the
// new one again, choose a tile). The screens report each change; the second press of a double-click
// that spans a change is dropped.
namespace double_click_guard {

// Starts watching the program's mouse presses; later calls do nothing.
void install();
// What is on view has changed: a screen was opened, replaced or left, a dialog opened or closed.
void screensChanged();

}
