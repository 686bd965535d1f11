#pragma once

// The map cell copy written as plainly as it can be: one cell at a time, reading every source
// cell from the map as it was before the copy. Tests compare the engine with it.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "support/fixtures.hpp"

namespace quorvane::test {

struct PlainRegion {
  int x1, y1, x2, y2, destX, destY;
  int sourceBlocksPerColumn, destBlocksPerColumn;
};

// newZ gives the altitude of a copied cell from its source altitude; skip says which tiles stay.
inline std::vector<std::byte> ExpectedCopy(
    const std::vector<std::byte>& source, std::vector<std::byte> dest, const PlainRegion& r,
    const std::function<std::int8_t(std::int8_t)>& newZ = [](std::int8_t z) { return z; },
    const std::function<bool(std::uint16_t)>& skip = [](std::uint16_t) { return false; }) {
  for (int x = r.x1; x <= r.x2; ++x) {
    for (int y = r.y1; y <= r.y2; ++y) {
      const Cell cell = CellAt(source, x, y, r.sourceBlocksPerColumn);
      if (skip(cell.tile)) continue;
      SetCell(dest, x - r.x1 + r.destX, y - r.y1 + r.destY, r.destBlocksPerColumn,
              {cell.tile, newZ(cell.z)});
    }
  }
  return dest;
}

}  // namespace quorvane::test
