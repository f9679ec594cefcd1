#pragma once

// The control panel at which the passengers press the floor, up and down buttons.

namespace user_package {

// Runs the panel until the user selects e: the menu, a selection, and for f, u or d a
// button number that presses that button when it is valid and not pressed yet.
void user();

}  // namespace user_package
