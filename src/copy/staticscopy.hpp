#pragma once

// The block-by-block statics copy: every source block's statics are appended at the end of the
// destination statics and the destination block's index entry is pointed at them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "copy/copyrequest.hpp"
#include "copy/staticindex.hpp"
#include "core/fileio.hpp"
#include "core/outputs.hpp"
#include "core/progress.hpp"

namespace quorvane {

// One block's statics are Count records of 7 bytes. The usual room is 2,048 records; a bigger
// block is copied whole all the same, never cut.
struct StaticBlock {
  static constexpr std::size_t UsualRecords = 2048;
};

// What a statics copy takes from its four files, opened, read and checked once before any
// stage of its COPY writes; the copy reopens none of them by name.
struct StaticsCopyPlan {
  CopyRequest request;
  StaticIndexFile sourceIndex;  // read whole: the checks look at every entry of the region
  OpenStaticIndex destIndex;    // read by the copy itself
  DirectFile sourceStatics;     // read-only
  DirectFile destStatics;       // opened for writing, in both modes
  std::uint64_t sourceStaticsBytes = 0;
  std::uint64_t destStaticsBytes = 0;
  bool sharedStatics = false;       // one statics file on both sides
  std::uint64_t appendedBytes = 0;  // what the copy appends to the destination statics
};

// Every check a statics copy makes before it writes: that both static index files open and are
// long enough for their maps, that the statics files open (the destination for writing), that
// every block of the region lies inside the source map and lands inside the destination map,
// that every source entry of the region is sound (Length a multiple of 7, bytes inside the
// source statics), and that the destination statics stay small enough for an entry to point at
// their end. Opens no progress window. Throws FileOpenError, InputRefused or IoError naming the
// first offending block.
StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request);

// The two statics files of one copy in its mode; defined where the modes are.
class StaticsFiles;

// What a statics copy writes through its command's outputs: the whole new destination statics
// in whole-file mode (direct mode appends to the file itself and has none), and the new
// destination index in both modes, built in memory so that the repair pass can work on it
// before it is put in place.
struct StaticsOutputs {
  Output* statics = nullptr;
  Output* index = nullptr;
};
// Adds them to the command's outputs, which checks that the files may be replaced; called
// before any stage writes. Throws FileOpenError ("Write destination static") for the index and
// IoError for the statics, as their saves always reported them.
StaticsOutputs AddStaticsOutputs(const StaticsCopyPlan& plan, CommandOutputs& outputs);

// A statics copy whose blocks are all appended but not yet lasting. Its progress window stays
// open until Finish, which the command calls at its end.
class StaticsCopyOutputs {
 public:
  StaticsCopyOutputs(StaticsCopyOutputs&&) noexcept;
  StaticsCopyOutputs& operator=(StaticsCopyOutputs&&) = delete;
  ~StaticsCopyOutputs();

  // Makes the destination statics complete (in whole-file mode written whole to their output,
  // in direct mode flushed in the file itself), then writes the destination index, which keeps
  // whatever the file held past its geometry, to its output. The command puts the outputs in
  // place; a copy that made outputs of its own puts them in place here. Call once.
  void Finish();

 private:
  friend StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, const StaticsOutputs& outputs,
                                             ProgressWindows& progress);
  friend StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress);
  StaticsCopyOutputs(StaticsCopyPlan& plan, const StaticsOutputs& outputs,
                     ProgressWindows& progress);

  StaticsCopyPlan& plan_;
  StaticsOutputs outputs_;
  std::unique_ptr<CommandOutputs> own_;  // the outputs of a copy run on its own
  ProgressWindows& progress_;
  std::unique_ptr<ProgressWindow> window_;
  std::unique_ptr<StaticsFiles> files_;
  StaticIndexTable destTable_;
};

// The statics stage of a COPY over its plan and outputs, in whole-file or direct mode as the
// request says: every source block of the region is appended to the destination statics and
// the destination table points at it. The plan and the outputs must outlive what it returns.
StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, const StaticsOutputs& outputs,
                                    ProgressWindows& progress);
// The same with outputs of its own, which Finish puts in place.
StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress);

// The statics copy on its own: its plan, then the copy, finished at once.
void CheckStaticsCopy(const CopyRequest& request);
void CopyStaticBlocks(const CopyRequest& request, ProgressWindows& progress);

}  // namespace quorvane
