/*
 * Words the engine's errors. FileOpenError keeps operation, path and reason apart for the desktop
 * box while its what() joins them, and ThrowAs rethrows one as the IoError that whole-file loads
 * and saves report.
 */
#include "core/errors.hpp"

namespace quorvane {

// what() reads e.g. Save: cannot open "a.mul": reason, and leaves out the last part when the
// reason is empty.
FileOpenError::FileOpenError(std::string operation, std::string path, std::string reason)
    : QuorvaneError(operation + ": cannot open \"" + path + "\"" +
                    (reason.empty() ? std::string() : ": " + reason)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string FileOpenError::ReportText() const {
  return "Error detected :\r\n" + operation_ + "\r\nFile : " + path_;
}

ConversionError::ConversionError(const std::string& text)
    : QuorvaneError("'" + text + "' is not a valid integer value"), text_(text) {}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

namespace {

[[noreturn]] void ThrowAsIoError(const FileOpenError& error, std::string_view what) {
  throw IoError(std::string(what) + " " + Quoted(error.Path()) + ". " + error.Reason());
}

}  // namespace

void ThrowAs(const FileOpenError& error, OpenFailure failure) {
  switch (failure) {
    case OpenFailure::CannotOpen:
      // No break is needed: ThrowAsIoError never returns.
      ThrowAsIoError(error, "Cannot open file");
    case OpenFailure::CannotCreate:
      ThrowAsIoError(error, "Cannot create file");
    case OpenFailure::Reported:
      break;
  }
  // Reported throws the FileOpenError as it is.
  throw error;
}

}  // namespace quorvane
