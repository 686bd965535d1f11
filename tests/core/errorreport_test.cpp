/*
 * Tests that Attempt runs a piece of work and, when it throws, turns the exception into an
 * ErrorReport holding a kind, a text, a separate reason and an exit code. DescribeCurrentError
 * must give the same kind and text when called from inside a catch block. Refused input and a bad
 * number give exit code 1; file, input/output, engine, memory and standard-library failures give
 * 3. A normal return gives no report, and a thrown value that is not a standard exception passes
 * through Attempt.
 */
#include "core/errorreport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"

namespace quorvane {
namespace {

TEST(ErrorReport, EachErrorHasItsKindTextAndExitCode) {
  // One row per failure: fail throws it, and the other fields are the report expected for it.
  struct Case {
    const char* name;
    std::function<void()> fail;
    ErrorKind kind;
    std::string text;
    std::string reason;
    int exitCode;
  };
  // The FileOpenError rows show the reason kept out of the text, and the text joined with \r\n
  // line breaks.
  const Case cases[] = {
      {"refused input", [] { throw InputRefused("Some coordinates are wrong!"); },
       ErrorKind::Refused, "Some coordinates are wrong!", "", 1},
      {"not a number", [] { throw ConversionError("12a"); }, ErrorKind::NotANumber,
       "'12a' is not a valid integer value", "", 1},
      {"file not opened, the reason kept apart",
       [] { throw FileOpenError("Read destination map", "/maps/map0.mul", "No such file"); },
       ErrorKind::FileOpen, "Error detected :\r\nRead destination map\r\nFile : /maps/map0.mul",
       "No such file", 3},
      {"file not opened, no reason", [] { throw FileOpenError("Write map", "m.mul"); },
       ErrorKind::FileOpen, "Error detected :\r\nWrite map\r\nFile : m.mul", "", 3},
      {"input or output", [] { throw IoError("Cannot write \"a.mul\". Disk full"); }, ErrorKind::Io,
       "Cannot write \"a.mul\". Disk full", "", 3},
      {"another engine error", [] { throw QuorvaneError("Something else"); }, ErrorKind::Failed,
       "Something else", "", 3},
      {"out of memory", [] { throw std::bad_alloc(); }, ErrorKind::OutOfMemory, "Out of memory", "",
       3},
      {"an array too large to allocate", [] { throw std::bad_array_new_length(); },
       ErrorKind::OutOfMemory, "Out of memory", "", 3},
      {"the library's own", [] { throw std::length_error("vector::reserve"); },
       ErrorKind::Unexpected, "vector::reserve", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Attempt calls fail itself and catches what it throws.
    const auto report = Attempt(c.fail);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->kind, c.kind);
    EXPECT_EQ(report->text, c.text);
    EXPECT_EQ(report->reason, c.reason);
    EXPECT_EQ(report->exitCode, c.exitCode);

    // The same inside a front end's own catch block.
    try {
      c.fail();
    } catch (...) {
      const ErrorReport caught = DescribeCurrentError();
      EXPECT_EQ(caught.kind, c.kind);
      EXPECT_EQ(caught.text, c.text);
    }
  }
}

TEST(ErrorReport, WorkThatReturnsHasNothingToReport) {
  bool ran = false;
  // An empty optional means success; ran shows the work really ran and was not skipped.
  EXPECT_FALSE(Attempt([&] { ran = true; }).has_value());
  EXPECT_TRUE(ran);
}

TEST(ErrorReport, WhatIsNoStandardExceptionGoesOn) {
  // An int is no std::exception, so Attempt lets it propagate unchanged.
  EXPECT_THROW(Attempt([] { throw 7; }), int);
}

}  // namespace
}  // namespace quorvane
