// JSON as the tools and the page write it: every string escaped, and the commas, spaces
// and lines of each layout where they belong.

#include "json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonTextTest, AStringIsEscapedAsJsonRequires) {
  EXPECT_EQ(json_text::string("plain"), "\"plain\"");
  EXPECT_EQ(json_text::string("a \"quote\" and a \\ back"), R"("a \"quote\" and a \\ back")");
  EXPECT_EQ(
      json_text::string(std::string("line\nfeed, tab\t, nul") + std::string(1, '\0') + "\x1f\x7f"),
      "\"line\\nfeed, tab\\u0009, nul\\u0000\\u001f\x7f\"");
  EXPECT_EQ(json_text::string("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 as it is
}

TEST(JsonTextTest, EachLayoutPutsItsCommasAndSpaces) {
  const auto write = [](json_text::writer& out) {
    out.object().member("n", 3).member("name", "we\"ird").key("empty").list().end_list();
    out.key("items").list().number(1).null().boolean(false).end_list();
    out.key("inner").object().member_raw("x", "1.5").end_object().end_object();
  };
  json_text::writer spaced;
  write(spaced);
  EXPECT_EQ(spaced.text(), R"({"n": 3, "name": "we\"ird", "empty": [], "items": [1, null, false], )"
                           R"("inner": {"x": 1.5}})");
  json_text::writer compact(json_text::layout::compact);
  write(compact);
  EXPECT_EQ(compact.text(),
            R"({"n":3,"name":"we\"ird","empty":[],"items":[1,null,false],"inner":{"x":1.5}})");
  // By lines: a member a line, indented by its depth; an empty list stays on its line.
  json_text::writer lines;
  lines.object(true).member("a", 1).key("list").list(true).number(2).number(3).end_list();
  lines.key("none").list(true).end_list().end_object();
  EXPECT_EQ(lines.text(), "{\n  \"a\": 1,\n  \"list\": [\n    2,\n    3\n  ],\n  \"none\": []\n}");
}

}  // namespace
