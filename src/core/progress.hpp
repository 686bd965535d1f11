#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace quorvane {

// One progress window: what a stage step shows while it works. The desktop program draws it,
// the command line prints it, tests record it.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;

  // The information line.
  virtual void SetInfo(const std::string& text) = 0;
  // The information line at a step of a loop whose texts differ only in their numbers, such as
  // one per block: a window that draws only now and then need not compare each with the last.
  virtual void SetStepInfo(const std::string& text) { SetInfo(text); }
  // The second line (skipped tiles for the map copy).
  virtual void SetSecondLine(const std::string& text) = 0;
  // Bar at 0..100 and the percent text "<n> %".
  virtual void SetPercent(int percent) = 0;
  // The tool windows run their bar over their own range and write the percent text themselves.
  virtual void SetBar(int position, int maximum) = 0;
  virtual void SetPercentText(const std::string& text) = 0;
  // Lets the front end handle pending events; the only point where anything else runs.
  virtual void ProcessMessages() = 0;
  // Keeps the window on screen with its last values, without handling events.
  virtual void Linger(std::chrono::milliseconds duration) = 0;
  // False for a window that shows nothing, so that a stage that changes its text for every
  // block need not make the texts at all.
  virtual bool ShowsText() const noexcept { return true; }
};

// Makes one progress window per stage step; the window goes when the pointer is released.
class ProgressWindows {
 public:
  virtual ~ProgressWindows() = default;
  virtual std::unique_ptr<ProgressWindow> Open() = 0;
};

// For callers that want no progress at all.
class SilentProgress final : public ProgressWindows {
 public:
  std::unique_ptr<ProgressWindow> Open() override;
};

// How far a loop is, in whole percent, rounded down: position * 100 / whole. A pass with
// nothing to divide by (whole 0 or less, such as a region of one column) is done at once: 100.
int Percent(std::int64_t position, std::int64_t whole);
// The percent as the tool windows write it: "<n>%".
std::string PercentText(std::int64_t position, std::int64_t whole);

// Lets the front end handle its messages once every `every` steps of a loop (each column, say),
// right after the step that completes the count: often enough to keep a window alive, seldom
// enough to cost nothing.
class MessagePacer {
 public:
  MessagePacer(ProgressWindow& window, int every) : window_(window), every_(every) {}
  void Step() {
    if (++count_ == every_) {
      count_ = 0;
      window_.ProcessMessages();
    }
  }
  // A new pass counts from zero again.
  void Restart() { count_ = 0; }

 private:
  ProgressWindow& window_;
  int every_;
  int count_ = 0;
};

}  // namespace quorvane
