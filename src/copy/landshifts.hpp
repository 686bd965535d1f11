#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane {

// How far the land of each cell of a copy's source region rose or fell where it landed: the new
// altitude the mode gave the cell less its altitude in the source. Statics moved cell by cell
// follow it. Held column by column; a cell never written to (one the skip list kept from being
// copied) did not move. Empty when no cell's land can move.
class LandShifts {
 public:
  LandShifts() = default;
  LandShifts(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
      : x1_(x1),
        y1_(y1),
        height_(y2 - y1 + 1),
        shifts_(static_cast<std::size_t>((x2 - x1 + 1) * height_)) {}

  bool Empty() const { return shifts_.empty(); }
  // Source cell (x, y) of the region.
  std::int32_t At(std::int64_t x, std::int64_t y) const { return shifts_[Index(x, y)]; }
  void Set(std::int64_t x, std::int64_t y, std::int32_t shift) {
    shifts_[Index(x, y)] = static_cast<std::int16_t>(shift);
  }

 private:
  std::size_t Index(std::int64_t x, std::int64_t y) const {
    return static_cast<std::size_t>((x - x1_) * height_ + (y - y1_));
  }

  std::int64_t x1_ = 0, y1_ = 0, height_ = 0;
  // -255..255: an altitude of -128..127 moved to another.
  std::vector<std::int16_t> shifts_;
};

}  // namespace quorvane
