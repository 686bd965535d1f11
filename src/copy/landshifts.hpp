#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane {

// How far the land of the cells of a copy's source region that hold statics rose or fell where
// it landed: the new altitude the mode gave the cell less its altitude in the source. Statics
// moved cell by cell follow it. Only the cells marked before the copy keep their shift, so that
// a whole facet costs a bit per cell and two bytes per cell with statics; a cell never set (one
// the skip list kept from being copied) did not move. Empty when no cell's land can move.
class LandShifts {
 public:
  LandShifts() = default;
  LandShifts(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
      : x1_(x1),
        y1_(y1),
        height_(y2 - y1 + 1),
        marked_(static_cast<std::size_t>(((x2 - x1 + 1) * height_ + 63) / 64)) {}

  bool Empty() const { return marked_.empty(); }

  // A source cell of the region whose statics move.
  void Mark(std::int64_t x, std::int64_t y) {
    const std::size_t i = Index(x, y);
    marked_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  // Marks the cells marked in `part`, which lie in this region too: the marks of a part of the
  // region that was gone through on its own.
  void Include(const LandShifts& part) {
    for (std::size_t w = 0; w < part.marked_.size(); ++w) {
      for (std::uint64_t word = part.marked_[w]; word != 0; word &= word - 1) {
        const auto i = static_cast<std::int64_t>(w * 64) + std::countr_zero(word);
        Mark(part.x1_ + i / part.height_, part.y1_ + i % part.height_);
      }
    }
  }
  // Once every cell is marked: room for the shifts, none moved yet.
  void Seal() {
    before_.resize(marked_.size());
    std::uint32_t count = 0;
    for (std::size_t w = 0; w < marked_.size(); ++w) {
      before_[w] = count;
      count += static_cast<std::uint32_t>(std::popcount(marked_[w]));
    }
    shifts_.assign(count, 0);
  }

  bool Marked(std::int64_t x, std::int64_t y) const { return IsMarked(Index(x, y)); }
  // Source cell (x, y) of the region; a cell that was not marked is not kept.
  void Set(std::int64_t x, std::int64_t y, std::int32_t shift) {
    const std::size_t i = Index(x, y);
    if (!IsMarked(i)) return;
    shifts_[Rank(i)] = static_cast<std::int16_t>(shift);
  }
  // A marked cell's shift.
  std::int32_t At(std::int64_t x, std::int64_t y) const { return shifts_[Rank(Index(x, y))]; }

 private:
  std::size_t Index(std::int64_t x, std::int64_t y) const {
    return static_cast<std::size_t>((x - x1_) * height_ + (y - y1_));
  }
  bool IsMarked(std::size_t i) const { return (marked_[i / 64] >> (i % 64) & 1u) != 0; }
  // How many marked cells come before cell i.
  std::size_t Rank(std::size_t i) const {
    const std::uint64_t below = (std::uint64_t{1} << (i % 64)) - 1;
    return before_[i / 64] + static_cast<std::size_t>(std::popcount(marked_[i / 64] & below));
  }

  std::int64_t x1_ = 0, y1_ = 0, height_ = 0;
  std::vector<std::uint64_t> marked_;  // a bit per cell, column by column
  std::vector<std::uint32_t> before_;  // marked cells before each word
  // -255..255: an altitude of -128..127 moved to another.
  std::vector<std::int16_t> shifts_;
};

}  // namespace quorvane
