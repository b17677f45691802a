#pragma once

// Enter presses the focused button, as Space does: Windows users expect it of every push button and
// tool button. A control that takes Enter for itself keeps it (a line edit, a list, a chip, a
// panel's header, a dialog's default button); only a press that the focused button leaves unused
// presses it. A disabled button stays unpressed, and a held key presses once.
namespace button_keys {

// Starts watching the program's key presses; later calls do nothing.
void install();

}
