#pragma once

#include <cstdint>
#include <optional>

#include "copy/copyrequest.hpp"
#include "copy/landshifts.hpp"
#include "copy/skiplist.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/progress.hpp"

namespace quorvane {

// Refuses, with InputRefused, a region that does not lie wholly inside both map files: every
// source cell inside the source file and every destination cell inside the destination file,
// by the length of each file's MUL image and its blocks per column. A cell below row 0 or past
// the last row of its column counts as outside, as does everything when a map has no whole
// block per column.
void CheckMapRegionFits(const CopyRequest& request, std::uint64_t sourceFileBytes,
                        std::uint64_t destFileBytes);

// The map files of one copy, made ready before any stage writes: the skip list loaded, both maps
// opened (in direct mode the destination for writing), the region checked against their MUL
// images, and in whole-file mode the new destination map's output (a command output, written in
// the destination's own kind).
struct MapCopyPlan {
  CopyRequest request;
  std::optional<SkipList> skipList;
  Output* output = nullptr;
  std::optional<DirectMapFile> source, dest;
  // Where the copy tells how far each cell's land moved, for statics that follow it; nullptr
  // when nothing needs to know.
  LandShifts* shifts = nullptr;
  // How many cells the skip list kept from being copied, once the copy has run.
  std::int64_t skipped = 0;
};
// Throws InputRefused or ConversionError for the skip list, the region and a damaged container,
// FileOpenError ("Read source map" / "Read destination map") for a map that cannot be opened in
// direct mode, IoError for one that cannot be opened in whole-file mode and for its output.
MapCopyPlan PlanMapCopy(const CopyRequest& request, CommandOutputs& outputs);

// Copies the map cells of the plan's region, column by column, leaving out the cells on the
// skip list and setting each copied cell's altitude by the mode; in whole-file mode through the
// MUL images of both files, the new destination written whole to its output for the command to
// put in place; in direct mode in the files themselves. A map in a UOP container is read and
// written through its entries and stays a container. The source is only read, even when it is
// the destination too: every source cell is read as it was before the run.
void CopyMapCells(MapCopyPlan& plan, ProgressWindows& windows);

}  // namespace quorvane
