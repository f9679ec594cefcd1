#pragma once

// Text as it stands in an SVG drawing: the markup's own characters escaped, so that a
// file's name or a profile given shows as it is.

#include <string>
#include <string_view>

namespace xml_text {

inline std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace xml_text
