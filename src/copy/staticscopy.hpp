#pragma once

// The block-by-block statics copy: every source block's statics are appended at the end of the
// destination statics and the destination block's index entry is pointed at them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "copy/copyrequest.hpp"
#include "copy/staticindex.hpp"
#include "core/fileio.hpp"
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
  // Told the entries whose statics the next reads ask for, so that they can be read ahead.
  virtual void ReadAhead(std::span<const StaticIndexEntry> /*entries*/) {}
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

// What a statics copy takes from its four files, opened, read and checked once before any
// stage of its COPY writes; the copy reopens none of them by name.
struct StaticsCopyPlan {
  CopyRequest request;
  StaticIndexFile sourceIndex;
  StaticIndexFile destIndex;
  DirectFile sourceStatics;  // read-only
  DirectFile destStatics;    // opened for writing, in both modes
  std::uint64_t sourceStaticsBytes = 0;
  std::uint64_t destStaticsBytes = 0;
  bool sharedStatics = false;       // one statics file on both sides
  std::uint64_t appendedBytes = 0;  // what the copy appends to the destination statics
};

// Every check a statics copy makes before it writes: that both static index files open and are
// long enough for their maps, that the statics files open (the destination for writing), that
// every block of the region lies inside the source map and lands inside the destination map,
// that every source entry of the region is sound (Length a multiple of 7, bytes inside the
// source statics), and that the destination statics stay small enough for an entry to point at
// their end. Opens no progress window. Throws FileOpenError, InputRefused or IoError naming the
// first offending block.
StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request);

// The two statics files of one copy in its mode; defined where the modes are.
class StaticsFiles;

// A statics copy whose blocks are all appended but not yet lasting. Its progress window stays
// open until Finish, which the command calls at its end.
class StaticsCopyOutputs {
 public:
  StaticsCopyOutputs(StaticsCopyOutputs&&) noexcept;
  StaticsCopyOutputs& operator=(StaticsCopyOutputs&&) = delete;
  ~StaticsCopyOutputs();

  // Makes the destination statics lasting, then replaces the destination index, which keeps
  // whatever the file held past its geometry. Call once.
  void Finish();

 private:
  friend StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress);
  StaticsCopyOutputs(StaticsCopyPlan& plan, ProgressWindows& progress);

  StaticsCopyPlan& plan_;
  ProgressWindows& progress_;
  std::unique_ptr<ProgressWindow> window_;
  std::unique_ptr<StaticsFiles> files_;
  StaticIndexTable destTable_;
};

// The statics stage of a COPY over its plan, in whole-file or direct mode as the request says:
// every source block of the region is appended to the destination statics and the destination
// table points at it. The plan must outlive what it returns.
StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress);

// The statics copy on its own: its plan, then the copy, finished at once.
void CheckStaticsCopy(const CopyRequest& request);
void CopyStaticBlocks(const CopyRequest& request, ProgressWindows& progress);

}  // namespace quorvane
