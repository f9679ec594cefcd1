// Fuzzes the rules file's reader: whatever it is given, it reads rows or rejects the text
// in one line that names the file, and rows it reads, written again and read back, are
// the same rows with the same flags.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // NOLINT
  try {
    const rules_file::table read = rules_file::read("f", text);
    // Written with its flags, which the rows that set, clear or test them name.
    const rules_file::table again = rules_file::read("f", rules_file::print(read.rows, read.flags));
    if (!rules_file::same_rows(read.rows, again.rows) || again.flags != read.flags)
      __builtin_trap();
  } catch (const rules_file::error& e) {
    if (!e.message.starts_with("f:") || e.message.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
