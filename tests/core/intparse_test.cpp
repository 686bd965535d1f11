/*
 * Table-driven checks of ParseInt: each accepted text must give its value, and each refused text
 * must throw ConversionError whose message quotes the text exactly.
 */
#include "core/intparse.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace quorvane {
namespace {

TEST(ParseInt, AcceptedTexts) {
  // The prefixes "$", "x" or "0x", in either case, mean hex, while a leading zero stays decimal
  // ("0168" is 168); a sign and leading spaces may come before either form.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"0", 0},
      {"42", 42},
      {"  42", 42},
      {"+7", 7},
      {"-128", -128},
      {"0168", 168},
      {"$11", 17},
      {"x1f", 31},
      {"X1F", 31},
      {"0x10", 16},
      {"0XfF", 255},
      {"-$10", -16},
      {" +0x7fffffff", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483647", 2147483647},
      {"-0", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseInt(text), value) << "'" << text << "'";
  }
}

TEST(ParseInt, RefusedTexts) {
  // Note "$80000000": hex is bounded like decimal and is never wrapped to a negative value.
  const char* cases[] = {
      "",    " ",   "-",   "+",          "$",           "0x",        "x",   "12a", "1 ",  "1.0",
      "--1", "+-1", "\t1", "2147483648", "-2147483649", "$80000000", "0b1", "1e3", "- 1", "$g"};
  for (const char* text : cases) {
    try {
      ParseInt(text);
      ADD_FAILURE() << "'" << text << "' was accepted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace quorvane
