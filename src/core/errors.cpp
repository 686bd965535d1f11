#include "core/errors.hpp"

namespace quorvane {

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

}  // namespace quorvane
