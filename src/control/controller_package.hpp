#pragma once

// The controller decides, once per cycle, what the elevator does next: the first row of
// its rules, in their order, all of whose conditions hold fires at most one direction,
// motor or door event and announces it with one line.

#include <span>
#include <string_view>

#include "control/rule_table.hpp"

namespace controller_package {

// True while the door, now HALF, is closing (it came from OPEN); false while it opens.
// The door can be HALF either way, so door_closing remembers which.
extern bool door_closing;

// The flags of a rules file's own, flag_1 as bit 0: false at the start, set and cleared
// only by the rows that say so, after their event. The program's own rules have none.
extern rule_table::flag_bits flags;

// A rule of the controller: its row's place in the rules it follows.
using rule = rule_table::rule;

// The rules the controller follows: the program's own, unless a variant of the program
// gave others, which must outlive the run, as must the name of the rules file they were
// read from (empty for rows of no file) and the names of its flags. A state in which no
// row of a file holds names the file; one of the program's own rules names the line of
// the check.
std::span<const rule_table::row> rules();
std::span<const std::string_view> flag_names();
void follow(std::span<const rule_table::row> rows, std::string_view file_name = {},
            std::span<const std::string_view> flag_names = {});

// The terms of the elevator's state, door_closing and the flags, as the step begins:
// every one of them, the nearest call too where the rules followed do not read it.
// Changes nothing.
rule_table::term_values terms();

// The rule that applies to the elevator's state and door_closing. Changes nothing; a
// state in which no rule holds is the failed-check error.
rule choose();

// Fires the rule's event, writes its line and updates door_closing and the flags.
void carry_out(rule chosen);

// One controller step: carry_out(choose()).
void controller();

}  // namespace controller_package
