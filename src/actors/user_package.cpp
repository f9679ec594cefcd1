#include "actors/user_package.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "model/elevator.hpp"

namespace user_package {

namespace {

enum class button_kind : std::uint8_t { floor, up, down };

// What the three kinds of button differ in.
struct kind_row {
  char selection;
  button_kind kind;
  std::string_view prompt;
  std::int32_t first;
  std::int32_t last;
  std::string_view already_pressed;
  std::string_view press_message;
  std::string_view invalid;
};

// clang-format off
using floor_buttons = button_package::floor_buttons_array_type;
using up_buttons = button_package::up_buttons_array_type;
using down_buttons = button_package::down_buttons_array_type;

constexpr std::array<kind_row, 3> kinds = {{
  // selection kind            prompt                        valid buttons                             already-pressed line                   press message                    invalid line
  {'f', button_kind::floor, "    Which floor button? ", floor_buttons::first, floor_buttons::last, " Floor button is already pressed ", "=User= Presses FLOOR button ", "Invalid floor button"},
  {'u', button_kind::up,    "    Which up button? ",    up_buttons::first,    up_buttons::last,    " Up button is already pressed ",    "=User= Presses UP button ",    "Invalid up button"},
  {'d', button_kind::down,  "    Which down button? ",  down_buttons::first,  down_buttons::last,  " Down button is already pressed ",  "=User= Presses DOWN button ",  "Invalid down button"},
}};
// clang-format on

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
void handle_button(const kind_row& row) {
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
  console::put_line("=== Control Panel ===");
  console::put_line("(f) Press a Floor button");
  console::put_line("(u) Press an Up button");
  console::put_line("(d) Press a Down button");
  console::put_line("(e) End user input");
  console::put_line("======================");
}

}  // namespace

void user() {
  char selection = 'x';
  while (selection != 'e') {
    controlpanel();
    console::put("Please enter your selection? ");
    selection = console::get_char();
    for (const kind_row& row : kinds) {
      if (row.selection == selection) handle_button(row);
    }
  }
}

}  // namespace user_package
