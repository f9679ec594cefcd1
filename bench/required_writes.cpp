// elevator-required-writes: reads a run's standard output and prints how many console
// writes the program must make for it: one per put of a non-empty text, one per
// put_line of at most 512 characters, one per put_integer. It knows each piece of output
// the program writes and how many writes that piece takes.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "cli.hpp"

namespace {

struct piece {
  std::string_view text;  // the piece, or its beginning when it runs to the line's end
  bool to_line_end;
  long writes;
};

// clang-format off
constexpr piece pieces[] = {
  {"** System status **\n", false, 1},
  // label, image, then ", " and label for motor, direction and door, and the line end
  {"Floor -> ", true, 12},
  {"*******************\n", false, 1},
  {"=== Control Panel ===\n", false, 1},
  {"(f) Press a Floor button\n", false, 1},
  {"(u) Press an Up button\n", false, 1},
  {"(d) Press a Down button\n", false, 1},
  {"(e) End user input\n", false, 1},
  {"======================\n", false, 1},
  {"Please enter your selection? ", false, 1},
  {"    Which floor button? ", false, 1},
  {"    Which up button? ", false, 1},
  {"    Which down button? ", false, 1},
  // the message, the number's field and the line end
  {"=User= Presses ", true, 3},
  {" Floor button is already pressed \n", false, 1},
  {" Up button is already pressed \n", false, 1},
  {" Down button is already pressed \n", false, 1},
  {"Invalid floor button\n", false, 1},
  {"Invalid up button\n", false, 1},
  {"Invalid down button\n", false, 1},
  {"=Controller= ", true, 1},
  {"=Elevator= ", true, 1},
  {" Continue? ", false, 1},
  {"\n", false, 1},  // the close's line end
};
// clang-format on

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-required-writes");
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    cli::write_output(
        "Usage: elevator-required-writes < RUN\n"
        "Print how many console writes the elevator program must make for the run it\n"
        "wrote, read from standard input.\n"
        "Exit status: 0, or 2 when the input is not a run or the output cannot be written.\n");
    return 0;
  }
  if (argc > 1) cli::usage_error("unrecognized argument '" + std::string(argv[1]) + "'");
  const std::string output{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
  const std::string_view buttons_label = "Enabled ";
  long writes = 0;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::string_view rest = std::string_view(output).substr(at);
    if (rest.starts_with(buttons_label)) {
      // The label, a field and a comma per pressed button, and the line end.
      const std::size_t end = output.find('\n', at);
      long commas = 0;
      for (std::size_t i = at; i < end; ++i)
        commas += output[i] == ',' ? 1 : 0;
      writes += 2 + 2 * commas;
      at = end + 1;
      continue;
    }
    bool matched = false;
    for (const piece& p : pieces) {
      if (!rest.starts_with(p.text)) continue;
      writes += p.writes;
      at = p.to_line_end ? output.find('\n', at) + 1 : at + p.text.size();
      matched = true;
      break;
    }
    if (!matched) {
      cli::fail("unknown output at byte " + std::to_string(at));
    }
  }
  cli::write_output(std::to_string(writes) + "\n");
  return 0;
}
