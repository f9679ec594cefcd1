/*
 * Reads a requirements file, one requirement a line, and derives from the list what the proof has
 * to work out. read_requirements goes through the text and hands each line that holds something to
 * read_line, whose first word chooses the kind; rules files named on a line are loaded through the
 * loader and shared between lines. From the result, waits_asked gives the buttons whose waits are
 * needed and watches_of the conditions and rows to watch for. A new kind of requirement that needs
 * either must be added there too.
 */
#include "requirements.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "input_file.hpp"
#include "state.hpp"

namespace verify {

namespace {

using text_lines::line_reader;

constexpr int most_cycles = 1000000;

// A button as elevator-verify's table names it: "floor 3", "up 0", "down 6".
int read_button(line_reader& in) {
  // The start is kept so that a wrong button is reported where its name begins, not after the two
  // words already read.
  const std::size_t from = in.at;
  const std::string_view kind = in.word();
  const std::string_view floor = in.word();
  // Matching against button_name keeps the spelling the same as in the tables, and the index found
  // is the button's bit.
  for (int bit = 0; bit < button_count; ++bit) {
    if (button_name(bit) == std::string(kind) + " " + std::string(floor)) return bit;
  }
  in.fail_at("expected 'any' or a button: floor 0 to floor 6, up 0 to up 5, down 1 to down 6",
             from);
}

void read_row_name(line_reader& in, requirement& r) {
  // Only a missing name is refused here; whether the rules have such a row is not looked at.
  r.row = std::string(in.word());
  if (r.row.empty()) in.fail("expected a row's name");
}

// The rules files the requirements name, each read once, by path.
using files_read = std::map<std::string, std::shared_ptr<const rules_file::table>>;

// The rules file named here, read from the folder of the requirements file; its column.
std::size_t read_rules_file(line_reader& in, const std::filesystem::path& folder, rules_loader load,
                            files_read& read, requirement& r) {
  const std::size_t file_at = in.at;
  r.file = std::string(in.word());
  if (r.file.empty()) in.fail_at("expected a rules file", file_at);
  const std::string path = (folder / r.file).string();
  // The key is the path as spelled, so two lines naming a.rules load it once, while a.rules and
  // ./a.rules count as two files.
  if (!read.contains(path)) {
    try {
      read.emplace(path, std::make_shared<const rules_file::table>(load(path)));
    } catch (const rules_file::error& e) {
      // The loader's error is told again at the column of the file's name, so that it points to
      // the requirement that asked for the file.
      in.fail_at(e.message, file_at);
    }
  }
  // The requirement shares ownership of the table, which therefore outlives the map, a local of
  // read_requirements.
  r.from_file = read.at(path);
  r.from = r.from_file->rows;
  r.from_flags = r.from_file->flags;
  return file_at;
}

requirement read_line(line_reader& in, const std::filesystem::path& folder, rules_loader load,
                      files_read& files) {
  requirement r;
  const std::size_t start = in.at;
  if (in.take_word("wait")) {
    if (in.take_word("any")) {
      r.kind = requirement_kind::wait_of_any;
    } else {
      r.bit = read_button(in);
      r.kind = requirement_kind::wait_of_button;
      // "wait up 3 <= 9" and "wait up 3 without presses <= 9" begin alike, so the kind set above
      // is replaced once "without" follows the button.
      if (in.take_word("without")) {
        in.expect_word("presses", "'presses' after 'without'");
        r.kind = requirement_kind::wait_without_presses;
      }
    }
    in.expect_word("<=", "'<=' and the most cycles");
    r.bound = in.number_up_to(most_cycles);
  } else if (in.take_word("rest")) {
    if (in.take_word("at")) {
      const std::size_t from = in.at;
      const std::string_view floor = in.word();
      r.kind = requirement_kind::rest_at_floor;
      // -1 stands for no floor matched: floor_7 equals none of the names tried, leaves it as it is
      // and is refused.
      r.floor = -1;
      for (std::int32_t f = 0; f < floors; ++f) {
        if (floor == "floor_" + std::to_string(f)) r.floor = f;
      }
      if (r.floor < 0) in.fail_at("expected a floor, floor_0 to floor_6", from);
    } else {
      in.expect_word("<=", "'<=' and the most cycles, or 'at' and a floor");
      r.kind = requirement_kind::rest_within;
      r.bound = in.number_up_to(most_cycles);
    }
  } else if (in.take_word("never")) {
    if (in.take_word("fires")) {
      r.kind = requirement_kind::never_fires;
      read_row_name(in, r);
    } else {
      r.kind = requirement_kind::never_when;
      std::size_t event_end = in.at;
      const rule_table::event fires =
          rules_file::read_event(in.file_name, in.number, in.text, event_end);
      in.at = event_end;
      in.skip_blanks();
      in.expect_word("when", "'when' and the conditions, or 'fires' and a row's name");
      r.when = rules_file::read_conditions(in.file_name, in.number, in.text, in.at);
      // Set after the conditions are read, since that assignment replaces the whole of r.when and
      // would wipe out an event stored earlier.
      r.when.fires = fires;
      // Moves to the comment, or to the line's end: without a '#', find gives npos, the largest
      // value, and min picks the size. The text kept below then takes in the conditions but not
      // the comment.
      in.at = std::min(in.text.find('#', in.at), in.text.size());
    }
  } else if (in.take_word("fires")) {
    r.kind = requirement_kind::fires;
    read_row_name(in, r);
  } else if (in.take_word("same")) {
    r.kind = requirement_kind::same_as;
    in.expect_word("as", "'as FILE'");
    const std::size_t file_at = read_rules_file(in, folder, load, files, r);
    // The watch made for this requirement carries the file's rows and no flags (see watches_of),
    // so a file that declares flags is refused. The "rows changed" requirement has no such limit.
    if (!r.from_flags.empty())
      in.fail_at("same as compares with a controller without flags of its own; " + r.file +
                     " declares " + std::string(r.from_flags.front()),
                 file_at);
  } else if (in.take_word("proof")) {
    in.expect_word("holds", "'holds' after 'proof'");
    r.kind = requirement_kind::proof_holds;
  } else if (in.take_word("rows")) {
    r.kind = requirement_kind::rows_changed;
    in.expect_word("changed", "'changed from FILE <= N'");
    in.expect_word("from", "'from FILE <= N'");
    (void)read_rules_file(in, folder, load, files, r);
    in.expect_word("<=", "'<=' and the most rows changed");
    r.bound = in.number_up_to(static_cast<int>(rule_table::most_rows));
  } else {
    in.fail(
        "expected a requirement: wait BUTTON <= N, wait any <= N, wait BUTTON without presses "
        "<= N, rest <= N, rest at FLOOR, fires ROW, never fires ROW, never EVENT when "
        "CONDITION, ..., same as FILE, rows changed from FILE <= N, or proof holds");
  }
  in.expect_end("requirement");
  // Keeps the requirement as it was written, from its first word, for naming it later; blanks that
  // the reader passed before a comment or the line's end are dropped.
  r.text = std::string(in.text.substr(start, in.at - start));
  while (!r.text.empty() && (r.text.back() == ' ' || r.text.back() == '\t'))
    r.text.pop_back();
  return r;
}

}  // namespace

std::vector<requirement> read_requirements(std::string_view file_name, std::string_view text,
                                           rules_loader load) {
  // Rules files are looked up beside the requirements file, wherever the tool runs: for
  // needs/lift.txt the folder is needs. A bare file name gives an empty folder, and so the current
  // one.
  const std::filesystem::path folder = std::filesystem::path(file_name).parent_path();
  std::vector<requirement> read;
  files_read files;
  std::size_t watched = 0;  // the requirements the proof watches for
  text_lines::for_each_line(file_name, text, "a requirements file", [&](line_reader& in) {
    in.skip_blanks();
    if (in.at_end()) return;
    read.push_back(read_line(in, folder, load, files));
    const requirement_kind kind = read.back().kind;
    // These must be the kinds that watches_of turns into watches, as the limit below is on the
    // number of watches. The sixteenth is accepted and the seventeenth fails on its own line.
    if (kind == requirement_kind::never_when || kind == requirement_kind::same_as) ++watched;
    static_assert(most_watches == 16, "the message says the most watches");
    if (watched > most_watches)
      in.fail_at("more than 16 requirements of never ... when and same as: a file holds at most 16",
                 0);
  });
  // A file of blank lines is thus an error, not an empty list that any controller would meet.
  if (read.empty())
    throw rules_file::error{std::string(file_name) +
                            ": no requirement: a requirements file holds at least one"};
  return read;
}

std::vector<requirement> load_requirements(const std::string& path) {
  std::string text;
  try {
    text = input_file::read(path, rules_file::largest_file, "1 MiB");
  } catch (const input_file::failure& e) {
    // Callers then have one type to catch, whether the file cannot be read or its text is wrong.
    throw rules_file::error{e.message};
  }
  return read_requirements(path, text);
}

std::uint32_t waits_asked(std::span<const requirement> requirements) {
  std::uint32_t asked = 0;
  for (const requirement& r : requirements) {
    // The whole proof looks at every button's wait: a button that can wait for ever breaks it.
    if (r.kind == requirement_kind::wait_of_any || r.kind == requirement_kind::proof_holds)
      asked |= (1U << button_count) - 1;
    if (r.kind == requirement_kind::wait_of_button ||
        r.kind == requirement_kind::wait_without_presses)
      asked |= 1U << static_cast<unsigned>(r.bit);
  }
  return asked;
}

// The watches stand in the order of their requirements, at most one for each, with the other kinds
// skipped: in a list of rest, never ... when and same as, the last two become watches 0 and 1.
// Whoever matches answers to requirements must skip the same kinds.
std::vector<watch> watches_of(std::span<const requirement> requirements) {
  std::vector<watch> watches;
  for (const requirement& r : requirements) {
    if (r.kind == requirement_kind::never_when) watches.push_back({r.when, {}});
    if (r.kind == requirement_kind::same_as) watches.push_back({{}, r.from});
  }
  return watches;
}

}  // namespace verify
