// elevator-required-writes: reads a run's standard output and prints how many console
// writes the program must make for it: one per put of a non-empty text, one per
// put_line of at most 512 characters, one per put_integer. It knows each piece of output
// the program writes and how many writes that piece takes.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "model/texts.hpp"

namespace {

struct piece {
  std::string_view text;  // the piece, or its beginning when it runs to the line's end
  bool to_line_end;
  long writes;
};

// The pieces of a report, the panel and the announcements, from the program's texts.
const std::string report_title = std::string(texts::report_title) + "\n";
const std::string report_end = std::string(texts::report_end) + "\n";
const std::string user_prefix = std::string(texts::actors[2]);

std::vector<piece> all_pieces() {
  std::vector<piece> pieces = {
      {report_title, false, 1},
      // label, image, then ", " and label for motor, direction and door, and the line end
      {texts::floor_label, true, 12},
      {report_end, false, 1},
      {texts::selection_prompt, false, 1},
      // the message, the number's field and the line end
      {user_prefix, true, 3},
      {texts::continue_prompt, false, 1},
  };
  for (const std::string_view line : texts::menu)
    pieces.push_back({line, true, 1});
  for (const texts::button_texts& kind : texts::buttons) {
    pieces.push_back({kind.prompt, false, 1});
    pieces.push_back({kind.already_pressed, true, 1});
    pieces.push_back({kind.invalid, true, 1});
  }
  for (const std::string_view actor : {texts::actors[0], texts::actors[1]})
    pieces.push_back({actor, true, 1});
  pieces.push_back({"\n", false, 1});  // the close's line end
  return pieces;
}

}  // namespace

constexpr std::string_view help =
    "Usage: elevator-required-writes < RUN\n"
    "Print how many console writes the elevator program must make for the run it\n"
    "wrote, read from standard input.\n"
    "\n"
    "      --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "Exit status: 0, or 2 when the input is not a run or the output cannot be written.\n";

int main(int argc, char** argv) {
  cli::start("elevator-required-writes");
  const option options[] = {cli::help_entry, cli::version_entry, cli::end_entry};
  while (cli::next_option(argc, argv, options, help) != -1) {
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  const std::vector<piece> pieces = all_pieces();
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
