/*
 * Tests the static index layer: choosing an index geometry from a size text or, for custom maps,
 * from the file length and blocks per column; loading an index into a StaticIndexTable column by
 * column with progress; writing a table back; and the repair that gives Length-0 entries Lookup
 * -1. Load keeps the copy's order, with the open and the length check before any entry is read.
 * Gathered turns the offset-and-piece calls a writer makes on its sink into one byte vector. Saved
 * and Repaired outputs can then be compared directly with bytes built by NumberedIndex, where each
 * entry's fields encode its own position.
 */
#include "copy/staticindex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"

namespace quorvane::test {
namespace {

// The cases below count 12 bytes per entry: 288 * 200 * 12 bytes make exactly 288 columns of 200.
constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;

// Entry number i of a test index: every field tells where it came from.
StaticIndexEntry Numbered(std::size_t i) {
  // Lookup i, Length 7 * i (a whole number of 7-byte records, 0 for entry 0) and an Extra with
  // high bits set, so a field read from the wrong entry or the wrong offset fails the comparison.
  return {static_cast<std::int32_t>(i), static_cast<std::uint32_t>(i * 7),
          0xA0000000u + static_cast<std::uint32_t>(i)};
}

std::vector<std::byte> NumberedIndex(std::size_t entries) {
  // Entries lie back to back; the loads expect column c, row r at entry c * rows + r.
  std::vector<std::byte> bytes(entries * EntrySize);
  for (std::size_t i = 0; i < entries; ++i) WriteIndexEntry(&bytes[i * EntrySize], Numbered(i));
  return bytes;
}

// The load as the statics copy makes it: the file opened and its length checked, then its
// entries read; returns the geometry it used.
IndexGeometry Load(IndexRole role, const std::string& path, std::string_view sizeText,
                   std::int32_t blocksPerColumn, StaticIndexTable& table,
                   ProgressWindows& progress) {
  // The geometry is chosen and the file length checked here, before LoadStaticIndexTable touches
  // the table or opens a progress window.
  const OpenStaticIndex index = OpenStaticIndexFile(role, path, sizeText, blocksPerColumn);
  LoadStaticIndexTable(role, index, table, progress);
  return index.geometry;
}

// Everything a write gives its sink, each piece at its offset.
std::vector<std::byte> Gathered(const std::function<void(const IndexBytesSink&)>& write) {
  std::vector<std::byte> bytes;
  // Pieces may come at any offset and in any order; the vector grows to cover each one,
  // zero-filling any gap, and a later piece overwrites an earlier one where they overlap.
  write([&bytes](std::uint64_t offset, std::span<const std::byte> piece) {
    const auto at = static_cast<std::size_t>(offset);
    if (bytes.size() < at + piece.size()) bytes.resize(at + piece.size());
    std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  });
  return bytes;
}

// past holds bytes that follow the geometry's entries in the written output, as the save test
// checks.
std::vector<std::byte> Saved(const IndexGeometry& geometry, const StaticIndexTable& table,
                             ProgressWindows& progress, std::span<const std::byte> past = {}) {
  return Gathered([&](const IndexBytesSink& sink) {
    WriteStaticIndexTable(sink, geometry, table, progress, past);
  });
}

// Taken by value so the caller's bytes stay as they were for comparison.
std::vector<std::byte> Repaired(std::vector<std::byte> index, ProgressWindows& progress) {
  return Gathered([&](const IndexBytesSink& sink) { WriteRepairedIndex(index, sink, progress); });
}

std::vector<std::string> ColumnPercents(int columns) {
  std::vector<std::string> out;
  for (int c = 0; c < columns; ++c) {
    // Integer percent of column c over columns - 1 steps: for 5 columns 0, 25, 50, 75, 100; a
    // single column shows only 100.
    out.push_back(std::to_string(columns == 1 ? 100 : c * 100 / (columns - 1)));
  }
  return out;
}

// Known sizes give columns and rows as cells / 8 plus a file digit, whatever blocks per column
// say. Any other text, an upper-case X included, is custom: rows are blocks per column and columns
// are the file's whole columns, capped at 896 (1000 one-entry columns give 896). A custom height
// above 512, of 0 or below 0 is refused.
TEST(IndexGeometry, ChosenBySizeTextOrFromTheFileForCustomMaps) {
  struct Case {
    std::string sizeText;
    std::int32_t blocksPerColumn;
    std::uint64_t fileBytes;
    std::optional<IndexGeometry> expected;  // nullopt: refused
  };
  const Case cases[] = {
      {"7168x4096", 0, 0, IndexGeometry{896, 512, "0"}},
      {"6144x4096", 512, 0, IndexGeometry{768, 512, "0"}},
      {"2304x1600", 7, 0, IndexGeometry{288, 200, "2"}},
      {"2560x2048", 256, 0, IndexGeometry{320, 256, "3"}},
      {"1448x1448", 181, 0, IndexGeometry{181, 181, "4"}},
      // A custom map: rows from its blocks per column, as many whole columns as the file holds.
      {"???", 200, 288 * 200 * 12, IndexGeometry{288, 200, ""}},
      {"???", 200, 288 * 200 * 12 + 11, IndexGeometry{288, 200, ""}},
      {"???", 200, 288 * 200 * 12 - 1, IndexGeometry{287, 200, ""}},
      {"???", 3, 5, IndexGeometry{0, 3, ""}},
      {"???", 1, 1000 * 12, IndexGeometry{896, 1, ""}},
      {"???", 512, 896 * 512 * 12 * 2, IndexGeometry{896, 512, ""}},
      {"7168X4096", 512, 896 * 512 * 12, IndexGeometry{896, 512, ""}},
      {"???", 513, 896 * 513 * 12, std::nullopt},
      {"???", 0, 1000, std::nullopt},
      {"???", -3, 1000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeText + " " + std::to_string(c.blocksPerColumn));
    // Accepted cases run as Source and refusals as Destination, so both roles take part.
    if (c.expected) {
      EXPECT_EQ(ChooseIndexGeometry(IndexRole::Source, c.sizeText, c.blocksPerColumn, c.fileBytes),
                *c.expected);
    } else {
      EXPECT_THROW(
          ChooseIndexGeometry(IndexRole::Destination, c.sizeText, c.blocksPerColumn, c.fileBytes),
          InputRefused);
    }
  }
}

TEST(StaticIndexLoad, FillsOnlyItsGeometryAndReportsEachColumn) {
  TempDir dir;
  const auto path = dir.File("staidx4.mul");
  WriteBytes(path, NumberedIndex(181 * 181));

  for (const IndexRole role : {IndexRole::Source, IndexRole::Destination}) {
    StaticIndexTable table;
    RecordingProgress progress;
    // The file is 181 x 181 entries but the table holds 896 x 512; only the geometry's cells may
    // change.
    const IndexGeometry g = Load(role, path, "1448x1448", 181, table, progress);
    EXPECT_EQ(g, (IndexGeometry{181, 181, "4"}));

    for (int c = 0; c < 181; ++c) {
      for (int r = 0; r < 181; ++r) {
        ASSERT_EQ(table.At(c, r), Numbered(static_cast<std::size_t>(c * 181 + r))) << c << "," << r;
      }
    }
    // Cells past the geometry, up to the table's last cell (895, 511), keep the default entry.
    for (auto [c, r] : {std::pair{181, 0}, {0, 181}, {180, 511}, {895, 511}, {500, 3}}) {
      EXPECT_EQ(table.At(c, r), StaticIndexEntry{}) << c << "," << r;
    }

    // One window, closed again; one percent and one message per column, and the file name shown
    // capitalised with the geometry's digit.
    EXPECT_EQ(progress.WindowsOpened(), 1);
    EXPECT_EQ(progress.OpenWindows(), 0);
    EXPECT_EQ(progress.Of("info"),
              std::vector<std::string>{role == IndexRole::Source
                                           ? "Reading source file: Staidx4.mul"
                                           : "Reading destination file: Staidx4.mul"});
    EXPECT_EQ(progress.Of("percent"), ColumnPercents(181));
    EXPECT_EQ(progress.Of("messages").size(), 181u);
  }
}

TEST(StaticIndexLoad, TheDigitFollowsTheSizeNotTheFileName) {
  TempDir dir;
  const auto path = dir.File("staidx1.mul");
  // A file of the exact length for 768 x 512 entries; its name says 1, while the size text gives
  // digit 0.
  MakeSparseFile(path, 896 * 512 * EntrySize);
  StaticIndexTable table;
  RecordingProgress progress;
  Load(IndexRole::Source, path, "6144x4096", 512, table, progress);
  EXPECT_EQ(progress.Of("info"), std::vector<std::string>{"Reading source file: Staidx0.mul"});
  EXPECT_EQ(progress.Of("percent"), ColumnPercents(768));
}

TEST(StaticIndexLoad, ExactLengthLoadsOneEntryShortFailsLongerIsReadOnlyToItsGeometry) {
  TempDir dir;
  const auto path = dir.File("staidx2.mul");
  auto bytes = NumberedIndex(288 * 200);
  WriteBytes(path, bytes);
  {
    // Exactly 288 * 200 entries load, the last landing at column 287, row 199.
    StaticIndexTable table;
    SilentProgress silent;
    EXPECT_NO_THROW(Load(IndexRole::Source, path, "2304x1600", 200, table, silent));
    EXPECT_EQ(table.At(287, 199), Numbered(288 * 200 - 1));
  }
  {
    // 100 extra bytes of 0x5A are not loaded, and column 288 stays default.
    auto longer = bytes;
    longer.resize(longer.size() + 100, std::byte{0x5A});
    WriteBytes(path, longer);
    StaticIndexTable table;
    SilentProgress silent;
    Load(IndexRole::Source, path, "2304x1600", 200, table, silent);
    EXPECT_EQ(table.At(287, 199), Numbered(288 * 200 - 1));
    EXPECT_EQ(table.At(288, 0), StaticIndexEntry{});
  }
  {
    // One entry short throws IoError from the open itself, for either role, and leaves no progress
    // window open.
    bytes.resize(bytes.size() - EntrySize);
    WriteBytes(path, bytes);
    StaticIndexTable table;
    RecordingProgress progress;
    EXPECT_THROW(Load(IndexRole::Destination, path, "2304x1600", 200, table, progress), IoError);
    EXPECT_EQ(progress.OpenWindows(), 0);
    EXPECT_THROW(OpenStaticIndexFile(IndexRole::Source, path, "2304x1600", 200), IoError);
  }
}

TEST(StaticIndexLoad, FileErrorsNameTheRole) {
  TempDir dir;
  StaticIndexTable table;
  SilentProgress silent;
  // The FileOpenError names the role's operation and the missing path.
  for (auto [role, operation] : {std::pair{IndexRole::Source, "Read source static"},
                                 {IndexRole::Destination, "Read destination static"}}) {
    try {
      Load(role, dir.File("missing.mul"), "1448x1448", 181, table, silent);
      ADD_FAILURE() << "a missing file loaded";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(e.Operation(), operation);
      EXPECT_EQ(e.Path(), dir.File("missing.mul"));
    }
  }
}

TEST(StaticIndexLoad, SourceIsOpenedReadOnlyDestinationForWriting) {
  TempDir dir;
  const auto path = dir.File("staidx4.mul");
  WriteBytes(path, NumberedIndex(181 * 181));
  ReadOnlyFile readOnly(path);
  // Where a file cannot be made read-only, this test has nothing to check.
  if (!readOnly.Ok()) GTEST_SKIP() << "cannot make a file read-only here";
  StaticIndexTable table;
  SilentProgress silent;
  EXPECT_NO_THROW(Load(IndexRole::Source, path, "1448x1448", 181, table, silent));
  EXPECT_EQ(table.At(3, 4), Numbered(3 * 181 + 4));
  try {
    // The same write-protected file must fail as a destination, which is opened for writing.
    Load(IndexRole::Destination, path, "1448x1448", 181, table, silent);
    ADD_FAILURE() << "a write-protected destination index was accepted";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.Operation(), "Read destination static");
  }
}

TEST(StaticIndexLoad, CustomMapsTakeTheirColumnsFromTheFileWithinTheTable) {
  TempDir dir;
  const auto path = dir.File("custom.mul");
  auto bytes = NumberedIndex(10 * 3);
  bytes.resize(bytes.size() + 5);  // part of an entry: not a column
  WriteBytes(path, bytes);
  StaticIndexTable table;
  RecordingProgress progress;
  // 30 entries of 3 rows plus 5 stray bytes give 10 columns; custom maps show the file name
  // without a digit.
  const IndexGeometry g = Load(IndexRole::Source, path, "???", 3, table, progress);
  EXPECT_EQ(g, (IndexGeometry{10, 3, ""}));
  EXPECT_EQ(table.At(9, 2), Numbered(29));
  EXPECT_EQ(table.At(9, 3), StaticIndexEntry{});
  EXPECT_EQ(table.At(10, 0), StaticIndexEntry{});
  EXPECT_EQ(progress.Of("info"), std::vector<std::string>{"Reading source file: Staidx.mul"});
  EXPECT_EQ(progress.Of("percent"), ColumnPercents(10));

  // One row per column and more columns than the table has: only the table's columns are read,
  // and the save writes no more than it.
  WriteBytes(path, NumberedIndex(1000));
  StaticIndexTable wide;
  // 1000 one-row entries: 896 columns are read, entry 895 is the last, and the save writes 896
  // entries, not 1000.
  const IndexGeometry one = Load(IndexRole::Destination, path, "???", 1, wide, progress);
  EXPECT_EQ(one, (IndexGeometry{896, 1, ""}));
  EXPECT_EQ(wide.At(895, 0), Numbered(895));
  EXPECT_EQ(wide.At(0, 1), StaticIndexEntry{});
  EXPECT_EQ(Saved(one, wide, progress), NumberedIndex(896));

  // A file too short for one column gives no columns; a single column shows 100 at once.
  WriteBytes(path, NumberedIndex(2));
  RecordingProgress few;
  // Two entries cannot make one column of 3, so there are no columns and no percent; the table
  // keeps whatever earlier loads left.
  EXPECT_EQ(Load(IndexRole::Source, path, "???", 3, table, few).columns, 0);
  EXPECT_TRUE(few.Of("percent").empty());
  WriteBytes(path, NumberedIndex(3));
  RecordingProgress single;
  EXPECT_EQ(Load(IndexRole::Source, path, "???", 3, table, single).columns, 1);
  EXPECT_EQ(single.Of("percent"), std::vector<std::string>{"100"});
}

TEST(StaticIndexLoad, CustomHeightBeyondTheTableIsRefusedBeforeTheFileIsOpened) {
  TempDir dir;
  StaticIndexTable table;
  RecordingProgress progress;
  // The file does not even exist: the refusal comes first.
  EXPECT_THROW(Load(IndexRole::Source, dir.File("none.mul"), "???", 513, table, progress),
               InputRefused);
  // No progress window was opened, so the refusal came before any load.
  EXPECT_EQ(progress.WindowsOpened(), 0);
}

TEST(StaticIndexSave, WritesExactlyTheGeometryThenWhatTheFileHeldPastIt) {
  // Every table cell holds a distinct entry, c * 1000 + r, so writing a cell from outside 288 x
  // 200 or at the wrong position shows.
  StaticIndexTable table;
  for (int c = 0; c < 896; ++c) {
    for (int r = 0; r < 512; ++r) {
      table.At(c, r) = Numbered(static_cast<std::size_t>(c) * 1000 + static_cast<std::size_t>(r));
    }
  }
  // Expected bytes take only the geometry's cells, column by column, at entry c * 200 + r.
  std::vector<std::byte> expected(288 * 200 * EntrySize);
  for (int c = 0; c < 288; ++c) {
    for (int r = 0; r < 200; ++r) {
      WriteIndexEntry(&expected[static_cast<std::size_t>(c * 200 + r) * EntrySize], table.At(c, r));
    }
  }
  const std::vector<std::byte> past = {std::byte{9}, std::byte{8}, std::byte{7}};
  for (const bool withPast : {false, true}) {
    SCOPED_TRACE(withPast ? "with bytes past the geometry" : "without");
    RecordingProgress progress;
    std::vector<std::byte> wanted = expected;
    if (withPast) wanted.insert(wanted.end(), past.begin(), past.end());
    // With past, the output is the 288 * 200 entries followed by 9, 8, 7; without it, the output
    // ends at the entries.
    EXPECT_EQ(Saved(IndexGeometry{288, 200, "2"}, table, progress,
                    withPast ? std::span<const std::byte>(past) : std::span<const std::byte>()),
              wanted);
    // A save always reports as the destination file, with the geometry's digit.
    EXPECT_EQ(progress.Of("info"),
              std::vector<std::string>{"Writing destination file: Staidx2.mul"});
    EXPECT_EQ(progress.Of("percent"), ColumnPercents(288));
    EXPECT_EQ(progress.Of("messages").size(), 288u);
    EXPECT_EQ(progress.OpenWindows(), 0);
  }
}

TEST(StaticIndexRepair, GivesEmptyEntriesNoStaticsAndLeavesEverythingElse) {
  struct Case {
    StaticIndexEntry before;
    std::int32_t lookupAfter;
  };
  // Only Length decides: Length 0 gets Lookup -1 whatever Lookup and Extra held; any other Length,
  // even 15 or 0xFFFFFFFF, keeps its Lookup.
  const Case cases[] = {
      {{1234, 0, 77}, -1},                   // emptied by a copy
      {{-1, 0, 0xFFFFFFFFu}, -1},            // already the CentrED form
      {{0, 0, 0}, -1},                       // never filled
      {{56, 14, 5}, 56},                     // has statics
      {{-1, 0xFFFFFFFFu, 0xFFFFFFFFu}, -1},  // new empty map form: Length is not 0
      {{99, 15, 0}, 99},                     // broken, but not the repair's business
  };
  std::vector<std::byte> bytes(std::size(cases) * EntrySize);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteIndexEntry(&bytes[i * EntrySize], cases[i].before);
  }
  // Five bytes, less than one entry, after the last whole entry: they must come through unchanged.
  const std::byte tail[] = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{0}, std::byte{0}};
  bytes.insert(bytes.end(), std::begin(tail), std::end(tail));

  RecordingProgress progress;
  const auto after = Repaired(bytes, progress);
  ASSERT_EQ(after.size(), bytes.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    StaticIndexEntry expected = cases[i].before;
    expected.lookup = cases[i].lookupAfter;
    EXPECT_EQ(ReadIndexEntry(&after[i * EntrySize]), expected) << i;
  }
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), after.end() - 5));
  // Six entries give one percent each, i * 100 / 6: 0, 16, 33, 50, 66, 83; no 100 follows the last
  // entry.
  EXPECT_EQ(progress.Calls(), (std::vector<std::string>{
                                  "open 0", "info 0 Repairing staidx file for CentrED", "second 0",
                                  "messages 0", "percent 0 0", "percent 0 16", "percent 0 33",
                                  "percent 0 50", "percent 0 66", "percent 0 83", "close 0"}));
}

TEST(StaticIndexRepair, EveryStepOfTheBarOverAnIndexOfManyPieces) {
  // More entries than one piece of the write holds, and a part entry after them.
  constexpr std::size_t Entries = 200'000;
  // 200,000 zero entries plus a 5-byte tail ending in 0x44.
  std::vector<std::byte> index(Entries * EntrySize + 5);
  index.back() = std::byte{0x44};
  RecordingProgress progress;
  const auto after = Repaired(index, progress);
  const auto percents = progress.Of("percent");
  // i * 100 / n over 200,000 entries passes every value from 0 to 99, and exactly 100 percents are
  // recorded, one per step.
  ASSERT_EQ(percents.size(), 100u);
  EXPECT_EQ(percents.front(), "0");
  EXPECT_EQ(percents.back(), "99");  // (n - 1) * 100 div n
  ASSERT_EQ(after.size(), index.size());
  // Zero entries have Length 0, so every one becomes Lookup -1 with Length and Extra still 0.
  for (std::size_t i = 0; i < Entries; ++i) {
    ASSERT_EQ(ReadIndexEntry(&after[i * EntrySize]), (StaticIndexEntry{-1, 0, 0})) << i;
  }
  EXPECT_TRUE(std::equal(index.end() - 5, index.end(), after.end() - 5));

  RecordingProgress empty;
  // An empty index writes nothing and shows no percent.
  EXPECT_TRUE(Repaired({}, empty).empty());
  EXPECT_TRUE(empty.Of("percent").empty());
}

}  // namespace
}  // namespace quorvane::test
