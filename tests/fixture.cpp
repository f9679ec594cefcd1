#include "fixture.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "model/elevator.hpp"

namespace fixture {

namespace {

int saved_output = -1;
std::FILE* capture_file = nullptr;

void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

template <typename Buttons>
void press_all(Buttons& buttons, const std::string& pressed) {
  buttons = {};
  for (const char digit : pressed)
    buttons.at(digit - '0') = true;
}

template <typename Buttons>
std::string pressed_of(const Buttons& buttons) {
  std::string pressed;
  for (std::int32_t index = Buttons::first; index <= Buttons::last; ++index) {
    if (buttons.at(index)) pressed += static_cast<char>('0' + index);
  }
  return pressed;
}

}  // namespace

void set_input(std::string_view bytes, input_source source) {
  if (source == input_source::file) {
    std::FILE* file = std::tmpfile();
    must(file != nullptr, "tmpfile");
    must(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "fwrite");
    std::fflush(file);
    must(::lseek(fileno(file), 0, SEEK_SET) == 0, "lseek");
    must(::dup2(fileno(file), 0) == 0, "dup2");
    std::fclose(file);
  } else {
    int ends[2];
    must(::pipe(ends) == 0, "pipe");
    must(bytes.size() < 60000, "the pipe holds the whole input");
    must(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
         "write");
    ::close(ends[1]);
    must(::dup2(ends[0], 0) == 0, "dup2");
    ::close(ends[0]);
  }
  console::open();
}

void begin_capture() {
  capture_file = std::tmpfile();
  must(capture_file != nullptr, "tmpfile");
  std::fflush(stdout);
  saved_output = ::dup(1);
  must(::dup2(fileno(capture_file), 1) == 1, "dup2");
}

std::string end_capture() {
  must(::dup2(saved_output, 1) == 1, "dup2");
  ::close(saved_output);
  std::string captured;
  std::rewind(capture_file);
  for (int c = std::fgetc(capture_file); c != EOF; c = std::fgetc(capture_file)) {
    captured += static_cast<char>(c);
  }
  std::fclose(capture_file);
  return captured;
}

void set_state(const state& wanted) {
  elevator::floor = wanted.floor;
  elevator::direction = wanted.direction;
  elevator::motor = wanted.motor;
  elevator::door = wanted.door;
  press_all(elevator::floor_buttons_array, wanted.floor_buttons);
  press_all(elevator::up_buttons_array, wanted.up_buttons);
  press_all(elevator::down_buttons_array, wanted.down_buttons);
}

state current_state() {
  return {elevator::floor,
          elevator::direction,
          elevator::motor,
          elevator::door,
          pressed_of(elevator::floor_buttons_array),
          pressed_of(elevator::up_buttons_array),
          pressed_of(elevator::down_buttons_array)};
}

bool operator==(const state& a, const state& b) {
  return describe(a) == describe(b);
}

std::string describe(const state& s) {
  return "floor " + std::to_string(s.floor) + ", " + std::string(console::image(s.motor)) + ", " +
         std::string(console::image(s.direction)) + ", " + std::string(console::image(s.door)) +
         ", floor buttons [" + s.floor_buttons + "], up [" + s.up_buttons + "], down [" +
         s.down_buttons + "]";
}

}  // namespace fixture
