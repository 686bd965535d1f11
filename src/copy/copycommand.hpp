#pragma once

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
void RunCopy(const CopyRequest& request, ProgressWindows& windows, Backups* backups = nullptr);

}  // namespace quorvane
