#pragma once

// The block-by-block statics copy: every source block's statics are appended at the end of the
// destination statics and the destination block's index entry is pointed at them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "copy/copyrequest.hpp"
#include "copy/staticindex.hpp"
#include "core/progress.hpp"

namespace quorvane {

// One block's statics in their 7-byte file form. The usual room is 2,048 records; a bigger
// block gets a bigger buffer rather than being cut.
struct StaticBlock {
  static constexpr std::size_t UsualRecords = 2048;

  StaticBlock();

  std::uint32_t count = 0;         // records held
  std::vector<std::byte> records;  // count * 7 bytes
};

// Where ReadStaticBlock reads from: the source statics, whole in memory or an open file.
class StaticsSource {
 public:
  virtual ~StaticsSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual void Read(std::uint64_t offset, std::span<std::byte> out) = 0;
};

// Where AppendStaticBlock appends to: the destination statics, which only ever grow.
class StaticsDestination {
 public:
  virtual ~StaticsDestination() = default;
  // The size of the data with everything appended so far.
  virtual std::uint64_t End() const = 0;
  virtual void Append(std::span<const std::byte> bytes) = 0;
};

// Fills the block from the entry's bytes of the source statics; an entry with Lookup -1 or
// Length 0 gives an empty block. Throws IoError with "StaticPointer.Length is not a multiple of
// SizeOf(TStaticRec)" for a broken Length, and IoError when the bytes lie past the source's end.
void ReadStaticBlock(const StaticIndexEntry& entry, StaticBlock& block, StaticsSource& source);

// Appends the block's records at the end of the destination and points the entry at them
// (an empty block too: Lookup is then the end and Length 0). Extra is kept.
void AppendStaticBlock(StaticIndexEntry& entry, const StaticBlock& block,
                       StaticsDestination& destination);

// Every check a statics copy makes before it writes: that both static index files open and are
// long enough for their maps, that the statics files open, that every block of the region lies
// inside the source map and lands inside the destination map, that every source entry of the
// region is sound (Length a multiple of 7, bytes inside the source statics), and that the
// destination statics stay small enough for an entry to point at their end. Run before any
// stage of a COPY writes. Throws FileOpenError, InputRefused or IoError naming the first
// offending block.
void CheckStaticsCopy(const CopyRequest& request);

// The statics stage of a COPY, in whole-file or direct mode as the request says. Makes the same
// checks as CheckStaticsCopy on what it has loaded before its first append.
void CopyStaticBlocks(const CopyRequest& request, ProgressWindows& progress);

}  // namespace quorvane
