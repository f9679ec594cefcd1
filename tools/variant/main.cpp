// elevator-variant: the elevator program with the controller of a rules file in place of
// its own. It reads and writes exactly as elevator does; only the rules differ.

#include <new>
#include <string>
#include <string_view>

#include "cli.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "load_or_fail.hpp"
#include "main.hpp"
#include "rules_file.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-variant FILE\n"
    "Run the elevator simulation with the controller of the rules file FILE (see\n"
    "elevator-rules(5)) in place of the program's own. Everything else is elevator's:\n"
    "the control panel, the reports, the question and every error. With the file that\n"
    "elevator-verify --print-rules writes, it is elevator byte for byte.\n"
    "\n"
    "      --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "Examples:\n"
    "  elevator-verify --print-rules > mine.rules\n"
    "  elevator-variant mine.rules\n"
    "  elevator-variant mine.rules < violation-1.session\n"
    "\n"
    "Exit status: as elevator's, 0 after an answer other than y and 1 after a fatal\n"
    "error; 2 when FILE cannot be read or is not a rules file.\n";

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-variant");
  const option options[] = {cli::help_entry, cli::version_entry, cli::end_entry};
  while (cli::next_option(argc, argv, options, help) != -1) {
  }
  if (optind == argc) cli::usage_error("missing the rules file");
  if (optind + 1 < argc) cli::usage_error("extra operand '" + std::string(argv[optind + 1]) + "'");
  // The rules are read before the simulation starts, and live as long as it runs.
  rules_file::table rules;
  try {
    rules = rules_file::load_or_fail(argv[optind]);
  } catch (const std::bad_alloc&) {
    cli::out_of_memory();
  }
  controller_package::follow(rules.rows, argv[optind], rules.flags);
  console::open();
  console::end_where_raised();
  program::main();
  console::close();
  return 0;
}
