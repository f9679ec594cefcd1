/*
 * Swaps the process's own descriptors 0 and 1 so that console code runs inside the test on chosen
 * bytes, and builds and prints elevator states. begin_capture leaves the saved descriptor and the
 * temporary file in two variables that end_capture uses up, so the two calls come in pairs and do
 * not nest.
 */
#include "fixture.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace fixture {

namespace {

int saved_output = -1;
std::FILE* capture_file = nullptr;

// Throws std::runtime_error, which fixture::run does not catch, as it takes only console::error: a
// failed set-up call ends the test and is not taken for an outcome of the work.
void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A digit that names no button of the kind is a mistake in the test.
void press_all(snapshot::state& s, snapshot::button_kind kind, std::string_view digits) {
  for (const char digit : digits) {
    must(snapshot::has_button(kind, digit - '0'), "a button the floor does not have");
    s.pressed.at(static_cast<std::size_t>(kind)).at(static_cast<std::size_t>(digit - '0')) = true;
  }
}

std::string pressed_of(const snapshot::state& s, snapshot::button_kind kind) {
  std::string digits;
  // Floors go upwards, so buttons pressed as "52" are printed as "25".
  for (std::int32_t f = 0; f < static_cast<std::int32_t>(snapshot::floors); ++f) {
    if (snapshot::is_pressed(s, kind, f)) digits += static_cast<char>('0' + f);
  }
  return digits;
}

}  // namespace

void set_input(std::string_view bytes, input_source source) {
  if (source == input_source::file) {
    std::FILE* file = std::tmpfile();
    must(file != nullptr, "tmpfile");
    must(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "fwrite");
    // Descriptor 0 will share this file's offset: the bytes must leave the stdio buffer and the
    // offset go back to 0, or the first read would meet the end.
    std::fflush(file);
    must(::lseek(fileno(file), 0, SEEK_SET) == 0, "lseek");
    must(::dup2(fileno(file), 0) == 0, "dup2");
    std::fclose(file);
  } else {
    int ends[2];
    must(::pipe(ends) == 0, "pipe");
    // Nothing reads the pipe yet, so a write beyond its capacity would block for good.
    must(bytes.size() < 60000, "the pipe holds the whole input");
    must(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
         "write");
    ::close(ends[1]);
    // The write end is closed by now, so the reader meets the end of input after the last byte.
    must(::dup2(ends[0], 0) == 0, "dup2");
    ::close(ends[0]);
  }
  console::open();
}

void begin_capture() {
  capture_file = std::tmpfile();
  must(capture_file != nullptr, "tmpfile");
  // Text still buffered from before goes to the old output, not into the capture.
  std::fflush(stdout);
  saved_output = ::dup(1);
  must(::dup2(fileno(capture_file), 1) == 1, "dup2");
}

std::string end_capture() {
  must(::dup2(saved_output, 1) == 1, "dup2");
  ::close(saved_output);
  std::string captured;
  // Descriptor 1 shares the file's offset, which stands after the last byte written.
  std::rewind(capture_file);
  for (int c = std::fgetc(capture_file); c != EOF; c = std::fgetc(capture_file)) {
    captured += static_cast<char>(c);
  }
  std::fclose(capture_file);
  return captured;
}

snapshot::state at(std::int32_t floor, direction_package::direction_type direction,
                   motor_package::motor_type motor, door_package::door_type door,
                   std::string_view floor_buttons, std::string_view up_buttons,
                   std::string_view down_buttons, bool door_closing) {
  snapshot::state s{floor, direction, motor, door, door_closing, {}};
  press_all(s, snapshot::button_kind::floor, floor_buttons);
  press_all(s, snapshot::button_kind::up, up_buttons);
  press_all(s, snapshot::button_kind::down, down_buttons);
  return s;
}

std::string describe(const snapshot::state& s) {
  return "floor " + std::to_string(s.floor) + ", " + std::string(console::image(s.motor)) + ", " +
         std::string(console::image(s.direction)) + ", " + std::string(console::image(s.door)) +
         ", floor buttons [" + pressed_of(s, snapshot::button_kind::floor) + "], up [" +
         pressed_of(s, snapshot::button_kind::up) + "], down [" +
         pressed_of(s, snapshot::button_kind::down) + "]" +
         (s.door_closing ? ", closing" : ", not closing");
}

}  // namespace fixture

void snapshot::PrintTo(const state& s, std::ostream* out) {
  *out << fixture::describe(s);
}
