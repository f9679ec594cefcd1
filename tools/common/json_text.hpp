#pragma once

// JSON text as the tools and the page's WebAssembly write it: strings and lists, written
// by hand since the answers are small and their shapes fixed.

#include <string>
#include <string_view>

namespace json_text {

// A JSON string of any text: a rules file's sentences, a file's name and a session may
// hold quotes, backslashes and control bytes.
inline std::string string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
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

template <typename List, typename Item>
std::string list(const List& items, Item item) {
  std::string text = "[";
  for (const auto& each : items)
    text += (text.size() > 1 ? "," : "") + item(each);
  return text + "]";
}

}  // namespace json_text
