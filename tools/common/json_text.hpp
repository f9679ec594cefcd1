#pragma once

// JSON text as the tools and the page's WebAssembly write it: every string escaped as JSON
// requires, and objects and lists written a value at a time, the commas between them.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utf8.hpp"

namespace json_text {

// A JSON string of any text: a rules file's sentences, a file's name and a session may
// hold quotes, backslashes and control bytes. A byte that is not part of valid UTF-8
// becomes U+FFFD, so that the JSON is valid whatever a file's name holds.
inline std::string string(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::size_t length = utf8::sequence_at(text, at);
      if (length == 0) {
        quoted += "\\ufffd";
      } else {
        quoted += text.substr(at, length);
        at += length - 1;
      }
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (byte < 0x20) {
      constexpr std::string_view hex = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[byte >> 4U];
      quoted += hex[byte & 15U];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// How a writer lays out what it writes: spaced as the tools print (", " and ": "), or
// compact as the page reads it.
enum class layout { spaced, compact };

// Writes one JSON value a piece at a time: open an object or a list, give each member its
// key and then its value, close it. A container opened by lines puts each member on a
// line of its own, indented two spaces a level.
class writer {
 public:
  explicit writer(layout how = layout::spaced) : spaced_(how == layout::spaced) {}

  writer& object(bool by_lines = false) { return open('{', by_lines); }
  writer& list(bool by_lines = false) { return open('[', by_lines); }
  writer& end_object() { return close('}'); }
  writer& end_list() { return close(']'); }
  // The name of the next member of the object open.
  writer& key(std::string_view name) {
    next_item();
    text_ += json_text::string(name);
    text_ += spaced_ ? ": " : ":";
    keyed_ = true;
    return *this;
  }
  // A value already written as JSON: a number as the caller writes it, or a whole part.
  writer& raw(std::string_view json) {
    next_value();
    text_ += json;
    return *this;
  }
  writer& string(std::string_view text) { return raw(json_text::string(text)); }
  template <typename Integer>
  requires std::is_integral_v<Integer> writer& number(Integer n) { return raw(std::to_string(n)); }
  writer& boolean(bool b) { return raw(b ? "true" : "false"); }
  writer& null() { return raw("null"); }
  // A member at once: its key and its value.
  template <typename Value>
  writer& member(std::string_view name, const Value& value) {
    key(name);
    if constexpr (std::is_same_v<Value, bool>) {
      return boolean(value);
    } else if constexpr (std::is_integral_v<Value>) {
      return number(value);
    } else {
      return string(value);
    }
  }
  writer& member_raw(std::string_view name, std::string_view json) { return key(name).raw(json); }

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  struct open_container {
    bool by_lines;
    bool empty;
  };
  writer& open(char bracket, bool by_lines) {
    next_value();
    text_ += bracket;
    open_.push_back({by_lines, true});
    return *this;
  }
  writer& close(char bracket) {
    const open_container closed = open_.back();
    open_.pop_back();
    if (closed.by_lines && !closed.empty) new_line();
    text_ += bracket;
    return *this;
  }
  void new_line() {
    text_ += '\n';
    text_.append(2 * open_.size(), ' ');
  }
  // Before a value: nothing after its key, or the comma before an item of a list.
  void next_value() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    next_item();
  }
  void next_item() {
    if (open_.empty()) return;
    open_container& in = open_.back();
    if (!in.empty) text_ += in.by_lines ? "," : spaced_ ? ", " : ",";
    in.empty = false;
    if (in.by_lines) new_line();
  }

  bool spaced_;
  bool keyed_ = false;
  std::vector<open_container> open_;
  std::string text_;
};

}  // namespace json_text
