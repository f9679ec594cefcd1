#pragma once

// The proven bounds of the program's own rules, carried by the tool: elevator-verify
// --json as tests/traffic/bounds.json holds it when the tool is built. CI checks that the
// file is the proof's output, so no call needs to run the proof for the program's rules.

#include <string_view>

namespace traffic {

extern const std::string_view program_bounds;

}  // namespace traffic
