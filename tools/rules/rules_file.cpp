/*
 * Turns rules text into rows and rows back into text, and tells how two sets of rows differ. read
 * goes line by line, holding the last comment, the flags declared and the rows so far; read_row
 * then takes a row apart through read_condition, read_event and read_flag_change, which move one
 * shared line_reader forward. An error leaves as an exception, so no half-read table is returned.
 * Names, sentences and flags are views into text the table owns, so rows must not outlive it.
 * Comparisons of what rows do rest on signature_of.
 */
#include "rules_file.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace rules_file {

namespace {

using rule_table::condition;
using rule_table::row;
using rule_table::term;

using text_lines::line_reader;

std::string quoted(std::string_view word) {
  std::string text = "'";
  text.append(word);
  text.push_back('\'');
  return text;
}

std::string one_of(std::span<const std::string_view> words) {
  std::string list;
  for (const std::string_view word : words)
    list += (list.empty() ? "" : ", ") + std::string(word);
  return list;
}

// The terms a file spells the same way in every file: all but its flags.
constexpr std::size_t named_terms = rule_table::term_count - rule_table::most_flags;
// A word's place here is cast straight to a term by read_condition, so the table of terms must
// stay in the order of the enumeration, with the flags' terms last.
constexpr std::array<std::string_view, named_terms> term_identifiers = [] {
  std::array<std::string_view, named_terms> names{};
  for (std::size_t index = 0; index < names.size(); ++index)
    names[index] = rule_table::terms[index].identifier;
  return names;
}();

// The place is cast to an event in the same way by read_event.
constexpr std::array<std::string_view, rule_table::event_count> event_identifiers = [] {
  std::array<std::string_view, rule_table::event_count> names{};
  for (std::size_t index = 0; index < names.size(); ++index)
    names[index] = rule_table::events[index].identifier;
  return names;
}();

// What a word names among the identifiers, or their count.
template <std::size_t Count>
std::size_t place_among(const std::array<std::string_view, Count>& words, std::string_view word) {
  return static_cast<std::size_t>(std::find(words.begin(), words.end(), word) - words.begin());
}

// The number of single-byte edits that make one word the other.
std::size_t edits_between(std::string_view a, std::string_view b) {
  // One line of the edit distance table, overwritten as i grows: row[j] is the number of edits
  // from the first i bytes of a to the first j of b. It starts as the line for no bytes of a,
  // where j insertions are needed.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The value from the line before is saved ahead of being overwritten, as the next column
      // needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "did you mean 'door_open'? " when one of the words is near the one given, or nothing.
std::string nearest_of(std::span<const std::string_view> words, std::string_view given) {
  std::string_view nearest;
  // The comparison below is strict: a word of 9 letters gives 4, so 3 edits are still near and 4
  // are not. For 2 letters or fewer the limit is 1, so only an exact match would pass and no hint
  // is given. Of words equally near, the first listed stays.
  std::size_t fewest = given.size() / 3 + 1;  // near: a third of its letters changed at most
  for (const std::string_view word : words) {
    const std::size_t edits = edits_between(given, word);
    if (edits < fewest) {
      fewest = edits;
      nearest = word;
    }
  }
  return nearest.empty() ? std::string() : "did you mean " + quoted(nearest) + "? ";
}

// The word that starts here, for a message: up to the next blank or punctuation.
std::string_view word_at(const line_reader& in) {
  std::size_t end = in.at;
  while (end < in.text.size() && in.text[end] != ' ' && in.text[end] != '\t' &&
         in.text[end] != ',' && in.text[end] != '#')
    ++end;
  // Cut at 40 bytes to keep the message short; empty when the reader stands at a blank, a comma, a
  // '#' or the end.
  return in.text.substr(in.at, std::min<std::size_t>(end - in.at, 40));
}

// The words a flag may not be named: the language's own.
bool is_reserved(std::string_view name) {
  // Flags share one space of words with terms and events, so a flag with such a name would make a
  // row's meaning unclear. A place below the size means the word was found.
  return name == "not" || name == "flag" || name == "set" || name == "clear" ||
         place_among(term_identifiers, name) < term_identifiers.size() ||
         place_among(event_identifiers, name) < event_identifiers.size();
}

// The place of a declared flag, or the flags' count.
std::size_t flag_place(std::span<const std::string_view> flags, std::string_view name) {
  return static_cast<std::size_t>(std::find(flags.begin(), flags.end(), name) - flags.begin());
}

// The terms a file may use, for a message: the named ones, the floors as a range, then
// its flags.
std::string terms_of_file(std::span<const std::string_view> flags) {
  std::string list;
  for (const rule_table::term_row& t : rule_table::terms) {
    // The flags' terms are passed over because the file's own names for them follow below, and of
    // the floors only the one with operand 0 is listed, as the start of the range.
    if (rule_table::is_flag(t.on) || (t.is == rule_table::test::at_floor && t.operand != 0))
      continue;
    list += list.empty() ? "" : ", ";
    list += t.identifier;
    if (t.is == rule_table::test::at_floor)
      list += " to floor_" + std::to_string(floor_package::top_floor);
  }
  for (const std::string_view flag : flags)
    list += ", " + std::string(flag);
  return list;
}

// Reads one condition and leaves the reader just after its term. The row is only looked at, for
// terms it already has; the caller stores the result.
condition read_condition(line_reader& in, const row& so_far,
                         std::span<const std::string_view> flags) {
  bool holds = true;
  // Moved past a "not" below, so that an error points at the term itself.
  std::size_t term_at = in.at;
  std::string_view name = in.identifier();
  // "not" counts as the prefix only with a blank or a tab after it; otherwise the word is looked
  // up as a term like the rest.
  if (name == "not" && in.at < in.text.size() &&
      (in.text[in.at] == ' ' || in.text[in.at] == '\t')) {
    holds = false;
    in.skip_blanks();
    term_at = in.at;
    name = in.identifier();
    if (name == "not")
      in.fail_at("'not' twice: a condition is a term or not TERM, and not not TERM is the term",
                 term_at);
  }
  std::size_t place = place_among(term_identifiers, name);
  const bool a_flag = !name.empty() && flag_place(flags, name) < flags.size();
  // A file's flags map to the flag terms by the order they are declared in: the second one is
  // flag_1 plus 1.
  if (a_flag) place = static_cast<std::size_t>(term::flag_1) + flag_place(flags, name);
  if (place == term_identifiers.size() && !a_flag) {
    std::vector<std::string_view> terms_and_flags(term_identifiers.begin(), term_identifiers.end());
    terms_and_flags.insert(terms_and_flags.end(), flags.begin(), flags.end());
    // Goes back to the start of the term, so that word_at shows the whole word as typed and not
    // just what follows the part read as an identifier.
    in.at = term_at;
    const std::string_view seen = name.empty() ? name : word_at(in);
    in.fail_at((seen.empty() ? std::string("expected a term") : "unknown term " + quoted(seen)) +
                   ": " + nearest_of(terms_and_flags, seen) + "a term is one of " +
                   terms_of_file(flags) + ", or not TERM",
               term_at);
  }
  const auto on = static_cast<term>(place);
  // A term may appear once, whichever way it is tested, so "a, not a" is refused as well as "a,
  // a". This also keeps a row's conditions from outnumbering the terms.
  for (std::size_t at = 0; at < so_far.condition_count; ++at) {
    if (so_far.conditions[at].on == on)
      in.fail_at("the term " + quoted(name) + " is already a condition of this row", term_at);
  }
  return {on, holds};
}

// ", set FLAG" or ", clear FLAG" after a row's event, each flag once.
void read_flag_change(line_reader& in, row& r, std::span<const std::string_view> flags) {
  const std::size_t word_at_start = in.at;
  const std::string_view verb = in.identifier();
  if (verb != "set" && verb != "clear")
    in.fail_at("expected 'set FLAG' or 'clear FLAG' after the event", word_at_start);
  // Checked on its own, so that a bare "set" at the end of a line gets a message about the blank
  // and the flag it needs.
  if (in.at == in.text.size() || (in.text[in.at] != ' ' && in.text[in.at] != '\t'))
    in.fail_at("expected a blank and a flag after '" + std::string(verb) + "'", in.at);
  in.skip_blanks();
  const std::size_t flag_at = in.at;
  const std::string_view name = in.identifier();
  const std::size_t place = flag_place(flags, name);
  if (name.empty() || place == flags.size()) {
    // As for a term, the reader goes back so that the message quotes the whole word.
    in.at = flag_at;
    in.fail_at(
        (name.empty() ? std::string("expected a flag") : "unknown flag " + quoted(word_at(in))) +
            (flags.empty() ? ": this file declares no flag; declare one above its rows "
                             "with 'flag NAME'"
                           : ": a flag is one of " + one_of(flags)),
        flag_at);
  }
  // One bit for each flag, by its place: the third flag declared, at place 2, has the bit 4. print
  // and the flag terms count places the same way.
  const auto bit = static_cast<rule_table::flag_bits>(1U << place);
  // Both masks are tested, so sets and clears never share a bit, and the order of a row's changes
  // carries no meaning.
  if (((r.sets | r.clears) & bit) != 0)
    in.fail_at("the flag " + quoted(name) + " is already set or cleared by this row", flag_at);
  if (verb == "set") r.sets |= bit;
  if (verb == "clear") r.clears |= bit;
}

// The event named here: one of the program's events or "nothing".
rule_table::event read_event(line_reader& in) {
  const std::size_t event_at = in.at;
  const std::string_view event = in.identifier();
  const std::size_t place = place_among(event_identifiers, event);
  if (place == rule_table::event_count) {
    in.at = event_at;
    const std::string_view seen = event.empty() ? event : word_at(in);
    in.fail_at((seen.empty() ? std::string("expected an event") : "unknown event " + quoted(seen)) +
                   ": " + nearest_of(event_identifiers, seen) + "an event is one of " +
                   one_of(event_identifiers),
               event_at);
  }
  return static_cast<rule_table::event>(place);
}

// Reads a whole row: a name, a colon, conditions parted by commas, an arrow, an event, then any
// flag changes, and nothing after them. The sentence is passed in because it comes from the line
// above. The row's name and sentence are views, so the text must outlive the row.
row read_row(line_reader& in, std::string_view sentence, std::span<const std::string_view> flags) {
  row r{};
  r.sentence = sentence;
  r.name = in.identifier();
  if (r.name.empty())
    in.fail_at("expected a rule's name, an identifier such as open_going_up", in.at);
  const std::size_t name_end = in.at;
  in.skip_blanks();
  if (!in.take(":")) {
    // A blank or a tab between two words of what was meant as one name: a word, then the
    // colon.
    line_reader ahead = in;
    // The look ahead is made on a copy, so that the general message after it still points to where
    // the colon was expected. In "open going_up: ..." the name read is "open", then come a second
    // word and the colon, and the message tells of the blank at the end of "open".
    const bool another_word = !ahead.identifier().empty();
    ahead.skip_blanks();
    if (in.at > name_end && another_word && ahead.take(":"))
      in.fail_at(std::string(in.text[name_end] == '\t' ? "a tab" : "a blank") +
                     " inside the rule's name: a name is one identifier, such as open_going_up",
                 name_end);
    in.fail_at("expected ':' after the rule's name", in.at);
  }
  in.skip_blanks();
  // An arrow straight after the colon makes a row with no condition.
  if (!in.take("->")) {
    for (;;) {
      // The count is raised only after the reading, so read_condition compares the new term with
      // the earlier ones alone.
      r.conditions[r.condition_count] = read_condition(in, r, flags);
      ++r.condition_count;
      in.skip_blanks();
      if (in.take("->")) break;
      // Tested before the comma, so that a line that simply stops is told it lacks its arrow.
      if (in.at_end()) in.fail_at("a row without '->': expected ',' or '->' and the event", in.at);
      if (!in.take(",")) in.fail_at("expected ',' or '->'", in.at);
      in.skip_blanks();
    }
  }
  in.skip_blanks();
  r.fires = read_event(in);
  in.skip_blanks();
  while (in.take(",")) {
    in.skip_blanks();
    read_flag_change(in, r, flags);
    in.skip_blanks();
  }
  if (!in.at_end())
    in.fail_at(flags.empty() ? "expected the end of the row after its event"
                             : "expected ', set FLAG', ', clear FLAG' or the end of the row",
               in.at);
  return r;
}

// A row as its conditions, event and flag changes say it. The conditions all hold
// together, whatever their order: they are taken in the order of their terms.
std::string signature_of(const rule_table::row& r) {
  // A row with term 3 holding and term 12 not, firing event 5 and setting the first flag, gives
  // "12-,3+,/5/1/0". The sort is by text, so 12 comes before 3; that does no harm, as signatures
  // are only compared for equality. The name and the sentence are left out.
  std::vector<std::string> conditions;
  for (std::size_t at = 0; at < r.condition_count; ++at) {
    conditions.push_back(std::to_string(static_cast<int>(r.conditions.at(at).on)) +
                         (r.conditions.at(at).holds ? "+" : "-"));
  }
  std::sort(conditions.begin(), conditions.end());
  std::string signature;
  for (const std::string& condition : conditions)
    signature += condition + ",";
  for (const int part : {static_cast<int>(r.fires), int{r.sets}, int{r.clears}}) {
    signature += '/';
    signature += std::to_string(part);
  }
  return signature;
}

// A comment's text, without its '#' and the blanks around it; a carriage return among the
// blanks at its end goes with them, as it would at the end of the line.
std::string_view comment_text(std::string_view line) {
  // The caller has found '#' as the line's first character after blanks. Only that one is taken
  // off, so a second '#' stays in the sentence.
  std::size_t from = line.find('#') + 1;
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
    ++from;
  std::size_t to = line.size();
  while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t' || line[to - 1] == '\r'))
    --to;
  return line.substr(from, to - from);
}

}  // namespace

// Reads a whole file into a table that owns the text. Each line is blank, a comment, a flag or a
// row, tried in that order, and the first error ends the reading.
table read(std::string_view file_name, std::string text) {
  // The rows point into the text, which stays where it is for as long as they are kept.
  auto kept = std::make_unique<const std::string>(std::move(text));
  // The text sits behind a pointer because a short string moved with the table would take its
  // characters to a new address and leave the views dangling.
  const std::string_view all = *kept;
  std::vector<row> rows;
  std::vector<std::string_view> flags;
  std::vector<std::size_t> lines_of;  // the line of each row, for a name given twice
  std::string_view sentence;
  text_lines::for_each_line(file_name, all, "a rules file", [&](line_reader& in) {
    const std::string_view line = in.text;
    in.skip_blanks();
    // A blank line drops the pending sentence, so only a comment directly above a row belongs to
    // it.
    if (in.at == line.size()) {
      sentence = {};
      return;
    }
    if (line[in.at] == '#') {
      // Each comment line replaces the one before, so of several in a row only the last becomes
      // the sentence.
      sentence = comment_text(line);
      return;
    }
    // "flag NAME" declares a flag; "flag: ..." is a row of that name.
    line_reader ahead = in;
    // Tried on a copy, so that a line that turns out to be a row named flag, "flag : ..." with a
    // blank included, is still read from its start by read_row.
    if (ahead.identifier() == "flag" && ahead.at < line.size() &&
        (line[ahead.at] == ' ' || line[ahead.at] == '\t')) {
      ahead.skip_blanks();
      if (!ahead.take(":")) {
        in = ahead;
        const std::size_t name_at = in.at;
        const std::string_view name = in.identifier();
        if (name.empty())
          in.fail_at("expected a flag's name, an identifier such as express", name_at);
        if (is_reserved(name))
          in.fail_at(quoted(name) + " is a word of the rules: a flag needs a name of its own",
                     name_at);
        if (flag_place(flags, name) < flags.size())
          in.fail_at("the flag " + quoted(name) + " is already declared", name_at);
        // Rows look up a flag's name among those declared so far, and a flag's place fixes its
        // bit, so the list must be complete before the first row.
        if (!rows.empty())
          in.fail_at("a flag is declared above the rows, before the first", name_at);
        static_assert(rule_table::most_flags == 4, "the message says the most flags");
        if (flags.size() == rule_table::most_flags)
          in.fail_at("a fifth flag: a rules file declares at most 4", name_at);
        in.skip_blanks();
        if (!in.at_end()) in.fail_at("expected the end of the line after the flag's name", in.at);
        flags.push_back(name);
        // A comment above a flag must not become the sentence of the row that follows.
        sentence = {};
        return;
      }
    }
    static_assert(rule_table::most_rows == 2048, "the message says the most rows");
    if (rows.size() == rule_table::most_rows)
      in.fail_at(
          "more than 2,048 rows: a rules file holds at most 2,048, as many as the program's "
          "terms have combinations",
          in.at);
    const std::size_t name_at = in.at;
    row r = read_row(in, sentence, flags);
    sentence = {};
    // place_of gives the number of rows when the name is new. lines_of grows in step with rows, so
    // the same place finds the line of the earlier row.
    const std::size_t twice = rule_table::place_of(rows, r.name);
    if (twice < rows.size()) {
      in.fail_at("the name " + quoted(r.name) + " is already the name of the row on line " +
                     std::to_string(lines_of[twice]),
                 name_at);
    }
    rows.push_back(r);
    lines_of.push_back(in.number);
  });
  // A file of comments and flags alone also ends here.
  if (rows.empty())
    throw error{std::string(file_name) + ": no row: a rules file holds at least one row, " +
                "NAME: CONDITION, ... -> EVENT"};
  // Moving the pointer leaves the string where it is, so the views in the rows and flags stay
  // valid.
  return {std::move(kept), std::move(rows), std::move(flags)};
}

// Writes text that read takes back as the same rows. The flags must be those the rows were read
// with, in the same order, since the rows hold only places and bits.
std::string print(std::span<const rule_table::row> rows, std::span<const std::string_view> flags) {
  std::string out =
      "# The elevator's controller: in each step, the first row in this order all of whose\n"
      "# conditions hold fires its event. A row reads NAME: CONDITION, ... -> EVENT; a\n"
      "# condition is a term or not TERM; a comment just above a row is its sentence.\n"
      "# 'flag NAME' above the rows declares a flag of the controller's own: a term, false\n"
      "# at the start, that a row sets or clears after its event (-> EVENT, set NAME).\n"
      "# Terms: " +
      one_of(term_identifiers) + ".\n# Events: " + one_of(event_identifiers) + ".\n";
  if (!flags.empty()) out += "\n";
  for (const std::string_view flag : flags)
    out += "flag " + std::string(flag) + "\n";
  // table_count stands for no table, so the first row of a known table gets a heading, and a row
  // outside the tables gets none.
  std::size_t table = rule_table::table_count;
  for (const row& r : rows) {
    const std::size_t in = rule_table::table_of(r);
    if (in != table && in < rule_table::table_count)
      out += "\n# == " + std::string(rule_table::table_names[in]) + " ==\n";
    table = in;
    // This blank line is needed: a heading is a comment too, and without it a row with no sentence
    // would take the heading as its own when read back.
    out += "\n";
    if (!r.sentence.empty()) out += "# " + std::string(r.sentence) + "\n";
    out += std::string(r.name) + ":";
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      out += at == 0 ? " " : ", ";
      if (!r.conditions[at].holds) out += "not ";
      out += rule_table::identifier_of(r.conditions[at].on, flags);
    }
    out += " -> " + std::string(rule_table::of(r.fires).identifier);
    // All the flags set come first and then all those cleared, each in the order declared,
    // whatever order the row was first written in. The masks read back are the same.
    for (std::size_t f = 0; f < flags.size(); ++f) {
      if (((r.sets >> f) & 1U) != 0) out += ", set " + std::string(flags[f]);
    }
    for (std::size_t f = 0; f < flags.size(); ++f) {
      if (((r.clears >> f) & 1U) != 0) out += ", clear " + std::string(flags[f]);
    }
    out += "\n";
  }
  return out;
}

// Rows that differ only in name, sentence or the order of their conditions are the same choice.
bool same_choice(const rule_table::row& a, const rule_table::row& b) {
  return signature_of(a) == signature_of(b);
}

// Stricter than same_choice: names, sentences and the order of conditions count as well. Flags are
// compared by place and bit, so a caller who cares about their names must compare those apart.
bool same_rows(std::span<const rule_table::row> a, std::span<const rule_table::row> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const row& x, const row& y) {
    if (x.name != y.name || x.fires != y.fires || x.sentence != y.sentence ||
        x.condition_count != y.condition_count || x.sets != y.sets || x.clears != y.clears)
      return false;
    for (std::size_t at = 0; at < x.condition_count; ++at) {
      if (x.conditions[at].on != y.conditions[at].on ||
          x.conditions[at].holds != y.conditions[at].holds)
        return false;
    }
    return true;
  });
}

// Reads an event inside a line that another reader is working through. at is moved past the event
// only on success; an error is thrown before that.
rule_table::event read_event(std::string_view file_name, std::size_t line_number,
                             std::string_view line, std::size_t& at) {
  line_reader in{file_name, line_number, line, at};
  const rule_table::event read = read_event(in);
  at = in.at;
  return read;
}

// Reads a list of conditions alone, up to the end of the line, and needs at least one. No flags
// are passed, so a flag's name is an unknown term here. Only the conditions of the row returned
// carry meaning.
rule_table::row read_conditions(std::string_view file_name, std::size_t line_number,
                                std::string_view line, std::size_t at) {
  line_reader in{file_name, line_number, line, at};
  row r{};
  for (;;) {
    in.skip_blanks();
    r.conditions[r.condition_count] = read_condition(in, r, {});
    ++r.condition_count;
    in.skip_blanks();
    if (in.at_end()) return r;
    if (!in.take(",")) in.fail_at("expected ',' and a condition, or the end of the line", in.at);
  }
}

// Names the rows that differ, each once: first those new or with another signature, in the order
// of rows, then those gone, in the order of from, then those moved. Rows are matched by name, so a
// renamed row counts as one gone and one new, and a changed sentence alone is no change.
std::vector<std::string> rows_changed(std::span<const rule_table::row> rows,
                                      std::span<const rule_table::row> from) {
  std::map<std::string_view, std::string> before;
  std::map<std::string_view, std::string> now;
  for (const rule_table::row& r : from)
    before.emplace(r.name, signature_of(r));
  for (const rule_table::row& r : rows)
    now.emplace(r.name, signature_of(r));
  std::vector<std::string> changed;
  const auto note = [&](std::string_view name) {
    if (std::find(changed.begin(), changed.end(), name) == changed.end())
      changed.emplace_back(name);
  };
  for (const rule_table::row& r : rows) {
    const auto was = before.find(r.name);
    // now holds each name in rows from the loop above, so the lookup adds no entry.
    if (was == before.end() || was->second != now[r.name]) note(r.name);
  }
  for (const rule_table::row& r : from) {
    if (!now.contains(r.name)) note(r.name);
  }
  // The rows both hold, in each one's order; those out of their longest common order moved.
  std::vector<std::string_view> order;
  std::vector<std::string_view> kept;
  for (const rule_table::row& r : from) {
    if (now.contains(r.name)) order.push_back(r.name);
  }
  for (const rule_table::row& r : rows) {
    if (before.contains(r.name)) kept.push_back(r.name);
  }
  // longest[i][j] is the length of the longest common order of the names from i on in order and
  // from j on in kept. The extra line and column stay 0, for when one list has run out.
  std::vector<std::vector<std::size_t>> longest(order.size() + 1,
                                                std::vector<std::size_t>(kept.size() + 1, 0));
  // Filled from the end, as each cell needs those after it. The test comes before the decrement,
  // so the unsigned index stops at 0 without wrapping.
  for (std::size_t i = order.size(); i-- > 0;) {
    for (std::size_t j = kept.size(); j-- > 0;) {
      longest[i][j] = order[i] == kept[j] ? longest[i + 1][j + 1] + 1
                                          : std::max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  std::vector<std::string_view> in_order;
  // Follows the table to pick one longest common order. From a, b, c to c, a, b it keeps a and b,
  // so only c has moved. On a tie it passes over the name in from's order: with a and b swapped, b
  // is kept and a is the one told.
  for (std::size_t i = 0, j = 0; i < order.size() && j < kept.size();) {
    if (order[i] == kept[j]) {
      in_order.push_back(order[i]);
      ++i;
      ++j;
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  // A moved row whose signature also changed is already in the list, and note leaves it there
  // once.
  for (const std::string_view name : kept) {
    if (std::find(in_order.begin(), in_order.end(), name) == in_order.end()) note(name);
  }
  return changed;
}

}  // namespace rules_file
