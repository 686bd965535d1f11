#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/progress.hpp"

namespace quorvane {
struct CopyRequest;
struct ErrorReport;
}  // namespace quorvane

namespace quorvane::ui {

// Passes a command's progress on to the windows that show it and keeps what the outcome line
// needs of it: the tiles the skip list left out, and the time spent only to keep a finished
// window on screen, which is no part of the work.
class OutcomeProgress final : public ProgressWindows {
 public:
  explicit OutcomeProgress(ProgressWindows& shown);

  std::unique_ptr<ProgressWindow> Open() override;

  std::int64_t SkippedTiles() const { return skipped_; }
  std::chrono::nanoseconds Lingered() const { return lingered_; }

 private:
  class Window;

  ProgressWindows& shown_;
  std::int64_t skipped_ = 0;
  std::chrono::nanoseconds lingered_{0};
};

// "40,000", as a map maker reads a count (in the language in use: "40 000" in Czech).
QString Count(std::int64_t count);
// "1 cell", "40,000 cells" in the window's language. The English source names the one case, so
// that it reads right without a translation; a translation gives every plural form of the other.
QString Cells(std::int64_t count);

// The count that picks a translation's plural form, for counts beyond an int too.
int Plural(std::uint64_t count);

// "0.4 s"
QString Seconds(std::chrono::nanoseconds duration);

// What a finished COPY did, in one line: "Copied 40,000 cells (300 skipped) and 209 statics
// blocks into map2.mul in 0.4 s".
QString CopyOutcome(const CopyRequest& request, std::int64_t skippedTiles,
                    std::chrono::nanoseconds duration);

// The text of what stopped a command, in one line.
QString FailureLine(const ErrorReport& failure);
QString FailureLine(const std::string& text);

}  // namespace quorvane::ui
