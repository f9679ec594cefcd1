/*
 * Turns the text of a demand file into back-to-back periods that start at cycle 1. read_demand
 * takes each line apart into three words, checks them from left to right and hands the third to
 * profile_of, which passes a lunch split on to split_of. Those two report a failure through their
 * return value, and read_demand turns it into an error with a column. The next free cycle and the
 * passengers expected so far carry over from line to line, so whether a line is accepted depends
 * on the lines before it.
 */
#include "demand.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "names.hpp"
#include "text_lines.hpp"

namespace traffic {

namespace {

// lunch:IN:OUT:BETWEEN, three whole percentages that sum to 100; false when not so.
bool split_of(std::string_view text, lunch_split& split) {
  std::array<int, 3> shares{};
  // profile_of calls this only when the text goes on after the name, so there is a colon to skip.
  std::string_view rest = text.substr(text.find(':') + 1);
  bool read = true;
  for (std::size_t at = 0; at < shares.size() && read; ++at) {
    const std::size_t colon = rest.find(':');
    const std::string_view digits = rest.substr(0, colon);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), shares.at(at));
    // from_chars stops at the first character it cannot use, so the end is compared to refuse 40x.
    // The last condition wants a colon after the first two shares and none after the third:
    // lunch:40:60 fails at its second share and lunch:40:30:20:10 at its third.
    read = error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() &&
           shares.at(at) >= 0 && (colon == std::string_view::npos) == (at + 1 == shares.size());
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  if (!read || shares[0] + shares[1] + shares[2] != 100) return false;
  split = {shares[0], shares[1], shares[2]};
  return true;
}

}  // namespace

std::string profile_of(std::string_view given, profile& kind, lunch_split& split) {
  const std::string_view name = given.substr(0, given.find(':'));
  const auto* const named = std::find(profile_names.begin(), profile_names.end(), name);
  if (named == profile_names.end())
    return "unknown profile '" + names::printable(given) +
           "': expected up-peak, down-peak, interfloor, mixed or lunch[:IN:OUT:BETWEEN]";
  // The position in profile_names becomes the enumerator, so the names and the enumerators must
  // keep the same order.
  kind = static_cast<profile>(named - profile_names.begin());
  // A bare name, lunch included, leaves the split as the caller passed it.
  if (name.size() == given.size()) return {};
  if (kind != profile::lunch)
    return "invalid profile '" + names::printable(given) + "': only lunch takes a split";
  if (!split_of(given, split))
    return "invalid profile '" + names::printable(given) +
           "': expected lunch:IN:OUT:BETWEEN, the percentages going in from floor 0, out to it "
           "and between the floors above it, which sum to 100";
  return {};
}

std::vector<period> read_demand(std::string_view file_name, std::string_view text) {
  std::vector<period> periods;
  std::int64_t next = 1;
  double arriving = 0;  // the passengers of the periods so far, on the average
  text_lines::for_each_line(file_name, text, "a demand file", [&](text_lines::line_reader& in) {
    in.skip_blanks();
    if (in.at_end()) return;
    // Each word with the column it starts at, for the errors about it.
    std::array<std::string_view, 3> words{};
    std::array<std::size_t, 3> columns{};
    for (std::size_t at = 0; at < words.size(); ++at) {
      columns.at(at) = in.at;
      words.at(at) = in.word();
      if (words.at(at).empty())
        in.fail_at("expected CYCLES RATE PROFILE, such as 1000 20 up-peak", in.at);
    }
    if (!in.at_end()) in.fail_at("expected CYCLES RATE PROFILE, such as 1000 20 up-peak", in.at);
    period p;
    p.first_cycle = next;
    const auto [cycles_end, cycles_error] =
        std::from_chars(words[0].data(), words[0].data() + words[0].size(), p.cycles);
    // The upper limit is what the earlier periods left of longest_run: after one period of 1000
    // cycles, next is 1001 and the limit is 1000 lower.
    if (cycles_error != std::errc{} || cycles_end != words[0].data() + words[0].size() ||
        p.cycles < 1 || p.cycles > longest_run - next + 1)
      in.fail_at("invalid cycles '" + names::printable(words[0]) +
                     "': expected a whole number, 1 to " + std::to_string(longest_run - next + 1) +
                     " (the periods end by cycle " + std::to_string(longest_run) + ")",
                 columns[0]);
    const auto [rate_end, rate_error] =
        std::from_chars(words[1].data(), words[1].data() + words[1].size(), p.rate);
    // Written as !(rate >= 0) so that a NaN, which from_chars can read and which compares false
    // with everything, is refused too.
    if (rate_error != std::errc{} || rate_end != words[1].data() + words[1].size() ||
        !(p.rate >= 0) || p.rate > 1000)
      in.fail_at("invalid rate '" + names::printable(words[1]) +
                     "': expected passengers per 100 cycles, 0 to 1000",
                 columns[1]);
    p.rate_text = words[1];
    const std::string wrong = profile_of(words[2], p.kind, p.split);
    if (!wrong.empty()) in.fail_at(wrong, columns[2]);
    p.profile_name = words[2];
    // The periods bring no more passengers than a run keeps, as --cycles at a rate.
    arriving += static_cast<double>(p.cycles) * p.rate / 100;
    if (arriving > static_cast<double>(most_passengers))
      in.fail_at("the periods up to this line would bring more than " +
                     std::to_string(most_passengers) + " passengers, on the average",
                 columns[0]);
    next += p.cycles;
    periods.push_back(p);
  });
  if (periods.empty())
    throw demand_error{std::string(file_name) + ": no period: a line reads CYCLES RATE PROFILE"};
  return periods;
}

}  // namespace traffic
