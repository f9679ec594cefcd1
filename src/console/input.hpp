#pragma once

// The console's standard input as its two readers see it: a byte at a time, with one
// byte of push-back. Shared by get_char and get_integer, and by nothing outside the
// console.

#include "console/console.hpp"

namespace console::input {

// What read_byte returns once the input has ended.
constexpr int end_of_input = -1;

// The next byte of standard input, or end_of_input. A failed read is the device error.
int read_byte();

// Gives the byte just read back to the input; the end of input needs no giving back.
void push_back(int byte);

}  // namespace console::input
