#pragma once

// The controller decides, once per cycle, what the elevator does next: the first row of
// its rules, in their order, all of whose conditions hold fires at most one direction,
// motor or door event and announces it with one line.

#include <span>
#include <string_view>

#include "control/rule_table.hpp"

namespace controller_package {

// True while the door, now HALF, is closing (it came from OPEN); false while it opens.
// The door can be HALF either way, so the flag remembers which.
extern bool door_closing;

// A rule of the controller: its row's place in the rules it follows.
using rule = rule_table::rule;

// The rules the controller follows: the program's own, unless a variant of the program
// gave others, which must outlive the run, as must the name of the rules file they were
// read from (empty for rows of no file). A state in which no row of a file holds names
// the file; one of the program's own rules names the line of the check.
std::span<const rule_table::row> rules();
void follow(std::span<const rule_table::row> rows, std::string_view file_name = {});

// The terms of the elevator's state and door_closing, as the step begins. Changes nothing.
rule_table::term_values terms();

// The rule that applies to the elevator's state and door_closing. Changes nothing; a
// state in which no rule holds is the failed-check error.
rule choose();

// Fires the rule's event, writes its line and updates door_closing.
void carry_out(rule chosen);

// One controller step: carry_out(choose()).
void controller();

}  // namespace controller_package
