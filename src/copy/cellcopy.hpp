#pragma once

// Statics moved cell by cell: each copied record goes to its own cell of the target rectangle,
// anywhere, its altitude following the land; the destination's records outside the rectangle
// stay where they were.

#include <cstdint>
#include <optional>
#include <vector>

#include "copy/copyrequest.hpp"
#include "copy/landshifts.hpp"
#include "copy/staticscopy.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/progress.hpp"

namespace quorvane {

// What a cell-by-cell statics copy takes, opened, read and checked before any stage writes.
struct CellCopyPlan {
  StaticsCopyPlan statics;  // its appendedBytes exactly what the copy appends
  // How far each cell's land moves: filled by the map copy when it runs, otherwise by the
  // statics stage from the source map. Empty when the statics keep their altitudes.
  LandShifts land;
  // The source map, open for reading, when the statics stage reads the land itself.
  std::optional<DirectMapFile> sourceMap;
  std::uint64_t movedRecords = 0;  // the source records the copy moves
  // The records each source block column moves, from the region's first column on, and those
  // each destination column the target touches keeps: where each column's records are appended
  // follows from them.
  std::vector<std::uint64_t> movedPerColumn;
  std::vector<std::uint64_t> keptPerColumn;
};

// Every check the block way's plan makes, over the blocks this way reads and writes: the source
// blocks that hold the region's cells, and the destination blocks that the target rectangle
// touches. Every one of their entries must be sound, and every record in them must stand on a
// cell of its block (x and y below 8): InputRefused naming the file and the block otherwise.
// When the statics follow the land and the map is not copied (mapCopied false), the source map
// is opened and the region checked against it. Then adds the outputs to the command's.
CellCopyPlan PlanCellCopy(const CopyRequest& request, CommandOutputs& outputs, bool mapCopied);

// The statics stage of a COPY in the cell way, in whole-file or direct mode as the request says.
// For every destination block the target rectangle touches, its new records are the
// destination's records whose cell lies outside the rectangle (all of them when the request
// keeps the destination's statics), in their order, then the source records of the region's
// cells, moved to their new cells, in source block index order and record order; they are
// appended at the end of the destination statics and the block's entry pointed at them, its
// Extra kept; a block left with none gets Lookup -1 and Length 0. Other blocks are not changed.
// Each moved record's z changes as its cell's land did, held to -128..127. The new index goes to
// its output as the block way writes it. Returns how many records were moved.
std::uint64_t CopyStaticCells(CellCopyPlan& plan, ProgressWindows& progress);

}  // namespace quorvane
