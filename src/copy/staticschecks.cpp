#include "copy/staticschecks.hpp"

#include "core/errors.hpp"

namespace quorvane {
namespace {

std::string MapSize(const IndexGeometry& g) {
  return std::to_string(g.columns) + " block columns and " + std::to_string(g.rows) + " block rows";
}

bool Inside(std::int64_t value, int count) { return value >= 0 && value < count; }

}  // namespace

BlockRegion RegionOf(const CopyRequest& r) {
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

std::uint64_t CheckSourceEntries(const BlockRegion& region, const StaticIndexFile& index,
                                 const std::string& indexPath, std::uint64_t sourceBytes,
                                 const std::string& sourcePath) {
  std::uint64_t total = 0;
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const StaticIndexEntry e = index.At(static_cast<int>(bx), static_cast<int>(by));
      if (e.lookup == StaticIndexEntryLayout::NoStatics) continue;
      if (e.length % StaticRecordSize != 0) {
        throw IoError(std::string(LengthNotMultiple) + ": entry " +
                      std::to_string(bx * index.geometry.rows + by) + " of the static index " +
                      Quoted(indexPath) + ", source " + BlockName(bx, by) + ", has Length " +
                      std::to_string(e.length) + ".");
      }
      if (e.length == 0) continue;
      if (e.lookup < 0 || static_cast<std::uint64_t>(e.lookup) + e.length > sourceBytes) {
        throw IoError("Cannot copy statics: the statics of source " + BlockName(bx, by) +
                      " (Lookup " + std::to_string(e.lookup) + ", Length " +
                      std::to_string(e.length) + ") lie outside the source statics file " +
                      Quoted(sourcePath) + " of " + std::to_string(sourceBytes) + " bytes.");
      }
      total += e.length;
    }
  }
  return total;
}

void CheckGrowth(std::uint64_t destBytes, std::uint64_t appended, const std::string& destPath) {
  if (destBytes + appended > LargestLookup) {
    throw InputRefused("Cannot copy statics: the destination statics file " + Quoted(destPath) +
                       " would grow to " + std::to_string(destBytes + appended) +
                       " bytes, past the " + std::to_string(LargestLookup) +
                       " bytes a static index entry can point at.");
  }
}

}  // namespace quorvane
