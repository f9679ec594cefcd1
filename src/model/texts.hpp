#pragma once

// Every text the program writes, and its three kinds of button with their ranges: one
// source for the modules that write them and for the tools that read what was written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/button_package.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"

namespace texts {

// --- The status report ------------------------------------------------------------------

constexpr std::string_view report_title = "** System status **";
// The state line: each label but the first follows a separator.
constexpr std::string_view floor_label = "Floor -> ";
constexpr std::string_view motor_label = "Motor -> ";
constexpr std::string_view direction_label = "Direction -> ";
constexpr std::string_view door_label = "Door -> ";
constexpr std::string_view separator = ", ";
// After each button field of a button line.
constexpr std::string_view field_end = ",";
constexpr std::string_view report_end = "*******************";

// The images of the enumerations, each in its type's order.
constexpr std::array<std::string_view, 2> direction_images = {"UP", "DOWN"};
constexpr std::array<std::string_view, 3> motor_images = {"WINDING", "UNWINDING", "STOPPED"};
constexpr std::array<std::string_view, 3> door_images = {"OPEN", "HALF", "CLOSED"};

// --- The control panel and the question -------------------------------------------------

constexpr auto menu = std::to_array<std::string_view>(
    {"=== Control Panel ===", "(f) Press a Floor button", "(u) Press an Up button",
     "(d) Press a Down button", "(e) End user input", "======================"});
constexpr std::string_view selection_prompt = "Please enter your selection? ";
constexpr char end_selection = 'e';
constexpr std::string_view continue_prompt = " Continue? ";
constexpr char continue_answer = 'y';

// --- The three kinds of button ------------------------------------------------------------

enum class button_kind : std::uint8_t { floor, up, down };
constexpr std::array<button_kind, 3> button_kinds = {button_kind::floor, button_kind::up,
                                                     button_kind::down};

// What the kinds differ in: the panel's selection and texts, the report's line, and the
// floors that have such a button.
struct button_texts {
  button_kind kind;
  std::string_view name;  // as the tools name a button: "floor 3", "up 0", "down 6"
  char selection;
  std::string_view prompt;
  std::string_view press_message;  // followed by the button's number in a field
  std::string_view already_pressed;
  std::string_view invalid;
  std::string_view report_label;  // the report's line of the pressed buttons
  std::int32_t first;
  std::int32_t last;
};

constexpr std::array<button_texts, 3> buttons = {{
    {button_kind::floor, "floor", 'f', "    Which floor button? ", "=User= Presses FLOOR button ",
     " Floor button is already pressed ", "Invalid floor button", "Enabled floor buttons -> ",
     button_package::floor_buttons_array_type::first,
     button_package::floor_buttons_array_type::last},
    {button_kind::up, "up", 'u', "    Which up button? ", "=User= Presses UP button ",
     " Up button is already pressed ", "Invalid up button", "Enabled up buttons -> ",
     button_package::up_buttons_array_type::first, button_package::up_buttons_array_type::last},
    {button_kind::down, "down", 'd', "    Which down button? ", "=User= Presses DOWN button ",
     " Down button is already pressed ", "Invalid down button", "Enabled down buttons -> ",
     button_package::down_buttons_array_type::first, button_package::down_buttons_array_type::last},
}};

constexpr const button_texts& of(button_kind kind) {
  return buttons[static_cast<std::size_t>(kind)];
}

// --- The announcements of the controller and the cabin ----------------------------------

constexpr std::string_view opens_half_going_up =
    "=Controller= Door opens from Closed to Half (while going up)";
constexpr std::string_view opens_half_going_down =
    "=Controller= Door opens from Closed to Half (while going down)";
constexpr std::string_view opens_fully_going_up =
    "=Controller= Door opens from Half to Open (while going up)";
constexpr std::string_view opens_fully_going_down =
    "=Controller= Door opens from Half to Open (while going down)";
constexpr std::string_view closes_half = "=Controller= Door closes from Open to Half";
constexpr std::string_view closes_fully = "=Controller= Door closes from Half to Closed";
constexpr std::string_view starts_winding = "=Controller= Motor starts winding";
constexpr std::string_view starts_unwinding = "=Controller= Motor starts unwinding";
constexpr std::string_view turns_down = "=Controller= Changes direction to DOWN";
constexpr std::string_view turns_up = "=Controller= Changes direction to UP";
constexpr std::string_view stops_to_serve = "=Controller= Motor stops to serve requests";
constexpr std::string_view stops_at_end = "=Controller= Motor stops (no more requests)";

// Every line a controller step may write, for the readers of a run.
constexpr auto controller_lines = std::to_array<std::string_view>(
    {opens_half_going_up, opens_half_going_down, opens_fully_going_up, opens_fully_going_down,
     closes_half, closes_fully, starts_winding, starts_unwinding, turns_down, turns_up,
     stops_to_serve, stops_at_end});

// Every announcement begins with its actor's name between equals signs.
constexpr std::array<std::string_view, 3> actors = {"=Controller= ", "=Elevator= ", "=User= "};

constexpr std::string_view moves_up = "=Elevator= Moves Up";
constexpr std::string_view moves_down = "=Elevator= Moves Down";

}  // namespace texts

// Each enumeration's images, where the console's image() finds them: beside the type.
namespace direction_package {
constexpr const auto& images_of(direction_type /*value*/) {
  return texts::direction_images;
}
}  // namespace direction_package
namespace motor_package {
constexpr const auto& images_of(motor_type /*value*/) {
  return texts::motor_images;
}
}  // namespace motor_package
namespace door_package {
constexpr const auto& images_of(door_type /*value*/) {
  return texts::door_images;
}
}  // namespace door_package
