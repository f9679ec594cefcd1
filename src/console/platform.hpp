#pragma once

// What the console needs of the system, in one place: the standard streams as bytes.
// There are four platforms. Built natively these are the descriptors; built for the
// browser the page is a pipe: reading a byte awaits the page's next byte, and writes go
// to the page. The explorer of the reachable states brings its own, which writes
// standard output nowhere; the traffic tool's reads are what its passengers type.

#include <sys/types.h>

#include <cstddef>

namespace console::platform {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Called once by console::open: a reader that has gone away, or a file that reached its
// size limit, must be a failed write, not a death by signal.
void prepare();

// True when standard input is a regular file.
bool input_is_regular_file();

// As read(2) on standard input: the bytes read, 0 at the end, or -1 with errno.
ssize_t read_input(char* buffer, std::size_t size);

// As write(2): the bytes written, or -1 with errno.
ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count);

// Moves a regular file's offset back over bytes read ahead; false when it cannot.
bool give_back_input(std::size_t count);

// Hands on what was written and is still held, at the end: the browser's page takes
// standard output a batch at a time. Elsewhere every write goes out whole at once.
void hand_over_output();

}  // namespace console::platform
