#pragma once

// A rules file is a controller: one row a line, in the order the controller tries them,
//
//   # comments and blank lines are ignored
//   flag FLAG
//   NAME: CONDITION, CONDITION, ... -> EVENT, set FLAG, clear FLAG
//
// NAME an identifier ([a-z_][a-z0-9_]*) unique in the file, a CONDITION a term or
// "not TERM", EVENT one of the program's events or "nothing". Up to four flags of the
// controller's own are declared above the rows; each is a term, false at the start, and a
// row may set or clear it after its event. A comment on the line just above a row is that
// row's sentence, which the tools explain it with.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/rule_table.hpp"
#include "text_lines.hpp"

namespace rules_file {

using text_lines::largest_file;
using text_lines::longest_line;

// The page's rules in force are the file it downloads them as, and are named so.
constexpr const char* page_file_name = "mine.rules";

// The rows read from a file; their names and sentences point into the text kept here.
struct table {
  std::unique_ptr<const std::string> text;
  std::vector<rule_table::row> rows;
  std::vector<std::string_view> flags;  // the names of its flags, flag_1 first
};

// A file that is not a rules file: "FILE:LINE:COLUMN: what was expected".
using error = text_lines::error;

// The rows of the text, read as the file of that name; throws error.
table read(std::string_view file_name, std::string text);

// The rows of the file at the path; throws error when the file cannot be read, is too
// large, or is not a rules file.
table load(const std::string& path);

// The rows as a rules file: each sentence on the line above its row. For the program's
// own rows, its five tables as comment lines and a header that says the format.
std::string print(std::span<const rule_table::row> rows,
                  std::span<const std::string_view> flags = {});

// The event named in the line at the column at: one of the program's events or "nothing";
// at moves past it. Throws error as read does, the file's line and column in its message.
rule_table::event read_event(std::string_view file_name, std::size_t line_number,
                             std::string_view line, std::size_t& at);

// The conditions "CONDITION, CONDITION, ..." of the line from the column at to its end or
// a comment, read as a row's: terms of the language (no flags), each at most once. Throws
// error as read does.
rule_table::row read_conditions(std::string_view file_name, std::size_t line_number,
                                std::string_view line, std::size_t at);

// True when two tables are one controller: the same rows, names, sentences and flag
// changes in the same order (the flags' names are not compared).
bool same_rows(std::span<const rule_table::row> a, std::span<const rule_table::row> b);

// True when two rows choose alike: the same conditions, in any order, the same event and
// the same flag changes (not their names or sentences).
bool same_choice(const rule_table::row& a, const rule_table::row& b);

// The rows changed from one table to another, by name: added, deleted, changed (their
// conditions, their event or the flags they set and clear; not their sentences), or moved
// out of the order the rows both hold keep. The changed first, in the table's order, then
// the deleted, then the moved.
std::vector<std::string> rows_changed(std::span<const rule_table::row> rows,
                                      std::span<const rule_table::row> from);

}  // namespace rules_file
