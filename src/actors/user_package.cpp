/*
 * Runs the panel as a loop over the console: it prints the menu, reads one character and looks it
 * up in the table of button texts. The matching row carries the prompt, range and messages for its
 * kind, so one handler serves all three kinds. Accepted presses change the shared elevator state,
 * which is then printed.
 */
#include "actors/user_package.hpp"

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "model/elevator.hpp"
#include "model/texts.hpp"

namespace user_package {

namespace {

using texts::button_kind;

bool is_pressed(button_kind kind, std::int32_t button) {
  switch (kind) {
    case button_kind::floor: return elevator::floor_buttons_array.at(button);
    case button_kind::up: return elevator::up_buttons_array.at(button);
    case button_kind::down: return elevator::down_buttons_array.at(button);
  }
  return false;
}

void press(button_kind kind, std::int32_t button) {
  switch (kind) {
    case button_kind::floor: elevator::floorbuttonpresses(button); break;
    case button_kind::up: elevator::upbuttonpresses(button); break;
    case button_kind::down: elevator::downbuttonpresses(button); break;
  }
}

// Reads a button number and presses that button: the range first, then whether it is
// pressed already, so an array is only ever indexed inside its range.
void handle_button(const texts::button_texts& row) {
  // A number out of range or a button already pressed only prints its message and leaves the
  // elevator as it was; the user is back at the menu.
  console::put(row.prompt);
  const std::int32_t button = console::get_integer();
  if (button < row.first || button > row.last) {
    console::put_line(row.invalid);
    return;
  }
  if (is_pressed(row.kind, button)) {
    console::put_line(row.already_pressed);
    return;
  }
  press(row.kind, button);
  console::put(row.press_message);
  console::put_integer(button, console::default_width, console::default_base);
  console::put_line();
  elevator::put();
}

void controlpanel() {
  for (const std::string_view line : texts::menu)
    console::put_line(line);
}

}  // namespace

void user() {
  // Any value but end_selection will do here, so that the menu shows at least once.
  char selection = 'x';
  while (selection != texts::end_selection) {
    controlpanel();
    console::put(texts::selection_prompt);
    selection = console::get_char();
    // A character that matches no row does nothing, and the menu comes round again.
    for (const texts::button_texts& row : texts::buttons) {
      if (row.selection == selection) handle_button(row);
    }
  }
}

}  // namespace user_package
