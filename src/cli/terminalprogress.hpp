#pragma once

#include "core/progress.hpp"

namespace quorvane::cli {

// Progress on stderr: a redrawn bar when stderr is a terminal, each new information line
// otherwise, nothing when quiet.
class TerminalProgress final : public ProgressWindows {
 public:
  explicit TerminalProgress(bool quiet);
  std::unique_ptr<ProgressWindow> Open() override;

 private:
  bool quiet_;
  bool terminal_;
};

}  // namespace quorvane::cli
