#pragma once

#include <cstddef>
#include <span>

namespace quorvane {

// Whether every record of a block's statics (whole 7-byte records, from the first) stands on one
// of the block's 8x8 cells. Every copy and compaction asks it of every record it moves, so it
// looks at eight records at a time.
bool EveryRecordInItsBlock(std::span<const std::byte> records) noexcept;

}  // namespace quorvane
