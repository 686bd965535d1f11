/*
 * Tests the JSON helpers the command line uses: JsonString, which quotes any text, and JsonWriter,
 * whose chained calls build objects and arrays into one string read back with Text.
 */
#include "cli/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::cli {
namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsTheOutputValidUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain /path/map0.mul", R"("plain /path/map0.mul")"},
      {"a \"quoted\" \\ name", R"("a \"quoted\" \\ name")"},
      {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
      {std::string("nul\0bell\a del\x7f", 14), R"("nul\u0000bell\u0007 del\u007f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xBA",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xBA\""},
      {"bad \xFF byte", R"("bad \ufffd byte")"},
      {"cut \xE2\x82", R"("cut \ufffd\ufffd")"},
      {"overlong \xC0\xAF", R"("overlong \ufffd\ufffd")"},
      {"surrogate \xED\xA0\x80", R"("surrogate \ufffd\ufffd\ufffd")"},
      {"past U+10FFFF \xF4\x90\x80\x80", R"("past U+10FFFF \ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

TEST(JsonWriter, SeparatesValuesAndNestsObjectsAndArrays) {
  JsonWriter json;
  json.BeginObject().Key("a").BeginArray().Number(std::int64_t{-1}).Null().String("x");
  json.BeginObject().EndObject().EndArray();
  // The largest 64-bit unsigned value must come out digit for digit.
  json.Key("b").Number(std::uint64_t{18446744073709551615u}).Key("c").BeginArray().EndArray();
  json.EndObject();
  EXPECT_EQ(json.Text(), R"({"a":[-1,null,"x",{}],"b":18446744073709551615,"c":[]})");
}

}  // namespace
}  // namespace quorvane::cli
