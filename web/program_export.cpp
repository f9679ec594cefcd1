// Facts of the program the page asks for rather than types again: its proven bounds and
// its texts.

#include <emscripten.h>

#include <string>

#include "json_text.hpp"
#include "model/texts.hpp"
#include "page_run.hpp"
#include "program_bounds.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

namespace {

// Any answer but the one that goes on ends the run; the tools' sessions and the page type
// this one.
constexpr char stop_answer = 'n';
static_assert(stop_answer != texts::continue_answer);

}  // namespace

extern "C" {

// The program's own proven bounds, as elevator-verify --json prints them.
EMSCRIPTEN_KEEPALIVE const char* program_bounds() {
  return traffic::program_bounds.data();
}

// The program's texts the page types and looks for, as JSON: the kinds of button with
// their selections and floors, the answers that end the panel and go on, the question,
// and the actors that begin an announcement.
EMSCRIPTEN_KEEPALIVE const char* program_texts() {
  json_text::writer out(json_text::layout::compact);
  out.object().key("buttons").list();
  for (const texts::button_texts& kind : texts::buttons) {
    out.object()
        .member("name", kind.name)
        .member("selection", std::string(1, kind.selection))
        .member("prompt", kind.prompt)
        .member("first", kind.first)
        .member("last", kind.last)
        .end_object();
  }
  out.end_list()
      .member("end_selection", std::string(1, texts::end_selection))
      .member("continue_answer", std::string(1, texts::continue_answer))
      .member("stop_answer", std::string(1, stop_answer))
      .member("continue_prompt", texts::continue_prompt)
      .member("selection_prompt", texts::selection_prompt)
      .key("actors")
      .list();
  for (const std::string_view actor : texts::actors)
    out.string(actor);
  out.end_list().end_object();
  result = out.text();
  return result.c_str();
}

}  // extern "C"
