#pragma once

// Where one statics copy's blocks are read from and appended to, and how the appended blocks
// are made complete: one kind per mode.

#include <memory>

#include "copy/staticscopy.hpp"
#include "copy/staticsreader.hpp"
#include "core/batchwriter.hpp"
#include "core/progress.hpp"

namespace quorvane {

class StaticsFiles {
 public:
  virtual ~StaticsFiles() = default;
  virtual StaticsReader& Source() = 0;
  virtual BatchWriter& Destination() = 0;
  // Writes the last appended blocks and closes the plan's statics files: in direct mode the
  // statics are on the disk then, in whole-file mode complete in their output.
  virtual void Finish(ProgressWindow& window) = 0;
};

// In the stage's window, which whole-file mode tells of the loads.
std::unique_ptr<StaticsFiles> OpenStaticsFiles(StaticsCopyPlan& plan, ProgressWindow& window);

}  // namespace quorvane
