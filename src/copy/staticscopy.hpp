#pragma once

// The block-by-block statics copy: every source block's statics are appended at the end of the
// destination statics and the destination block's index entry is pointed at them.

#include <cstddef>
#include <cstdint>
#include <functional>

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
// stage of its COPY writes, and the outputs it writes; the copy reopens none of them by name.
struct StaticsCopyPlan {
  CopyRequest request;
  StaticIndexFile sourceIndex;  // read whole: the checks look at every entry of the region
  OpenStaticIndex destIndex;    // read by the copy itself
  DirectFile sourceStatics;     // read-only
  DirectFile destStatics;       // opened for writing, in both modes
  std::uint64_t sourceStaticsBytes = 0;
  std::uint64_t destStaticsBytes = 0;
  std::uint64_t appendedBytes = 0;  // what the copy appends to the destination statics
  // The whole new destination statics in whole-file mode; direct mode appends to the file
  // itself and has none.
  Output* staticsOutput = nullptr;
  Output* indexOutput = nullptr;  // the new destination index, in both modes
};

// Every check a statics copy makes before it writes: that both static index files open and are
// long enough for their maps, that the statics files open (the destination for writing), that
// every block of the region lies inside the source map and lands inside the destination map,
// that every source entry of the region is sound (Length a multiple of 7, bytes inside the
// source statics), that the destination statics stay small enough for an entry to point at
// their end, and in direct mode that the disk has room for the appends and the new index. Then
// adds the outputs to the command's, which checks that the files may be replaced. Opens no
// progress window. Throws FileOpenError, InputRefused or IoError naming the first offending
// block or file.
StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request, CommandOutputs& outputs);

// The four files of a statics copy opened and the source index read, as both ways need them;
// nothing of the region checked yet. Throws FileOpenError, InputRefused or IoError as the plan.
StaticsCopyPlan OpenStaticsCopy(const CopyRequest& request);

// Once the plan knows what it appends: in direct mode the room for it, then the outputs added to
// the command's.
void AddStaticsOutputs(StaticsCopyPlan& plan, CommandOutputs& outputs);

// Direct mode appends to the statics in place and writes the new index beside its file: a full
// disk must not stop it between the two. IoError naming the file otherwise.
void RequireRoomForDirectStatics(const StaticsCopyPlan& plan);

// The statics stage of a COPY over its plan, in whole-file or direct mode as the request says:
// every source block of the region is appended to the destination statics, the destination
// table points at them, and the new index goes to its output with every empty entry in the
// form CentrED expects (Lookup -1). The command puts the outputs in place.
void CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress);

class StaticsFiles;

// What one way of moving statics does inside the stage: appends to the destination statics and
// points the destination table at what it appended.
using StaticsWork = std::function<void(const StaticIndexTable& source, StaticIndexTable& dest,
                                       StaticsFiles& files, ProgressWindow& window)>;

// The frame of the statics stage that both ways share: the files opened for the work, both
// tables loaded, the work, the statics completed, then the new index written with its repair.
void RunStaticsStage(StaticsCopyPlan& plan, ProgressWindows& progress, const StaticsWork& work);

}  // namespace quorvane
