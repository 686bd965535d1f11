/*
 * Checks a statics copy makes before it writes anything. A cell rectangle becomes blocks of 8
 * cells, and blocks outside either map's index geometry are refused. Each source entry in the
 * region is checked against its statics file's length while its bytes to append are summed, and
 * growth past what a signed 32-bit Lookup can reach is refused. Bad requests throw InputRefused
 * and bad file contents throw IoError; each message names the block by block and cell coordinates.
 */
#include "copy/staticschecks.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/errors.hpp"

namespace quorvane {
namespace {

std::string MapSize(const IndexGeometry& g) {
  return std::to_string(g.columns) + " block columns and " + std::to_string(g.rows) + " block rows";
}

// Takes a 64-bit value so that negative block numbers and destination blocks shifted far past the
// map compare against the int count without overflow.
bool Inside(std::int64_t value, int count) { return value >= 0 && value < count; }

}  // namespace

BlockRegion RegionOf(const CopyRequest& r) {
  // Integer division keeps partial blocks whole: for cells 10 to 23, blocks 1 to 2 cover cells 8
  // to 23.
  return {r.x1 / 8, r.y1 / 8, r.x2 / 8, r.y2 / 8, r.destX / 8, r.destY / 8};
}

std::string BlockName(std::int64_t bx, std::int64_t by) {
  return "block (" + std::to_string(bx) + ", " + std::to_string(by) + ") at cells (" +
         std::to_string(bx * 8) + "/" + std::to_string(by * 8) + ")";
}

void CheckBlocksInside(const BlockRegion& region, const IndexGeometry& source,
                       const IndexGeometry& dest) {
  // The region is a rectangle: when its corner blocks lie inside both maps, all blocks do, and
  // only a refusal needs to find the first one that does not.
  const std::int64_t dx2b = region.x2b - region.x1b + region.dxb;
  const std::int64_t dy2b = region.y2b - region.y1b + region.dyb;
  if (Inside(region.x1b, source.columns) && Inside(region.x2b, source.columns) &&
      Inside(region.y1b, source.rows) && Inside(region.y2b, source.rows) &&
      Inside(region.dxb, dest.columns) && Inside(dx2b, dest.columns) &&
      Inside(region.dyb, dest.rows) && Inside(dy2b, dest.rows)) {
    return;
  }
  // This slow path runs only after a refusal is certain. It walks columns outer and rows inner,
  // checking each block's source before its destination, so the first block reported is the first
  // the copy would reach.
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    const std::int64_t dbx = bx - region.x1b + region.dxb;
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const std::int64_t dby = by - region.y1b + region.dyb;
      if (!Inside(bx, source.columns) || !Inside(by, source.rows)) {
        throw InputRefused("Cannot copy statics: " + BlockName(bx, by) +
                           " lies outside the source map, which has " + MapSize(source) + ".");
      }
      if (!Inside(dbx, dest.columns) || !Inside(dby, dest.rows)) {
        throw InputRefused("Cannot copy statics: " + BlockName(bx, by) + " would land on " +
                           BlockName(dbx, dby) + ", outside the destination map, which has " +
                           MapSize(dest) + ".");
      }
    }
  }
}

std::uint32_t CheckEntry(const StaticIndexEntry& e, std::int64_t bx, std::int64_t by,
                         const IndexGeometry& geometry, const char* role,
                         const std::string& indexPath, std::uint64_t staticsBytes,
                         const std::string& staticsPath) {
  // A NoStatics Lookup marks an empty block whatever its Length says, so such an entry is neither
  // checked nor counted.
  if (e.lookup == StaticIndexEntryLayout::NoStatics) return 0;
  if (e.length % StaticRecordSize != 0) {
    throw IoError(std::string(LengthNotMultiple) + ": entry " +
                  std::to_string(bx * geometry.rows + by) + " of the static index " +
                  Quoted(indexPath) + ", " + role + " " + BlockName(bx, by) + ", has Length " +
                  std::to_string(e.length) + ".");
  }
  // A Length of 0 passes the multiple test above, and its Lookup is never compared with the file.
  if (e.length == 0) return 0;
  // Lookup is widened only after the negative test, so the sum cannot wrap: Lookup 1000 with
  // Length 70 against a 1050-byte file is refused, since 1070 > 1050.
  if (e.lookup < 0 || static_cast<std::uint64_t>(e.lookup) + e.length > staticsBytes) {
    throw IoError("Cannot copy statics: the statics of " + std::string(role) + " " +
                  BlockName(bx, by) + " (Lookup " + std::to_string(e.lookup) + ", Length " +
                  std::to_string(e.length) + ") lie outside the " + role + " statics file " +
                  Quoted(staticsPath) + " of " + std::to_string(staticsBytes) + " bytes.");
  }
  return e.length;
}

std::uint64_t CheckSourceEntries(const BlockRegion& region, const StaticIndexFile& index,
                                 const std::string& indexPath, std::uint64_t sourceBytes,
                                 const std::string& sourcePath) {
  // Kept in 64 bits because many 32-bit Lengths are summed.
  std::uint64_t total = 0;
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      // At indexes with the file's own row count, so block (bx, by) is entry bx * rows + by, the
      // number the Length error reports.
      total += CheckEntry(index.At(static_cast<int>(bx), static_cast<int>(by)), bx, by,
                          index.geometry, "source", indexPath, sourceBytes, sourcePath);
    }
  }
  return total;
}

namespace {

// The first block of the rectangle, column by column, that the map has no entry for; nothing
// when it has all of them. Blocks are at or past block 0: the far corner decides.
std::optional<std::pair<std::int64_t, std::int64_t>> FirstBlockOutside(
    const BlockRegion& blocks, const IndexGeometry& geometry) {
  // Rows are tested first so the answer stays column by column: with 512 rows and y1b 500 to y2b
  // 520, the first block outside is (x1b, 512).
  if (blocks.y2b >= geometry.rows) {
    return std::pair{blocks.x1b, std::max<std::int64_t>(blocks.y1b, geometry.rows)};
  }
  if (blocks.x2b >= geometry.columns) {
    // All rows fit here, so the first column past the map is outside at its top row.
    return std::pair{std::max<std::int64_t>(blocks.x1b, geometry.columns), blocks.y1b};
  }
  return std::nullopt;
}

}  // namespace

void CheckCellBlocksInside(const BlockRegion& source, const BlockRegion& target,
                           const IndexGeometry& sourceGeometry, const IndexGeometry& destGeometry) {
  if (const auto block = FirstBlockOutside(source, sourceGeometry)) {
    throw InputRefused("Cannot copy statics: " + BlockName(block->first, block->second) +
                       " lies outside the source map, which has " + MapSize(sourceGeometry) + ".");
  }
  if (const auto block = FirstBlockOutside(target, destGeometry)) {
    throw InputRefused("Cannot copy statics: the target rectangle reaches " +
                       BlockName(block->first, block->second) +
                       ", outside the destination map, which has " + MapSize(destGeometry) + ".");
  }
}

void CheckGrowth(std::uint64_t destBytes, std::uint64_t appended, const std::string& destPath) {
  // A total exactly equal to LargestLookup is still accepted.
  if (destBytes + appended > LargestLookup) {
    throw InputRefused("Cannot copy statics: the destination statics file " + Quoted(destPath) +
                       " would grow to " + std::to_string(destBytes + appended) +
                       " bytes, past the " + std::to_string(LargestLookup) +
                       " bytes a static index entry can point at.");
  }
}

}  // namespace quorvane
