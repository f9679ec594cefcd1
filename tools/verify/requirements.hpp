#pragma once

// What a controller must do, as a requirements file says it, a requirement a line:
//
//   # comments and blank lines are ignored
//   wait floor 3 <= 40            the worst wait of a button, whatever is pressed meanwhile
//   wait any <= 78                the worst wait of every button
//   wait up 0 without presses <= 79
//   rest <= 90                    the worst case to rest
//   rest at floor_0               every state at rest has the cabin at that floor
//   fires open_going_up           the row fires in some reachable state
//   never fires turn_up_for_above
//   never doorhalf2open_up when door_closing, not request_here_up
//                                 the event never fires where the conditions hold
//   same as start.rules           the same event chosen in every state either reaches
//   rows changed from start.rules <= 1
//   proof holds                   every check holds, every wait is bounded, rest is reached
//
// read, and what a proof must look for to judge them (judging.hpp judges them).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/rule_table.hpp"
#include "findings.hpp"
#include "rules_file.hpp"

namespace verify {

enum class requirement_kind : std::uint8_t {
  wait_of_button,
  wait_of_any,
  wait_without_presses,
  rest_within,
  rest_at_floor,
  fires,
  never_fires,
  never_when,
  same_as,
  rows_changed,
  proof_holds,
};

struct requirement {
  requirement_kind kind = requirement_kind::wait_of_any;
  std::string text;  // as the file writes it, without its comment
  int bit = -1;      // the button, for a wait of one
  int bound = 0;     // the most cycles, or rows changed
  std::int32_t floor = 0;
  std::string row;         // the row that fires or never does
  rule_table::row when{};  // the event that never fires, and where
  std::string file;        // the rules file compared with, as written
  // Its rows and flags, for same as and rows changed, in the file as read, which every
  // requirement naming the same file shares.
  std::span<const rule_table::row> from;
  std::span<const std::string_view> from_flags;
  std::shared_ptr<const rules_file::table> from_file;
};

// The name the page reads its requirements as, in their messages.
constexpr const char* page_requirements_name = "requirements";

// Reads the rules file at a path, or throws rules_file::error.
using rules_loader = rules_file::table (*)(const std::string& path);

// The requirements of the text, read as the file of that name; a rules file a
// requirement names is read from the folder of that file, by the loader given. Throws
// rules_file::error, "FILE:LINE:COLUMN: what was expected".
std::vector<requirement> read_requirements(std::string_view file_name, std::string_view text,
                                           rules_loader load = rules_file::load);

// The requirements of the file at the path; throws rules_file::error.
std::vector<requirement> load_requirements(const std::string& path);

// What the proof is to watch for the requirements, in their order: a watch for each
// never ... when and each same as.
std::vector<watch> watches_of(std::span<const requirement> requirements);

// The buttons whose waits the requirements ask for, by bit: none, a few, or all of them.
std::uint32_t waits_asked(std::span<const requirement> requirements);

}  // namespace verify
