#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/progress.hpp"

namespace quorvane::test {

// Keeps every call the engine makes on its progress windows, in order, as text lines such as
// "open 0", "info 0 Copying map ...", "percent 0 50", "messages 0", "linger 0 2000", "close 0";
// the number is the window's serial.
class RecordingProgress final : public ProgressWindows {
 public:
  std::unique_ptr<ProgressWindow> Open() override;

  const std::vector<std::string>& Calls() const { return calls_; }
  // The calls of one kind ("info", "percent", ...) with the window serial and kind stripped.
  std::vector<std::string> Of(const std::string& kind) const;
  int WindowsOpened() const { return opened_; }
  int OpenWindows() const { return open_; }

  // Runs each time the engine lets events through, after the call is kept: a test's way in while
  // a stage works.
  std::function<void()> onMessages;

 private:
  friend class RecordingWindow;
  std::vector<std::string> calls_;
  int opened_ = 0;
  int open_ = 0;
};

}  // namespace quorvane::test
