#pragma once

#include <cstdint>

#include "copy/copyrequest.hpp"
#include "core/progress.hpp"

namespace quorvane {

// Refuses, with InputRefused, a region that does not lie wholly inside both map files: every
// source cell inside the source file and every destination cell inside the destination file,
// by each file's size and its blocks per column. A cell below row 0 or past the last row of its
// column counts as outside, as does everything when a map has no whole block per column.
// A file that cannot be examined is left to the step that opens it to report.
void CheckMapRegionFits(const CopyRequest& request);
void CheckMapRegionFits(const CopyRequest& request, std::uint64_t sourceFileBytes,
                        std::uint64_t destFileBytes);

// Copies the map cells of the request's region, column by column, leaving out the cells on the
// skip list and setting each copied cell's altitude by the mode; in whole-file mode through
// buffers holding both files and one atomic save, in direct mode in the files themselves.
// The source is only read, even when it is the destination too: every source cell is read as
// it was before the run. Refuses a region that does not fit before anything is written.
void CopyMapCells(const CopyRequest& request, ProgressWindows& windows);

}  // namespace quorvane
