#pragma once

// A whole static index file held in a fixed grid, and the passes over index files that a statics
// copy makes: the load, and the save with the repair for CentrED.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/progress.hpp"

namespace quorvane {

struct StaticIndexEntry {
  std::int32_t lookup = 0;   // byte offset in the statics file, -1 for a block without statics
  std::uint32_t length = 0;  // byte length of the block's statics
  std::uint32_t extra = 0;   // never interpreted, kept as loaded
  bool operator==(const StaticIndexEntry&) const = default;
};

// Room for the index of the largest facet whatever the map's size, so that a block's entry is
// found by arithmetic alone: entry [c][r] lies at c * Rows + r. Entries that are never loaded
// stay zero.
class StaticIndexTable {
 public:
  static constexpr int Columns = LargestGeometry.blocksAcross;
  static constexpr int Rows = LargestGeometry.blocksPerColumn;
  static constexpr std::size_t FullBytes = static_cast<std::size_t>(Columns) *
                                           static_cast<std::size_t>(Rows) *
                                           StaticIndexEntryLayout::Size;

  StaticIndexTable();
  // A table standing in memory the caller keeps for as long as the table is used, FullBytes
  // long: the entries are what its bytes hold.
  explicit StaticIndexTable(std::span<std::byte> memory);

  StaticIndexEntry& At(int column, int row) { return entries_[Index(column, row)]; }
  const StaticIndexEntry& At(int column, int row) const { return entries_[Index(column, row)]; }

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(Rows) +
           static_cast<std::size_t>(row);
  }
  // Zero-filled by the system; the parts a smaller map never loads are never touched. Empty for
  // a table standing in the caller's memory.
  LargeBuffer memory_;
  // The entries that live in memory_, or in the caller's.
  StaticIndexEntry* entries_;
};

// How much of an index file is read or written, and the digit its progress texts show.
struct IndexGeometry {
  int columns = 0;
  int rows = 0;
  std::string digit;  // empty for a map of a custom size
  bool operator==(const IndexGeometry&) const = default;
};

// The table's memory as the index file of `geometry` lays out its entries, where the two are
// alike (a little-endian machine, and columns as tall as the table's): the file's entries are
// read into it and written from it without a copy. Empty where they are not alike.
std::span<std::byte> FileFormOf(StaticIndexTable& table, const IndexGeometry& geometry);
std::span<const std::byte> FileFormOf(const StaticIndexTable& table, const IndexGeometry& geometry);

enum class IndexRole { Source, Destination };

// The 12-byte file form of an entry.
inline StaticIndexEntry ReadIndexEntry(const std::byte* p) {
  return {ReadI32LE(p + StaticIndexEntryLayout::LookupOffset),
          ReadU32LE(p + StaticIndexEntryLayout::LengthOffset),
          ReadU32LE(p + StaticIndexEntryLayout::ExtraOffset)};
}
void WriteIndexEntry(std::byte* p, const StaticIndexEntry& entry);

// The geometry of a known SizeText; for any other (a map shown as "???") the rows are the custom
// blocks per column and the columns as many whole columns as the index file holds, at most the
// table's. Throws InputRefused when the custom blocks per column do not fit the table.
IndexGeometry ChooseIndexGeometry(IndexRole role, std::string_view sizeText,
                                  std::int32_t blocksPerColumn, std::uint64_t indexFileBytes);

// A static index file opened as its load opens it (the source read-only, the destination for
// reading and writing, so that a file that cannot be written is refused before anything is
// copied), its geometry found and its length checked against it.
struct OpenStaticIndex {
  DirectFile file;
  IndexGeometry geometry;
  std::uint64_t size = 0;
};

// Throws FileOpenError ("Read source static" / "Read destination static"), InputRefused for a
// custom height the table cannot hold (before the file is opened), and IoError when the file
// is shorter than the geometry needs.
OpenStaticIndex OpenStaticIndexFile(IndexRole role, const std::string& path,
                                    std::string_view sizeText, std::int32_t blocksPerColumn);

// Reads the first columns x rows entries of the open file into the table, column by column,
// in a progress window of its own: what the file holds beyond them is not read into it.
void LoadStaticIndexTable(IndexRole role, const OpenStaticIndex& index, StaticIndexTable& table,
                          ProgressWindows& progress);

// Whatever the open file holds past its geometry's entries.
std::vector<std::byte> ReadPastGeometry(const OpenStaticIndex& index);

// The entries of a source index's geometry read whole, so that a copy can check them before it
// writes anything and fill its table from them afterwards.
struct StaticIndexFile {
  IndexGeometry geometry;
  // In file order. Where a table can stand in them (see FileFormOf), they have a table's room,
  // zero past the file's entries.
  LargeBuffer bytes;

  StaticIndexEntry At(int column, int row) const {
    const std::size_t entry =
        static_cast<std::size_t>(column) * static_cast<std::size_t>(geometry.rows) +
        static_cast<std::size_t>(row);
    return ReadIndexEntry(bytes.Data() + entry * StaticIndexEntryLayout::Size);
  }
};

// Throws as OpenStaticIndexFile.
StaticIndexFile ReadStaticIndexFile(IndexRole role, const std::string& path,
                                    std::string_view sizeText, std::int32_t blocksPerColumn);

// The source's table, in the progress window a load shows: the entries read, standing as they
// are where they have the table's form, copied into a table of its own otherwise.
std::unique_ptr<StaticIndexTable> SourceTable(StaticIndexFile& file, ProgressWindows& progress);

// Where the bytes of an index being written go, each at its offset.
using IndexBytesSink = std::function<void(std::uint64_t offset, std::span<const std::byte> bytes)>;

// Gives the sink the geometry's columns x rows entries, then pastGeometry after them, in the
// progress window of the save.
void WriteStaticIndexTable(const IndexBytesSink& sink, const IndexGeometry& geometry,
                           const StaticIndexTable& table, ProgressWindows& progress,
                           std::span<const std::byte> pastGeometry = {});

// Gives the sink the whole index, piece by piece from its start, every whole entry whose Length
// is 0 given the Lookup -1 that CentrED expects of a block without statics, in the progress
// window of the repair; a part entry at the end goes as it is. The pieces are repaired in place.
void WriteRepairedIndex(std::span<std::byte> index, const IndexBytesSink& sink,
                        ProgressWindows& progress);

}  // namespace quorvane
