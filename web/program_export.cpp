// Facts of the program the page asks for rather than types again: its proven bounds and
// its texts.

#include <emscripten.h>

#include <string>

#include "json_text.hpp"
#include "model/texts.hpp"
#include "page_run.hpp"
#include "program_bounds.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

extern "C" {

// The program's own proven bounds, as elevator-verify --json prints them.
EMSCRIPTEN_KEEPALIVE const char* program_bounds() {
  return traffic::program_bounds.data();
}

// The program's texts the page types and looks for, as JSON: the kinds of button with
// their selections and floors, the answers that end the panel and go on, the question,
// and the actors that begin an announcement.
EMSCRIPTEN_KEEPALIVE const char* program_texts() {
  const std::string buttons = json_text::list(texts::buttons, [](const texts::button_texts& kind) {
    return "{\"name\":" + json_text::string(kind.name) +
           ",\"selection\":" + json_text::string(std::string(1, kind.selection)) +
           ",\"prompt\":" + json_text::string(kind.prompt) +
           ",\"first\":" + std::to_string(kind.first) + ",\"last\":" + std::to_string(kind.last) +
           "}";
  });
  result = "{\"buttons\":" + buttons +
           ",\"end_selection\":" + json_text::string(std::string(1, texts::end_selection)) +
           ",\"continue_answer\":" + json_text::string(std::string(1, texts::continue_answer)) +
           ",\"continue_prompt\":" + json_text::string(texts::continue_prompt) +
           ",\"selection_prompt\":" + json_text::string(texts::selection_prompt) +
           ",\"actors\":" + json_text::list(texts::actors, json_text::string) + "}";
  return result.c_str();
}

}  // extern "C"
