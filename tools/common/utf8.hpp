#pragma once

// UTF-8 as the tools check it: a name or a text a user gives may hold any bytes, and what
// the tools write must still be read back as one line, or as valid JSON.

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the well-formed UTF-8 sequence that starts at the byte, or 0 where none
// does: a stray continuation byte, a sequence cut short, an overlong form, a surrogate or
// a code point past U+10FFFF.
inline std::size_t sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;   // the least and most second byte, which rule out overlong forms,
  unsigned char high = 0xbf;  // surrogates and what lies past U+10FFFF
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first == 0xe0) low = 0xa0;
    if (first == 0xed) high = 0x9f;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first == 0xf0) low = 0x90;
    if (first == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  }
  return length;
}

}  // namespace utf8
