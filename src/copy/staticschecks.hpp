#pragma once

// The checks a statics copy makes before it writes anything, over the region in blocks.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "copy/copyrequest.hpp"
#include "copy/staticindex.hpp"
#include "core/layout.hpp"

namespace quorvane {

constexpr std::size_t StaticRecordSize = TStaticRecLayout::Size;
// Lookup is a signed 32-bit field: nothing can be appended where it could not point.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();
inline constexpr const char* LengthNotMultiple =
    "StaticPointer.Length is not a multiple of SizeOf(TStaticRec)";

// The region in blocks; the blocks that hold the region's first and last cells are whole.
struct BlockRegion {
  std::int64_t x1b, y1b, x2b, y2b, dxb, dyb;
};
BlockRegion RegionOf(const CopyRequest& request);

// "block (bx, by) at cells (x/y)", as refusals name a block.
std::string BlockName(std::int64_t bx, std::int64_t by);

// Refuses (InputRefused) the first block of the region, in copy order, that lies outside the
// source map or would land outside the destination map: neither has an entry for it in its file.
void CheckBlocksInside(const BlockRegion& region, const IndexGeometry& source,
                       const IndexGeometry& dest);

// Refuses (IoError) the first source entry of the region, in copy order, that cannot be read
// whole; returns the number of bytes the copy will append.
std::uint64_t CheckSourceEntries(const BlockRegion& region, const StaticIndexFile& index,
                                 const std::string& indexPath, std::uint64_t sourceBytes,
                                 const std::string& sourcePath);

// Refuses (IoError) an entry of block (bx, by) whose records cannot be read whole, naming the
// role ("source" or "destination") of its files; returns the byte length of its records, 0 for
// none.
std::uint32_t CheckEntry(const StaticIndexEntry& entry, std::int64_t bx, std::int64_t by,
                         const IndexGeometry& geometry, const char* role,
                         const std::string& indexPath, std::uint64_t staticsBytes,
                         const std::string& staticsPath);

// The cell way's blocks: the source blocks that hold the region's cells and the destination
// blocks the target rectangle touches, which need not be as many. Refuses (InputRefused) the
// first block, column by column, that lies outside its map.
void CheckCellBlocksInside(const BlockRegion& source, const BlockRegion& target,
                           const IndexGeometry& sourceGeometry, const IndexGeometry& destGeometry);

// Refuses (InputRefused) a destination that would grow past what an entry can point at.
void CheckGrowth(std::uint64_t destBytes, std::uint64_t appended, const std::string& destPath);

}  // namespace quorvane
