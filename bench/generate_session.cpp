// elevator-session [--keep-to-restriction] CYCLES [SEED]: writes a long session for the program to
// standard output, the same for the same arguments. In every cycle the passengers may press buttons
// of all three kinds (some numbers invalid, some buttons pressed already, some numbers in based or
// exponent form), then end the panel with e and answer y; the last cycle answers n.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "actors/elevator_package.hpp"
#include "cli.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"
#include "random.hpp"

namespace {

cli::random generator(0);
int below(int bound) {
  return generator.below(bound);
}

std::string binary(int number) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + number % 2));
    number /= 2;
  } while (number > 0);
  return digits;
}

// A button number as the panel may read it: mostly plain, sometimes in another form.
std::string literal(int number) {
  switch (below(20)) {
    case 0: return std::string("+").append(std::to_string(number));
    case 1: return std::string("0").append(std::to_string(number));
    case 2: return std::to_string(number) + "E0";
    case 3: return std::string("2#").append(binary(number)).append("#");
    case 4: return std::string("16#").append(std::to_string(number)).append("#");
    default: return std::to_string(number);
  }
}

void append_press(std::string& out, char kind, const std::string& number) {
  out += kind;
  out += '\n';
  out += number;
  out += '\n';
}

// With --keep-to-restriction the elevator runs as the program runs it, so that nobody
// presses a button of the floor where the stopped cabin stands.
bool keep_to_restriction = false;

bool is_forbidden(int number) {
  return keep_to_restriction && elevator::motor == motor_package::motor_type::STOPPED &&
         number == elevator::floor;
}

// The press as the panel takes it: a button in range that is not pressed yet.
void take_press(char kind, int number) {
  if (!keep_to_restriction) return;
  using button_package::down_buttons_array_type;
  using button_package::floor_buttons_array_type;
  using button_package::up_buttons_array_type;
  if (kind == 'f' && number >= floor_buttons_array_type::first &&
      number <= floor_buttons_array_type::last && !elevator::floor_buttons_array.at(number))
    elevator::floorbuttonpresses(number);
  if (kind == 'u' && number >= up_buttons_array_type::first &&
      number <= up_buttons_array_type::last && !elevator::up_buttons_array.at(number))
    elevator::upbuttonpresses(number);
  if (kind == 'd' && number >= down_buttons_array_type::first &&
      number <= down_buttons_array_type::last && !elevator::down_buttons_array.at(number))
    elevator::downbuttonpresses(number);
}

void press(std::string& out) {
  const char kinds[] = {'f', 'u', 'd'};
  const char kind = kinds[below(3)];
  int number = 0;
  if (below(20) == 0) {
    // Out of range: -1 and 7 for every kind, 6 for up and 0 for down.
    const int invalid[] = {-1, 7, kind == 'u' ? 6 : 7, kind == 'd' ? 0 : -1};
    number = invalid[below(4)];
    append_press(out, kind, std::to_string(number));
    return;
  }
  number = kind == 'f' ? below(7) : kind == 'u' ? below(6) : 1 + below(6);
  const std::string text = literal(number);
  if (is_forbidden(number)) return;
  append_press(out, kind, text);
  take_press(kind, number);
}

}  // namespace

constexpr std::string_view help =
    "Usage: elevator-session [--keep-to-restriction] CYCLES [SEED]\n"
    "Write a session of CYCLES cycles for the elevator program to standard output,\n"
    "the same for the same arguments (SEED defaults to 1).\n"
    "\n"
    "      --keep-to-restriction   nobody presses a button of the floor where the\n"
    "                              stopped cabin stands\n"
    "      --help                  display this help and exit\n"
    "      --version               output version information and exit\n"
    "\n"
    "Exit status: 0, or 2 when the arguments are wrong or the output cannot be written.\n";

int main(int argc, char** argv) {
  cli::start("elevator-session");
  enum : int { keep_option = 1 };
  const option options[] = {{"keep-to-restriction", no_argument, nullptr, keep_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    if (result == keep_option) keep_to_restriction = true;
  }
  const int operands = argc - optind;
  if (operands < 1 || operands > 2) {
    cli::usage_error(operands < 1 ? "missing CYCLES"
                                  : "extra operand '" + std::string(argv[optind + 2]) + "'");
  }
  char* end = nullptr;
  const long cycles = std::strtol(argv[optind], &end, 10);
  if (*end != '\0' || cycles < 1) cli::usage_error("CYCLES must be a number, 1 or more");
  generator = cli::random(operands == 2 ? std::strtoull(argv[optind + 1], &end, 10) : 1);
  if (operands == 2 && *end != '\0') cli::usage_error("SEED must be a number");
  // The elevator runs here as the program runs it, its console writing the announcements
  // nowhere; the session goes to standard output.
  if (keep_to_restriction) {
    elevator::initialisation();
    controller_package::door_closing = false;
  }
  const auto write_session = [&](const std::string& text) {
    const int error_number = cli::write_all(1, text);
    if (error_number != 0) cli::fail("cannot write standard output: " + cli::reason(error_number));
  };
  std::string out;
  for (long cycle = 1; cycle <= cycles; ++cycle) {
    const int roll = below(100);
    const int presses = roll < 25 ? 1 : roll < 30 ? 2 : roll < 31 ? 4 : 0;
    for (int count = 0; count < presses; ++count)
      press(out);
    out += cycle < cycles ? "e\ny\n" : "e\nn\n";
    if (keep_to_restriction) {
      controller_package::controller();
      elevator_package::cabin();
    }
    if (out.size() > (1U << 20)) {
      write_session(out);
      out.clear();
    }
  }
  write_session(out);
  return 0;
}
