#pragma once

// A name a user picks, a file's above all, as the tools write it: in a line of a report,
// where it must never start a line of its own or read as something else; in a command
// the shell reads back; and as a folder of its own inside another.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "utf8.hpp"

namespace names {

namespace detail {

inline void put_hex(std::string& out, unsigned char byte) {
  constexpr std::string_view hex = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4U];
  out += hex[byte & 15U];
}

inline bool is_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace detail

// The name on one line, as it reads: a control byte or a byte that is not valid UTF-8 is
// written \xNN, and a backslash \\, so that no two names read alike.
inline std::string printable(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    const std::size_t length = byte < 0x80 ? 1 : utf8::sequence_at(name, at);
    if (length == 0 || detail::is_control(byte)) {
      detail::put_hex(out, byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      out += name.substr(at, length);
      at += length - 1;
    }
  }
  return out;
}

// The name as one word the shell reads back as it is: bare when it holds only letters,
// digits and _ . / - + , : =; in single quotes when it holds no control byte and is
// valid UTF-8; otherwise as $'...', each such byte \xNN, which bash, zsh and ksh read.
inline std::string shell_word(std::string_view name) {
  const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("_./-+,:=").find(c) != std::string_view::npos;
  });
  if (bare) return std::string(name);
  if (printable(name) == name) {
    std::string quoted = "'";
    for (const char c : name)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string quoted = "$'";
  for (std::size_t at = 0; at < name.size(); ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    const std::size_t length = byte < 0x80 ? 1 : utf8::sequence_at(name, at);
    if (length == 0 || detail::is_control(byte)) {
      detail::put_hex(quoted, byte);
    } else if (byte == '\\' || byte == '\'') {
      quoted += '\\';
      quoted += name[at];
    } else {
      quoted += name.substr(at, length);
      at += length - 1;
    }
  }
  return quoted + "'";
}

// A folder's name made from a file's: its last name without the extension, each control
// byte, byte that is not valid UTF-8 and leading dot as '_', so that it is never '.',
// '..', hidden or empty, and never leads out of the folder it is made in.
inline std::string folder_name(std::string_view file_name, std::string_view extension) {
  std::string_view stem = file_name.substr(std::min(file_name.size(), file_name.rfind('/') + 1));
  if (stem.size() > extension.size() && stem.ends_with(extension))
    stem.remove_suffix(extension.size());
  std::string out;
  for (std::size_t at = 0; at < stem.size(); ++at) {
    const auto byte = static_cast<unsigned char>(stem[at]);
    const std::size_t length = byte < 0x80 ? 1 : utf8::sequence_at(stem, at);
    if (length == 0 || detail::is_control(byte) || (byte == '.' && at == 0)) {
      out += '_';
    } else {
      out += stem.substr(at, length);
      at += length - 1;
    }
  }
  return out.empty() ? "_" : out;
}

}  // namespace names
