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
  // The files behind them, for a second reader or appender of other bytes.
  virtual const DirectFile& SourceFile() const = 0;
  virtual DirectFile& DestinationFile() = 0;
  // Writes the last appended blocks and closes the plan's statics files: in whole-file mode the
  // statics are complete in their output then; direct mode starts flushing them to the disk.
  virtual void Finish(ProgressWindow& window) = 0;
  // Waits until direct mode's appended statics are on the disk, so that the disk writes them
  // while the index is made; whole-file mode's commit flushes its output itself.
  virtual void Settle() {}
};

// In the stage's window, which whole-file mode tells of the loads.
std::unique_ptr<StaticsFiles> OpenStaticsFiles(StaticsCopyPlan& plan, ProgressWindow& window);

}  // namespace quorvane
