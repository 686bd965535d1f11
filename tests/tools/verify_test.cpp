/*
 * Checks VerifyFiles and the checks under it on MUL maps, static indexes and statics files written
 * to a temporary folder, and on UOP map containers. The Facet fixture builds a 3 x 4 block map
 * with a clean index and clean statics. Each case applies one fault, runs verification through
 * Verify::Run, and compares findings by code and block position in any order, along with their
 * severities and part of their text. Other tests cover the list limit and its summary line,
 * geometry taken from recognised map sizes, refusals, blocks named without a grid, container
 * damage, unpack failures and the command locks.
 */
#include "tools/verify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/indexedstatics.hpp"

namespace quorvane::test {
namespace {

// Offsets of a static record's x and y bytes, used to move single records outside their block.
constexpr std::size_t X = TStaticRecLayout::XOffset;
constexpr std::size_t Y = TStaticRecLayout::YOffset;

// A custom map 32 cells high (4 blocks per column) and 3 columns wide, whose index and statics
// verify clean: three blocks with records, and every harmless form of an empty entry.
struct Facet {
  // Blocks 1, 5 and 6 get 3, 2 and 4 seven-byte records, 63 bytes in all, and the case texts below
  // rely on that.
  Facet() {
    statics.Fill(1, 3, 1);
    statics.Fill(5, 2, 2);
    statics.Fill(6, 4, 3);
    statics.Set(2, 0, 0);   // no records, wherever Lookup points
    statics.Set(3, -7, 0);  // the same with a negative Lookup
    // The clean case shows that this value on block 6 gives no finding.
    statics.SetExtra(6, 0x12345678);
  }

  // Twelve zeroed blocks of 196 bytes, laid out as 3 columns of 4. A block's place is its index
  // divided by 4 and the remainder, so block 10 is at (2, 2).
  std::vector<std::byte> map = std::vector<std::byte>(12 * MapBlockLayout::Size);
  IndexedStatics statics{12};
};

// An empty block or position stands for a finding that has no block, or whose block lies outside
// the grid.
struct Expected {
  FindingCode code;
  std::optional<std::uint64_t> block = std::nullopt;
  std::optional<std::int64_t> bx = std::nullopt, by = std::nullopt;
};

using Key = std::tuple<int, std::uint64_t, std::int64_t, std::int64_t>;
Key KeyOf(FindingCode code, std::optional<std::uint64_t> block, std::optional<std::int64_t> bx,
          std::optional<std::int64_t> by) {
  // Absent values become ~0 and -1, so an absent field does not match block 0 or position 0.
  return {static_cast<int>(code), block.value_or(~0ull), bx.value_or(-1), by.value_or(-1)};
}

std::vector<Key> Sorted(std::vector<Key> keys) {
  // Sorting makes the comparison ignore the order in which findings come.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// A pattern map whose land tile ids all lie below 0x4000, so that a test of other faults finds
// only those.
std::vector<std::byte> PatternMapOfKnownLand(int blocksAcross, int blocksPerColumn,
                                             std::uint32_t salt) {
  std::vector<std::byte> map = PatternMap(blocksAcross, blocksPerColumn, salt);
  // The loop stops before any part block at the end.
  for (std::size_t block = 0; block + MapBlockLayout::Size <= map.size();
       block += MapBlockLayout::Size) {
    for (std::size_t cell = 0; cell < MapBlockLayout::CellsPerBlock; ++cell) {
      // Byte 1 of a cell is the high byte of its little-endian id. Masking it with 0x3F keeps each
      // id below 0x4000, so no land id findings mix into tests of other faults.
      map[block + MapBlockLayout::CellsOffset + cell * MapCellLayout::Size + 1] &= std::byte{0x3F};
    }
  }
  return map;
}

class Verify : public ::testing::Test {
 protected:
  VerifyReport Run(const Facet& facet, const std::string& height = "32",
                   std::size_t listLimit = 1000) {
    // Each run rewrites all three files from the facet, so every case starts clean.
    WriteBytes(mapPath, facet.map);
    facet.statics.Write(indexPath, staticsPath);
    VerifyRequest request{mapPath, indexPath, staticsPath, height, listLimit};
    SilentProgress progress;
    return VerifyFiles(request, progress);
  }

  TempDir dir;
  std::string mapPath = dir.File("custom.mul");
  std::string indexPath = dir.File("staidx.mul");
  std::string staticsPath = dir.File("statics.mul");
};

TEST_F(Verify, EachFaultGivesItsFinding) {
  struct Case {
    const char* name;
    std::function<void(Facet&)> fault;
    std::vector<Expected> findings;
    std::string text;  // part of the first finding's text
  };
  using C = FindingCode;
  // Each case names its fault, the findings it must give, and part of the first finding's text. A
  // 100-byte map has no whole column, so every index entry also lies past the geometry. In the
  // overflow case, INT32_MAX plus 4294967292 is 6442450939, which needs 64 bits; 4294967292 is 7 x
  // 613566756, so the end is the only fault.
  const std::vector<Case> cases = {
      {"nothing wrong", [](Facet&) {}, {}, ""},
      {"a map shorter than one column",
       [](Facet& f) { f.map.resize(100); },
       {{C::MapTooShort}, {C::IndexPastGeometry}},
       "The map holds 100 bytes, less than one column of 4 blocks (784 bytes)."},
      {"a map with bytes past its geometry",
       [](Facet& f) { f.map.resize(f.map.size() + 200); },
       {{C::MapPastGeometry}},
       "200 bytes past its geometry of 3 x 4 blocks: 1 whole block and 4 bytes of a part block."},
      {"an index shorter than the map",
       [](Facet& f) { f.statics.index.resize(10 * 12 + 5); },
       {{C::IndexTooShort, 10, 2, 2}},
       "holds 125 bytes; the map's 3 x 4 blocks need 144."},
      {"an index longer than the map, with a broken entry there",
       [](Facet& f) {
         // With 13 entries for 12 blocks, entry 12 lies past the geometry but is still checked, so
         // its bad Length is named by the index alone.
         f.statics.index.resize(13 * 12);
         f.statics.Set(12, 0, 3);
       },
       {{C::IndexPastGeometry}, {C::LengthNotMultiple, 12}},
       "12 bytes past the map's 3 x 4 blocks: 1 whole entry."},
      {"a negative Lookup other than -1",
       [](Facet& f) { f.statics.Set(9, -2, 7); },
       {{C::NegativeLookup, 9, 2, 1}},
       "Lookup -2 is negative but not -1, with Length 7."},
      {"a Length that is no multiple of 7",
       [](Facet& f) { f.statics.Set(9, 0, 13); },
       {{C::LengthNotMultiple, 9, 2, 1}},
       "Length 13 is not a multiple of 7"},
      {"records past the end of the statics",
       [](Facet& f) {
         // A Lookup of 63 - 7 = 56 with a Length of 14 ends at 70, past the 63 bytes of statics.
         f.statics.Set(9, static_cast<std::int32_t>(f.statics.statics.size()) - 7, 14);
       },
       {{C::RecordsPastEnd, 9, 2, 1}},
       "end at byte 70, past the end of the statics file at 63."},
      {"records past the end once Lookup and Length are added without wrapping",
       [](Facet& f) { f.statics.Set(9, std::numeric_limits<std::int32_t>::max(), 4294967292u); },
       {{C::RecordsPastEnd, 9, 2, 1}},
       "end at byte 6442450939"},
      {"two blocks sharing their records",
       [](Facet& f) { f.statics.Set(9, f.statics.Lookup(1), f.statics.Length(1)); },
       {{C::SharedRecords, 9, 2, 1}},
       "shares its records (Lookup 0, Length 21) with block 1 (0, 1)."},
      {"a block holding some records of another",
       [](Facet& f) { f.statics.Set(9, f.statics.Lookup(1) + 7, 7); },
       {{C::OverlappingRecords, 9, 2, 1}},
       "overlap those of block 1 (0, 1) (Lookup 0, Length 21)."},
      {"a block overlapping the records of two others",
       [](Facet& f) { f.statics.Set(9, f.statics.Lookup(5) - 7, 14); },
       {{C::OverlappingRecords, 5, 1, 1}, {C::OverlappingRecords, 9, 2, 1}},
       "overlap those of block 9 (2, 1)"},
      {"a block of more than 1024 records",
       [](Facet& f) { f.statics.Fill(9, 1025, 9); },
       {{C::LargeBlock, 9, 2, 1}},
       "It holds 1025 records; some clients cut a block at 1024."},
      {"a block of exactly 1024 records", [](Facet& f) { f.statics.Fill(9, 1024, 9); }, {}, ""},
      {"a record whose x is 8",
       [](Facet& f) {
         // Record 1 of block 5 gets x 8, one past the block's cells 0 to 7.
         f.statics.statics[static_cast<std::size_t>(f.statics.Lookup(5)) + 7 + X] = std::byte{8};
       },
       {{C::RecordOutsideBlock, 5, 1, 1}},
       "Its record 1 of 2 at (8, "},
      {"records whose y is past the block",
       [](Facet& f) {
         const auto at = static_cast<std::size_t>(f.statics.Lookup(6));
         // Record 0 gets y 200, and record 3, 21 bytes in, gets y 8. One finding counts both
         // records and names the first.
         f.statics.statics[at + Y] = std::byte{200};
         f.statics.statics[at + 21 + Y] = std::byte{8};
       },
       {{C::RecordOutsideBlock, 6, 1, 2}},
       "2 of its records lie outside the block, the first is record 0 of 4 at ("},
      {"a record outside its block in records two blocks share",
       [](Facet& f) {
         // Block 9 shares block 1's records, so the record moved out of the block is reported for
         // both blocks, next to the shared-records warning.
         f.statics.Set(9, f.statics.Lookup(1), f.statics.Length(1));
         f.statics.statics[static_cast<std::size_t>(f.statics.Lookup(1)) + 14 + X] = std::byte{8};
       },
       {{C::RecordOutsideBlock, 1, 0, 1},
        {C::SharedRecords, 9, 2, 1},
        {C::RecordOutsideBlock, 9, 2, 1}},
       "record 2 of 3 at (8, "},
      {"bytes after the last records",
       [](Facet& f) { f.statics.statics.resize(f.statics.statics.size() + 10); },
       {{C::UnreferencedBytes}},
       "10 of the 73 bytes of the statics file belong to no entry; compact reclaims them."},
      {"a gap between records",
       [](Facet& f) { f.statics.Set(1, f.statics.Lookup(1) + 7, 14); },
       {{C::UnreferencedBytes}},
       "7 of the 63 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facet facet;
    c.fault(facet);
    const VerifyReport report = Run(facet);
    const auto& findings = report.findings.Findings();

    std::vector<Key> expected, actual;
    for (const Expected& e : c.findings) expected.push_back(KeyOf(e.code, e.block, e.bx, e.by));
    for (const Finding& f : findings) actual.push_back(KeyOf(f.code, f.block, f.bx, f.by));
    EXPECT_EQ(Sorted(actual), Sorted(expected));
    // Each finding's severity must follow from its code alone.
    for (const Finding& f : findings) EXPECT_EQ(f.severity, SeverityOf(f.code));
    // Text is checked only on the first finding, and only when the case supplies text.
    if (!c.text.empty() && !findings.empty()) {
      EXPECT_NE(findings.front().text.find(c.text), std::string::npos) << findings.front().text;
    }
    // HasErrors must be true exactly when an expected code has Error severity, so the clean,
    // 1024-record and note-only cases need it false.
    const bool error = std::any_of(c.findings.begin(), c.findings.end(), [](const Expected& e) {
      return SeverityOf(e.code) == Severity::Error;
    });
    EXPECT_EQ(report.findings.HasErrors(), error);
  }
}

TEST_F(Verify, OnlyFaultsThatReadersGetWrongAreErrors) {
  using C = FindingCode;
  for (const C code : {C::MapTooShort, C::IndexTooShort, C::NegativeLookup, C::LengthNotMultiple,
                       C::RecordsPastEnd, C::RecordOutsideBlock}) {
    // Error codes are the ones whose files a reader would misread; the codes below are only
    // warnings or a note.
    EXPECT_EQ(SeverityOf(code), Severity::Error) << CodeName(code);
  }
  for (const C code : {C::MapPastGeometry, C::IndexPastGeometry, C::SharedRecords,
                       C::OverlappingRecords, C::LargeBlock}) {
    EXPECT_EQ(SeverityOf(code), Severity::Warning) << CodeName(code);
  }
  EXPECT_EQ(SeverityOf(C::UnreferencedBytes), Severity::Note);
}

TEST_F(Verify, ListsTheLowestBlocksOfEachKindInBlockOrderAndCountsTheRest) {
  Facet facet;
  // A Lookup of -5 is negative but not -1, giving five NegativeLookup errors on blocks 7 to 11.
  for (std::uint64_t block : {7u, 8u, 9u, 10u, 11u}) facet.statics.Set(block, -5, 7);
  // The block that comes first holds the records; the later one shares them.
  facet.statics.Set(4, facet.statics.Lookup(6), facet.statics.Length(6));
  // A list limit of 2 keeps the two lowest blocks of each code. The rest become one summary
  // finding with no block, listed after the blocks.
  const VerifyReport report = Run(facet, "32", 2);

  std::vector<std::pair<FindingCode, std::optional<std::uint64_t>>> listed;
  for (const Finding& f : report.findings.Findings()) listed.emplace_back(f.code, f.block);
  EXPECT_EQ(listed, (std::vector<std::pair<FindingCode, std::optional<std::uint64_t>>>{
                        {FindingCode::SharedRecords, 6},
                        {FindingCode::NegativeLookup, 7},
                        {FindingCode::NegativeLookup, 8},
                        {FindingCode::NegativeLookup, std::nullopt}}));
  EXPECT_EQ(report.findings.Findings().back().text,
            "3 more blocks with a negative Lookup other than -1 are not listed.");
  // The counts include unlisted blocks: five errors and one shared-records warning, with no extra
  // count for the summary line.
  EXPECT_EQ(report.findings.CountOf(Severity::Error), 5u);
  EXPECT_EQ(report.findings.CountOf(FindingCode::NegativeLookup), 5u);
  EXPECT_EQ(report.findings.CountOf(Severity::Warning), 1u);
}

TEST_F(Verify, KnownMapsTakeTheirGeometryFromRecognition) {
  // Tokuno's size: an index one entry short misses the very last block.
  const std::string tokuno = dir.File("map4.mul");
  // 6,421,156 bytes is 181 x 181 blocks of 196 bytes, so the map is recognised and the empty
  // height is not needed.
  MakeSparseFile(tokuno, 6'421'156);
  // The index is one 12-byte entry short, so only the last block, 32760 at (180, 180), lacks its
  // entry.
  MakeSparseFile(indexPath, 181 * 181 * 12 - 12);
  WriteBytes(staticsPath, {});
  SilentProgress progress;
  VerifyReport report = VerifyFiles({tokuno, indexPath, staticsPath, "", 1000}, progress);
  EXPECT_EQ(report.sizeText, "1448x1448");
  EXPECT_EQ(report.columns, 181);
  EXPECT_EQ(report.rows, 181);
  ASSERT_EQ(report.findings.Findings().size(), 1u);
  const Finding& short_ = report.findings.Findings().front();
  EXPECT_EQ(short_.code, FindingCode::IndexTooShort);
  EXPECT_EQ(BlockName(short_), "block 32760 (180, 180)");

  // The odd Felucca+Trammel file carries 513 blocks that no reader reaches; the height given is
  // not used for a map the program knows.
  const std::string odd = dir.File("map0.mul");
  // 768 x 512 blocks take 77,070,336 bytes, and the 100,548 bytes left over are exactly 513
  // blocks. With empty index and statics paths, only the map is checked.
  MakeSparseFile(odd, 77'170'884);
  report = VerifyFiles({odd, "", "", "16", 1000}, progress);
  EXPECT_EQ(report.sizeText, "6144x4096");
  EXPECT_EQ(report.rows, 512);
  EXPECT_FALSE(report.hasStatics);
  ASSERT_EQ(report.findings.Findings().size(), 1u);
  EXPECT_EQ(report.findings.Findings().front().text,
            "The map holds 100548 bytes past its geometry of 6144x4096 (768 x 512 blocks): 513 "
            "whole blocks. No reader of the map reaches them.");
}

TEST_F(Verify, RefusesAMapItCannotMeasure) {
  Facet facet;
  // The custom size cannot be measured without a height, and 7 does not measure it either; a
  // height that is not a number fails conversion instead.
  EXPECT_THROW(Run(facet, ""), InputRefused);
  EXPECT_THROW(Run(facet, "7"), InputRefused);
  EXPECT_THROW(Run(facet, "tall"), ConversionError);

  SilentProgress progress;
  try {
    // The index is the missing file, and the error names the operation that failed.
    VerifyFiles({mapPath, dir.File("missing.mul"), staticsPath, "32", 1000}, progress);
    ADD_FAILURE() << "a missing index was not reported";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.Operation(), "Read static index");
  }
}

TEST(CheckStatics, NamesBlocksByIndexAloneWithoutAGrid) {
  IndexedStatics files(3);
  files.Fill(0, 2, 1);
  // Block 2's Length of 8 is not a multiple of 7. With an empty grid the finding has no position,
  // so it is named by its index.
  files.Set(2, 0, 8);
  FindingList findings(10);
  CheckStatics(files.index, files.statics, BlockGrid{}, findings);
  findings.Finish();
  ASSERT_EQ(findings.Findings().size(), 1u);
  EXPECT_EQ(BlockName(findings.Findings().front()), "block 2");
}

// A map in a container is checked as the MUL image it holds; a damaged container or an entry
// whose checksum is wrong is a finding, and the statics are checked either way.
TEST_F(Verify, ContainersAreCheckedAsTheirMapAndForTheirFaults) {
  // Land ids are kept in range, so the container faults and the one statics fault are the only
  // findings.
  const std::vector<std::byte> mul = PatternMapOfKnownLand(181, 181, 4);  // Tokuno
  ContainerSpec layout;
  layout.capacity = 4;
  layout.entries = MapEntriesOf(4, mul);
  // An entry stored with zlib carries the checksum of its stored bytes, not of the map's.
  layout.entries[1] = MapEntryOf(4, 1, std::span(mul).subspan(MapEntryBytes, MapEntryBytes), true);
  const BuiltContainer built = BuildContainer(layout);
  // Byte offsets of an entry's checksum within its table row, and of the file count within the
  // container header.
  constexpr std::size_t AdlerInRow = 28;
  constexpr std::size_t FileCountInHeader = 24;

  struct Case {
    const char* name;
    std::function<void(std::vector<std::byte>&)> damage;
    std::vector<FindingCode> codes;
    const char* sizeText;
  };
  const Case cases[] = {
      {"clean", [](auto&) {}, {}, "1448x1448"},
      {"checksum of entry 3",
       [&](auto& bytes) { bytes[built.rowOffsets[3] + AdlerInRow] ^= std::byte{1}; },
       {FindingCode::ChecksumMismatch},
       "1448x1448"},
      // The compressed stream no longer unpacks either.
      {"data of entry 1",
       [&](auto& bytes) { bytes[built.dataOffsets[1] + 5] ^= std::byte{1}; },
       {FindingCode::ChecksumMismatch, FindingCode::EntryUnpackFailed},
       "1448x1448"},
      {"file count",
       [&](auto& bytes) { bytes[FileCountInHeader] = std::byte{2}; },
       {FindingCode::ContainerDamaged},
       "???"},
      {"no magic",
       [&](auto& bytes) { bytes[0] = std::byte{0}; },
       {FindingCode::ContainerDamaged},
       "???"},
  };
  const std::string uop = dir.File("map4LegacyMUL.uop");
  IndexedStatics statics(181 * 181);
  statics.Set(7, 0, 7 * 3 + 1);  // a length that is no multiple of 7, found in every case
  statics.Write(indexPath, staticsPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the built container.
    std::vector<std::byte> bytes = built.bytes;
    c.damage(bytes);
    WriteBytes(uop, bytes);
    SilentProgress progress;
    const VerifyReport report = VerifyFiles({uop, indexPath, staticsPath, "", 1000}, progress);
    EXPECT_EQ(report.sizeText, c.sizeText);
    std::vector<FindingCode> codes;
    for (const Finding& f : report.findings.Findings()) codes.push_back(f.code);
    std::vector<FindingCode> expected = c.codes;
    // The statics fault always comes after the container findings.
    expected.push_back(FindingCode::LengthNotMultiple);
    EXPECT_EQ(codes, expected);
    // The image's length, not the container's; nothing for a container that cannot be read.
    EXPECT_EQ(report.mapBytes, std::string(c.sizeText) == "???" ? 0u : mul.size());
    for (const Finding& f : report.findings.Findings()) {
      if (f.code == FindingCode::ChecksumMismatch) {
        // A checksum finding names the entry by its path inside the container.
        EXPECT_NE(f.text.find("build/map4legacymul/0000000"), std::string::npos) << f.text;
      }
      if (f.code == FindingCode::ContainerDamaged) {
        EXPECT_EQ(f.text.rfind("\"" + uop + "\"", 0), 0u) << f.text;
        EXPECT_EQ(f.severity, Severity::Error);
      }
    }
  }
}

// A compressed map entry that does not unpack to its length is an error of its own, named with
// the reason every reader of the map gives, and the rest of the map and its statics are still
// checked.
TEST_F(Verify, CompressedEntriesThatCannotBeUnpackedAreErrors) {
  const std::vector<std::byte> mul = PatternMapOfKnownLand(181, 181, 4);  // Tokuno
  // part(n, k) gives the MUL bytes of k entries starting at entry n, which is the data those map
  // entries hold.
  const auto part = [&](std::size_t entry, std::size_t entries = 1) {
    return std::span(mul).subspan(entry * MapEntryBytes, entries * MapEntryBytes);
  };
  struct Case {
    const char* name;
    std::function<void(FixtureEntry&)> damage;  // of entry 2, stored with zlib
    const char* reason;                         // empty for an entry that unpacks
  };
  const Case cases[] = {
      {"sound", [](FixtureEntry&) {}, ""},
      {"the zlib flag over bytes stored as they are",
       [&](FixtureEntry& e) { e.stored.assign(part(2).begin(), part(2).end()); }, "(data error)"},
      {"a stored size of 10", [](FixtureEntry& e) { e.stored.resize(10); }, "(data error)"},
      {"a cut stream", [](FixtureEntry& e) { e.stored.resize(e.stored.size() / 2); },
       "(data error)"},
      {"a stream that unpacks past the entry's length",
       [&](FixtureEntry& e) {
         // Two entries' data are compressed into entry 2 while its unpacked size says one entry,
         // so unpacking runs past the entry's length.
         e = MapEntryOf(4, 2, part(2, 2), true);
         e.unpackedSize = MapEntryBytes;
       },
       "(buffer error)"},
  };
  const std::string uop = dir.File("map4LegacyMUL.uop");
  IndexedStatics statics(181 * 181);
  statics.Set(7, 0, 7 * 3 + 1);  // a length that is no multiple of 7, found in every case
  statics.Write(indexPath, staticsPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerSpec layout;
    layout.entries = MapEntriesOf(4, mul);
    // Entry 2 is stored compressed before each damage, so the sound case shows that a good
    // compressed entry gives no finding.
    layout.entries[2] = MapEntryOf(4, 2, part(2), true);
    c.damage(layout.entries[2]);
    WriteBytes(uop, BuildContainer(layout).bytes);
    SilentProgress progress;
    const VerifyReport report = VerifyFiles({uop, indexPath, staticsPath, "", 1000}, progress);
    EXPECT_EQ(report.sizeText, "1448x1448");
    const auto& findings = report.findings.Findings();
    std::vector<FindingCode> codes;
    for (const Finding& f : findings) codes.push_back(f.code);
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(codes, std::vector<FindingCode>{FindingCode::LengthNotMultiple});
      continue;
    }
    ASSERT_EQ(codes, (std::vector<FindingCode>{FindingCode::EntryUnpackFailed,
                                               FindingCode::LengthNotMultiple}));
    EXPECT_EQ(findings[0].severity, Severity::Error);
    EXPECT_EQ(CodeName(findings[0].code), "entry-unpack-failed");
    // The reason in parentheses is the text zlib gives for a data error or a buffer error.
    EXPECT_EQ(findings[0].text, "\"" + uop +
                                    "\" is not a usable UOP map container: entry "
                                    "build/map4legacymul/00000002.dat cannot be unpacked with "
                                    "zlib " +
                                    c.reason + ".");
  }
}

// Verify reads while no command writes: a folder another command holds for writing is refused
// as every command refuses it, naming the file.
TEST_F(Verify, RefusesFilesAnotherCommandIsWriting) {
  Facet facet;
  WriteBytes(mapPath, facet.map);
  facet.statics.Write(indexPath, staticsPath);
  CommandLocks writer;
  // The write lock is taken on the statics path, yet the refusal message names the map path.
  writer.ForWriting(staticsPath);
  SilentProgress progress;
  try {
    VerifyFiles({mapPath, indexPath, staticsPath, "32", 1000}, progress);
    ADD_FAILURE() << "read while another command writes";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), InUseMessage(mapPath));
  }
  // Once the writer releases its lock, verify runs beside another command's read lock and finds no
  // errors.
  writer.Release();
  // Two readers run side by side.
  CommandLocks reader;
  reader.ForReading(staticsPath);
  EXPECT_FALSE(
      VerifyFiles({mapPath, indexPath, staticsPath, "32", 1000}, progress).findings.HasErrors());
}

}  // namespace
}  // namespace quorvane::test
