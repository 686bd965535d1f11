#pragma once

// A whole static index file held in a fixed grid, and the three passes over index files that a
// statics copy makes: load, save and the repair for CentrED.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/geometry.hpp"
#include "core/largebuffer.hpp"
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

  StaticIndexTable();

  StaticIndexEntry& At(int column, int row) { return Entries()[Index(column, row)]; }
  const StaticIndexEntry& At(int column, int row) const {
    return const_cast<StaticIndexTable*>(this)->Entries()[Index(column, row)];
  }

 private:
  static std::size_t Index(int column, int row);
  StaticIndexEntry* Entries() {
    return static_cast<StaticIndexEntry*>(static_cast<void*>(memory_.Data()));
  }
  // Zero-filled by the system; the parts a smaller map never loads are never touched.
  LargeBuffer memory_;
};

// How much of an index file is read or written, and the digit its progress texts show.
struct IndexGeometry {
  int columns = 0;
  int rows = 0;
  std::string digit;  // empty for a map of a custom size
  bool operator==(const IndexGeometry&) const = default;
};

enum class IndexRole { Source, Destination };

// The 12-byte file form of an entry.
StaticIndexEntry ReadIndexEntry(const std::byte* p);
void WriteIndexEntry(std::byte* p, const StaticIndexEntry& entry);

// The geometry of a known SizeText; for any other (a map shown as "???") the rows are the custom
// blocks per column and the columns as many whole columns as the index file holds, at most the
// table's. Throws InputRefused when the custom blocks per column do not fit the table.
IndexGeometry ChooseIndexGeometry(IndexRole role, std::string_view sizeText,
                                  std::int32_t blocksPerColumn, std::uint64_t indexFileBytes);

// A static index file as a copy holds it from its check to its save.
struct StaticIndexFile {
  IndexGeometry geometry;
  // The file's entries of the geometry, in file order; for a destination also whatever the
  // file holds past them, which its save keeps.
  LargeBuffer bytes;

  StaticIndexEntry At(int column, int row) const;
  std::span<const std::byte> PastGeometry() const;
};

// Opens the file (the source read-only, the destination for reading and writing, so that a
// file that cannot be written is refused before anything is copied), finds its geometry and
// reads it. Throws FileOpenError ("Read source static" / "Read destination static"),
// InputRefused, and IoError when the file is shorter than the geometry needs.
StaticIndexFile ReadStaticIndexFile(IndexRole role, const std::string& path,
                                    std::string_view sizeText, std::int32_t blocksPerColumn);

// Fills the table with the file's entries, column by column, in a progress window of its own
// that shows the load.
void FillStaticIndexTable(IndexRole role, const StaticIndexFile& file, StaticIndexTable& table,
                          ProgressWindows& progress);

// Reads the first columns x rows entries of the file into the table, column by column: what
// the file holds beyond them is not read into it. Returns the geometry it used. Throws as
// ReadStaticIndexFile.
IndexGeometry LoadStaticIndexTable(IndexRole role, const std::string& path,
                                   std::string_view sizeText, std::int32_t blocksPerColumn,
                                   StaticIndexTable& table, ProgressWindows& progress);

// Opens the file as the load would and finds its geometry, without reading the entries; an
// IoError when the file is shorter than the geometry needs.
IndexGeometry ProbeStaticIndexFile(IndexRole role, const std::string& path,
                                   std::string_view sizeText, std::int32_t blocksPerColumn);

// Writes the geometry's columns x rows entries as the new file, followed by pastGeometry,
// through a temporary file that replaces the old one only when complete. Throws FileOpenError
// ("Write destination static") or IoError.
void SaveStaticIndexTable(const std::string& path, const IndexGeometry& geometry,
                          const StaticIndexTable& table, ProgressWindows& progress,
                          std::span<const std::byte> pastGeometry = {});

// Gives every whole entry of the file whose Length is 0 the Lookup -1, the form CentrED expects
// of a block without statics. The file keeps its length and any partial entry at its end.
// Throws IoError.
void RepairStaticIndexFile(const std::string& path, ProgressWindows& progress);

}  // namespace quorvane
