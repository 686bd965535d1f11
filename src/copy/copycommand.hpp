#pragma once

#include <cstdint>

#include "copy/copyrequest.hpp"
#include "core/progress.hpp"

namespace quorvane {

class Backups;

// Runs the stages of one checked COPY in their fixed order, as one command: its files locked
// from before the first read until its end (the destinations' folders exclusively, the sources'
// shared), everything that can be checked checked before any stage writes, and every file it
// replaces (in whole-file mode the map, the statics and the index; in direct mode the index)
// put in place together at its end. A failure before that leaves those files as they were and
// no temporary file behind. Direct mode changes the map and appends to the statics in the files
// themselves, after checking that every file opens for writing and that the disk has room.
//
// The statics move in whole blocks or cell by cell as the request says; cell by cell, statics
// that follow the land are told by the map copy how far each cell's land moved, or, when the
// map is not copied, read the source map's altitudes themselves (the source map is then locked
// and read too).
struct CopyCounts {
  std::int64_t skippedCells = 0;   // the cells the skip list kept from being copied
  std::uint64_t movedStatics = 0;  // cell by cell: the source records moved
};
// `counts`, when given, is told what the copy did once it is done.
void RunCopy(const CopyRequest& request, ProgressWindows& windows, Backups* backups = nullptr,
             CopyCounts* counts = nullptr);

}  // namespace quorvane
