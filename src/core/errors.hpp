#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

// Base of every error the engine throws, so that a front end can catch them in one place.
class QuorvaneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that could not be opened or created for direct access. The desktop program turns it
// into its "Error detected :" box, which names the operation and the file.
class FileOpenError : public QuorvaneError {
 public:
  FileOpenError(std::string operation, std::string path, std::string reason = {});

  const std::string& Operation() const noexcept { return operation_; }
  const std::string& Path() const noexcept { return path_; }
  const std::string& Reason() const noexcept { return reason_; }
  // "Error detected :" CR LF operation CR LF "File : " path
  std::string ReportText() const;

 private:
  std::string operation_;
  std::string path_;
  std::string reason_;
};

// A text that the strict integer parse refused.
class ConversionError : public QuorvaneError {
 public:
  explicit ConversionError(const std::string& text);
  const std::string& Text() const noexcept { return text_; }

 private:
  std::string text_;
};

// A failed read, write, seek, close, load or save; the message names the file and the reason.
class IoError : public QuorvaneError {
 public:
  using QuorvaneError::QuorvaneError;
};

// An input check refused the request; the message is meant for the user as it stands.
class InputRefused : public QuorvaneError {
 public:
  using QuorvaneError::QuorvaneError;
};

// The text in double quotes, as every message shows a path.
std::string Quoted(std::string_view text);

// How a file that cannot be opened or created is reported, told by the caller to the function
// that opens it: direct access reports the operation and the file in its "Error detected :" box;
// work that loads or saves a whole file reports it as any other input/output failure: what
// ("Cannot open file" or "Cannot create file"), the quoted path, then the system's reason.
enum class OpenFailure {
  Reported,      // FileOpenError
  CannotOpen,    // IoError "Cannot open file ..."
  CannotCreate,  // IoError "Cannot create file ..."
};
[[noreturn]] void ThrowAs(const FileOpenError& error, OpenFailure failure);

}  // namespace quorvane
