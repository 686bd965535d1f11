/*
 * Moves the statics standing on cells whose altitude a terrain import changed. OpenTerrainStatics
 * loads the index whole, and the statics either whole or as an open file. It checks the entries of
 * the rectangle's blocks and, in direct mode, asks for disk room before the map is touched. Follow
 * later reads each block's records and shifts those on changed cells by the cell's dz from
 * CellChanges. It appends each changed block at the statics' end and repoints that block's entry
 * in the in-memory index. When any record moved, the index goes out through an output; the statics
 * go through one in whole-file mode, or are appended to the file itself in direct mode.
 */
#include "tools/terrainstatics.hpp"

#include <algorithm>
#include <limits>

#include "copy/staticindex.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/freespace.hpp"
#include "core/layout.hpp"
#include "core/outputs.hpp"

namespace quorvane {
namespace {

constexpr std::size_t EntryBytes = StaticIndexEntryLayout::Size;
constexpr std::size_t RecordBytes = TStaticRecLayout::Size;

// Entries are stored column by column: block (bx, by) is entry bx * blocksPerColumn + by, so with
// 512 blocks per column block (2, 3) is entry 1027. The result is that entry's byte offset.
std::size_t EntryAt(std::int64_t bx, std::int64_t by, std::int64_t blocksPerColumn) {
  return static_cast<std::size_t>(bx * blocksPerColumn + by) * EntryBytes;
}

}  // namespace

// Every cell starts at 0, one int16 per cell in row-major order, so a width of 3 and a height of 2
// take 6 slots.
CellChanges::CellChanges(std::int64_t x, std::int64_t y, int width, int height)
    : x_(x),
      y_(y),
      width_(width),
      height_(height),
      dz_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

void CellChanges::Set(std::int64_t x, std::int64_t y, int dz) {
  // Unlike At, Set checks no bounds, so (x, y) must lie in the rectangle; dz is narrowed to int16.
  // Row-major: cell (x_ + 2, y_ + 1) of a width-3 rectangle is slot 1 * 3 + 2 = 5.
  dz_[static_cast<std::size_t>(y - y_) * static_cast<std::size_t>(width_) +
      static_cast<std::size_t>(x - x_)] = static_cast<std::int16_t>(dz);
}

int CellChanges::At(std::int64_t x, std::int64_t y) const {
  if (x < x_ || y < y_ || x >= x_ + width_ || y >= y_ + height_) return 0;
  return dz_[static_cast<std::size_t>(y - y_) * static_cast<std::size_t>(width_) +
             static_cast<std::size_t>(x - x_)];
}

TerrainStatics::~TerrainStatics() = default;

TerrainStatics OpenTerrainStatics(const std::string& staidxPath, const std::string& staticsPath,
                                  std::int64_t blocksAcross, std::int64_t blocksPerColumn,
                                  std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, bool wholeFile) {
  TerrainStatics t;
  t.staidxPath_ = staidxPath;
  t.staticsPath_ = staticsPath;
  t.blocksPerColumn_ = blocksPerColumn;
  t.wholeFile_ = wholeFile;
  // The index is always held in memory, since Follow rewrites entries in it and writes it out
  // whole.
  t.index_ = LoadWholeFile(staidxPath);
  if (wholeFile) {
    t.statics_ = LoadWholeFile(staticsPath);
    t.staticsSize_ = t.statics_.size();
  } else {
    // Opened for reading and writing so that Follow can read blocks and append at the end;
    // staticsSize_ is the file's size at opening.
    t.file_ = DirectFile::Open(staticsPath, OpenMode::ReadWrite, "Read statics");
    t.staticsSize_ = t.file_->Size();
  }
  const auto blocks = static_cast<std::uint64_t>(blocksAcross * blocksPerColumn);
  // The check is against the whole map's block count, so every EntryAt computed later for a block
  // of the map lies inside index_.
  if (t.index_.size() < blocks * EntryBytes) {
    throw InputRefused("The static index " + Quoted(staidxPath) + " has " +
                       std::to_string(t.index_.size() / EntryBytes) +
                       " whole entries; the map has " + std::to_string(blocks) + " blocks.");
  }
  // A record appended past this could not be pointed at.
  if (t.staticsSize_ > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw InputRefused("The statics file " + Quoted(staticsPath) +
                       " is too large for its index to point at new records.");
  }
  std::uint64_t mostAppended = 0;  // every block of the rectangle appended anew
  // Cells x1..x2 fall in blocks x1 / 8 .. x2 / 8, so cells 5..17 take blocks 0, 1 and 2.
  for (std::int64_t bx = x1 / 8; bx <= x2 / 8; ++bx) {
    for (std::int64_t by = y1 / 8; by <= y2 / 8; ++by) {
      const std::byte* e = t.index_.data() + EntryAt(bx, by, blocksPerColumn);
      const std::int32_t lookup = ReadI32LE(e + StaticIndexEntryLayout::LookupOffset);
      const std::uint32_t length = ReadU32LE(e + StaticIndexEntryLayout::LengthOffset);
      // A negative Lookup or a Length of 0 marks a block with no records; nothing is checked or
      // reserved for it.
      if (lookup < 0 || length == 0) continue;
      // The sum assumes every such block is appended anew, the most Follow could add.
      mostAppended += length;
      if (length % RecordBytes != 0 ||
          static_cast<std::uint64_t>(lookup) + length > t.staticsSize_) {
        throw InputRefused("The static index " + Quoted(staidxPath) + " entry of block " +
                           std::to_string(bx) + ',' + std::to_string(by) +
                           " does not point at whole records in " + Quoted(staticsPath) + '.');
      }
    }
  }
  // Direct mode changes the map in place before it appends: a full disk must not stop it
  // between the two, so the room the statics could need is asked for before the map is touched.
  if (!wholeFile) {
    const std::uint64_t indexBytes = t.index_.size();
    // On one device the appended records and the rewritten index need the same room, so their sum
    // is asked for at once; otherwise each device is asked for its own part.
    if (KeyOf(staticsPath).device == KeyOf(staidxPath).device) {
      RequireFreeSpace(staticsPath, mostAppended + indexBytes);
    } else {
      RequireFreeSpace(staticsPath, mostAppended);
      RequireFreeSpace(staidxPath, indexBytes);
    }
  }
  return t;
}

std::uint64_t TerrainStatics::Follow(const CellChanges& changes, bool keep, CommandOutputs& outputs,
                                     ProgressWindows& windows) {
  // With keep nothing is read or written, and the index stays as loaded.
  if (keep) return 0;
  std::uint64_t moved = 0;
  // Collects every changed block's records in order; its size tells the offset the next changed
  // block will take past the statics' current end.
  std::vector<std::byte> appended;
  std::vector<std::byte> records;
  const std::int64_t x1 = changes.X(), y1 = changes.Y();
  const std::int64_t x2 = x1 + changes.Width() - 1, y2 = y1 + changes.Height() - 1;
  for (std::int64_t bx = x1 / 8; bx <= x2 / 8; ++bx) {
    for (std::int64_t by = y1 / 8; by <= y2 / 8; ++by) {
      std::byte* e = index_.data() + EntryAt(bx, by, blocksPerColumn_);
      const std::int32_t lookup = ReadI32LE(e + StaticIndexEntryLayout::LookupOffset);
      const std::uint32_t length = ReadU32LE(e + StaticIndexEntryLayout::LengthOffset);
      if (lookup < 0 || length == 0) continue;
      records.resize(length);
      if (wholeFile_) {
        std::copy_n(statics_.begin() + lookup, length, records.begin());
      } else {
        file_->ReadAt(static_cast<std::uint64_t>(lookup), records);
      }
      bool changed = false;
      for (std::size_t at = 0; at < length; at += RecordBytes) {
        std::byte* r = records.data() + at;
        const int cx = std::to_integer<int>(r[TStaticRecLayout::XOffset]);
        const int cy = std::to_integer<int>(r[TStaticRecLayout::YOffset]);
        // A record placed past its block's 8 x 8 cells stands on none of them.
        if (cx >= 8 || cy >= 8) continue;
        // cx and cy are offsets inside the block; the cell is block * 8 plus the offset, so block
        // (3, 1) with cx 2 and cy 5 is cell (26, 13).
        const int dz = changes.At(bx * 8 + cx, by * 8 + cy);
        if (dz == 0) continue;
        // Example: z 120 with dz +10 gives 130, clamped to 127. A record already at 127 that
        // should rise stays put, is not counted and does not mark its block changed.
        const int z = std::clamp(ReadI8(r + TStaticRecLayout::ZOffset) + dz, -128, 127);
        if (z == ReadI8(r + TStaticRecLayout::ZOffset)) continue;
        WriteI8(r + TStaticRecLayout::ZOffset, static_cast<std::int8_t>(z));
        ++moved;
        changed = true;
      }
      // A block whose records all stayed keeps its entry and its place in the statics.
      if (!changed) continue;
      // Example: statics of 7000 bytes with 21 bytes already appended put this block at offset
      // 7021.
      const std::uint64_t at = staticsSize_ + appended.size();
      // Lookup is a signed 32-bit value, so no appended block may end past its maximum.
      if (at + length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw InputRefused("The statics file " + Quoted(staticsPath_) +
                           " would grow too large for its index to point at new records.");
      }
      appended.insert(appended.end(), records.begin(), records.end());
      // Only Lookup changes; the copy has the same length, so Length stays valid. The old records
      // remain where they were, no longer pointed at.
      WriteI32LE(e + StaticIndexEntryLayout::LookupOffset, static_cast<std::int32_t>(at));
    }
  }
  // No moved record means no block was appended and no entry changed, so no output is added.
  if (moved == 0) return 0;

  // The output has the index's size; the lambda sends each piece WriteRepairedIndex writes to the
  // output at that offset.
  Output& index = outputs.Add(staidxPath_, "Save", OutputMode::InMemory, index_.size());
  WriteRepairedIndex(
      index_,
      [&](std::uint64_t offset, std::span<const std::byte> bytes) { index.WriteAt(offset, bytes); },
      windows);
  if (wholeFile_) {
    Output& statics =
        outputs.Add(staticsPath_, "Save", OutputMode::InMemory, staticsSize_ + appended.size());
    // The new statics are the old bytes followed by the appended blocks, each at the offset
    // written into its entry.
    std::copy(statics_.begin(), statics_.end(), statics.Memory().begin());
    std::copy(appended.begin(), appended.end(),
              statics.Memory().begin() + static_cast<std::ptrdiff_t>(staticsSize_));
  } else {
    // Direct mode appends to the statics file itself and syncs it here, while the index reaches
    // its file only through the output.
    file_->WriteAt(staticsSize_, appended);
    file_->Sync();
  }
  return moved;
}

}  // namespace quorvane
