#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

// How a command ends, as the command line tells its caller.
namespace ExitCode {
inline constexpr int Done = 0;
inline constexpr int Refused = 1;  // an input was refused
inline constexpr int Usage = 2;    // the command line itself was wrong
// A file could not be opened, read or written, or the work failed otherwise.
inline constexpr int FileError = 3;
}  // namespace ExitCode

enum class ErrorKind {
  Refused,      // an input check said no, in words meant for the user
  NotANumber,   // the strict integer parse refused a text
  FileOpen,     // a file could not be opened or created; the desktop program then ends
  Io,           // a read, write, seek, close, load or save failed
  OutOfMemory,  // the memory for the work could not be had
  Failed,       // any other error of the engine
  Unexpected,   // an error of the standard library that the engine did not expect
};

// What the front ends need to tell the user about an error that stopped the work, worded once
// for both of them.
struct ErrorReport {
  ErrorKind kind;
  // As a message window shows it; lines end in CR LF.
  std::string text;
  // The system's reason where `text` leaves it out (a file that could not be opened), else empty.
  std::string reason;
  int exitCode;
};

// Describes the exception being handled; only to be called inside a catch block. An exception
// that is no std::exception is none of ours: it is thrown on.
ErrorReport DescribeCurrentError();

// The report with the system's reason on a line of its own after the text, where the text
// leaves it out: "Read map" and a path alone do not tell a missing file from a forbidden one.
ErrorReport WithReason(ErrorReport report);

// Runs the work; nothing when it returned, otherwise what stopped it.
std::optional<ErrorReport> Attempt(const std::function<void()>& work);

}  // namespace quorvane
