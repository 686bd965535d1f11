/*
 * Tests the statics copy in both modes, the test parameter setting wholeFile, against a reference
 * model. Expected replays the block-by-block algorithm on in-memory StaticsPair objects and then
 * the repair, so each test can compare the destination files byte for byte. The fixture writes a 6
 * x 4-block source and a 5 x 6-block destination whose entries carry distinct Extra values. Check
 * runs only PlanStaticsCopy under the locks a COPY takes, so refusals can be tested with nothing
 * written; RunCopy runs the whole command. Covered are region mapping, appended records, index
 * bytes past the geometry, full-height and shared files, altitude modes, refusals, file errors and
 * progress.
 */
#include "copy/staticscopy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>

#include "copy/copycommand.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/layout.hpp"
#include "core/outputs.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/recordingprogress.hpp"
#include "support/staticspair.hpp"

namespace quorvane::test {
namespace {

// A record is 7 bytes: 2 records make Length 14, and 3000 make 21,000.
constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;
constexpr std::size_t RecordSize = TStaticRecLayout::Size;

// The repair that ends every statics copy: each whole entry of the index whose Length is 0 gets
// Lookup -1, the form CentrED expects.
StaticsPair Repaired(StaticsPair pair) {
  // Only whole entries are visited; a part entry at the end is left as is.
  for (std::size_t at = 0; at + EntrySize <= pair.index.size(); at += EntrySize) {
    if (ReadIndexEntry(&pair.index[at]).length == 0) {
      // Only Lookup is written; Length and Extra keep their bytes.
      WriteI32LE(&pair.index[at + StaticIndexEntryLayout::LookupOffset], -1);
    }
  }
  return pair;
}

// What the block-by-block algorithm leaves in the destination: for each block of the region,
// column by column, the source block's records appended at the end of the destination statics
// and the destination entry pointed at them, its Extra kept; then the repair.
StaticsPair Expected(const StaticsPair& source, StaticsPair dest, const CopyRequest& r,
                     const std::function<void(std::vector<std::byte>&)>& change = {}) {
  // Cell coordinates are divided by 8 and both ends are inclusive, so any touched block is copied
  // whole: cells 3..12 give block columns 0 and 1. Columns are outside and rows inside, and this
  // append order sets every Lookup.
  for (int bx = r.x1 / 8; bx <= r.x2 / 8; ++bx) {
    for (int by = r.y1 / 8; by <= r.y2 / 8; ++by) {
      // A Length of 0 contributes nothing even with a Lookup, as source block (0, 3) has. A source
      // Lookup of -1 must come out empty as well, since the main test expects destination (3, 3)
      // emptied.
      auto records =
          source.Entry(bx, by).length == 0 ? std::vector<std::byte>{} : source.Records(bx, by);
      // The optional change alters a block's records before they are appended.
      if (change) change(records);
      // The block offset follows from the cell offsets: x1 3 and destX 16 move block column 0 to
      // column 2.
      const int dbx = bx - r.x1 / 8 + r.destX / 8;
      const int dby = by - r.y1 / 8 + r.destY / 8;
      StaticIndexEntry e = dest.Entry(dbx, dby);
      // Even an empty block points at the current end; the repair then turns it into -1.
      e.lookup = static_cast<std::int32_t>(dest.statics.size());
      e.length = static_cast<std::uint32_t>(records.size());
      dest.statics.insert(dest.statics.end(), records.begin(), records.end());
      dest.SetEntry(dbx, dby, e);
    }
  }
  return Repaired(std::move(dest));
}

// The statics stage's plan on its own, as a COPY makes it with its files locked: every check,
// and nothing written.
void Check(const CopyRequest& r) {
  // Destinations are locked for writing and sources for reading, as a COPY does.
  CommandLocks locks;
  locks.ForWriting(r.destStaidxPath);
  locks.ForWriting(r.destStaticsPath);
  locks.ForReading(r.sourceStaidxPath);
  locks.ForReading(r.sourceStaticsPath);
  CommandOutputs outputs(locks);
  // The outputs are never committed here, so the plan's checks can run without writing.
  PlanStaticsCopy(r, outputs);
}

// Source: a custom map of 6 x 4 blocks; destination: a custom map of 5 x 6 blocks whose
// entries all carry their own Extra and some of which already have statics.
class StaticsCopy : public ::testing::TestWithParam<bool> {
 protected:
  StaticsCopy() {
    source.Fill(0, 0, 5, 1);
    source.Fill(0, 1, 3, 2);
    source.Fill(0, 2, StaticBlock::UsualRecords, 3);  // exactly the usual room
    source.Fill(1, 1, 3000, 4);                       // more than the usual room
    source.Fill(1, 3, 2, 5);                          // Length 14
    source.Fill(4, 3, 1, 6);
    source.SetEntry(1, 2, {-1, 15, 9});  // no statics, whatever the Length says
    source.SetEntry(0, 3, {5, 0, 10});   // a Lookup, but no records
    source.SetEntry(2, 1, {0, 15, 0});   // broken, but outside the copied region
    // Each destination entry gets Lookup -1, Length 0 and its own Extra, 0xE0000000 + c * 16 + r,
    // so a copy that rewrote Extra would show.
    for (int c = 0; c < dest.columns; ++c) {
      for (int r = 0; r < dest.rows; ++r) {
        dest.SetEntry(c, r, {-1, 0, 0xE0000000u + static_cast<std::uint32_t>(c * 16 + r)});
      }
    }
    dest.Fill(2, 2, 4, 7);
    dest.Fill(3, 4, 6, 8);
    dest.Fill(0, 0, 1, 9);
  }

  // Both maps are custom, their heights are the pairs' rows, and wholeFile comes from the test
  // parameter.
  CopyRequest Request(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t destX, std::int32_t destY) const {
    CopyRequest r;
    r.sourceStaidxPath = sourceIndex;
    r.sourceStaticsPath = sourceStatics;
    r.destStaidxPath = destIndex;
    r.destStaticsPath = destStatics;
    r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2, r.destX = destX, r.destY = destY;
    r.copyStatics = true;
    r.wholeFile = GetParam();
    r.sourceSizeText = "???";
    r.sourceBlocksPerColumn = source.rows;
    r.destSizeText = "???";
    r.destBlocksPerColumn = dest.rows;
    return r;
  }

  void WriteFiles() const {
    source.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
  }
  StaticsPair Destination() const {
    return StaticsPair::Read(destIndex, destStatics, dest.columns, dest.rows);
  }
  // All four files still hold the bytes WriteFiles gave them.
  void ExpectUnchanged() const {
    EXPECT_EQ(ReadBytes(destIndex), dest.index);
    EXPECT_EQ(ReadBytes(destStatics), dest.statics);
    EXPECT_EQ(ReadBytes(sourceIndex), source.index);
    EXPECT_EQ(ReadBytes(sourceStatics), source.statics);
  }

  // Declared before the paths, which are built from it in declaration order.
  TempDir dir;
  std::string sourceIndex = dir.File("staidx-src.mul");
  std::string sourceStatics = dir.File("statics-src.mul");
  std::string destIndex = dir.File("staidx-dst.mul");
  std::string destStatics = dir.File("statics-dst.mul");
  StaticsPair source{6, 4};
  StaticsPair dest{5, 6};
};

TEST_P(StaticsCopy, CopiesWholeBlocksAppendingThemAtTheEnd) {
  WriteFiles();
  // Cells 3..12 x 8..31: block columns 0 and 1 whole, block rows 1 to 3.
  const CopyRequest r = Request(3, 8, 12, 31, 16, 16);
  SilentProgress silent;
  // Planning alone must refuse nothing here and write nothing.
  EXPECT_NO_THROW(Check(r));
  ExpectUnchanged();
  RunCopy(r, silent);

  const StaticsPair after = Destination();
  const StaticsPair expected = Expected(source, dest, r);
  EXPECT_EQ(after.index, expected.index);
  EXPECT_EQ(after.statics, expected.statics);

  // Spelled out for the blocks that matter.
  const auto oldEnd = static_cast<std::int32_t>(dest.statics.size());
  // The first appended block starts where the old destination statics ended, and the old bytes
  // stay in front.
  EXPECT_TRUE(std::equal(dest.statics.begin(), dest.statics.end(), after.statics.begin()));
  // Destination (2, 2) takes source (0, 1): 3 records, 21 bytes, with its own Extra kept.
  EXPECT_EQ(after.Entry(2, 2), (StaticIndexEntry{oldEnd, 21, dest.Entry(2, 2).extra}));
  EXPECT_EQ(after.Records(2, 2), source.Records(0, 1));
  EXPECT_EQ(after.Records(2, 3), source.Records(0, 2));
  // A block of UsualRecords records, 14,336 bytes.
  EXPECT_EQ(after.Entry(2, 3).length, 14'336u);
  EXPECT_EQ(after.Records(3, 2), source.Records(1, 1));
  EXPECT_EQ(after.Entry(3, 2).length, 21'000u);
  // Emptied by the copy, then given the repair's form.
  EXPECT_EQ(after.Entry(3, 3), (StaticIndexEntry{-1, 0, dest.Entry(3, 3).extra}));
  // Destination (2, 4) takes source (0, 3), whose Lookup 5 with Length 0 copies nothing.
  EXPECT_EQ(after.Entry(2, 4).length, 0u);
  EXPECT_EQ(after.Records(3, 4), source.Records(1, 3));  // its former statics are gone
  // Source block (1, 3) is the last in copy order, so its 14 bytes end the statics.
  EXPECT_EQ(static_cast<std::size_t>(after.Entry(3, 4).lookup) + 14, after.statics.size());
  // Block (0, 0) lies outside the region and keeps its entry.
  EXPECT_EQ(after.Entry(0, 0), dest.Entry(0, 0));
  EXPECT_EQ(ReadBytes(sourceIndex), source.index);
  EXPECT_EQ(ReadBytes(sourceStatics), source.statics);
}

TEST_P(StaticsCopy, TheCopyWorksFromWhatItsPlanOpenedAndRead) {
  WriteFiles();
  const CopyRequest r = Request(0, 8, 15, 31, 16, 16);
  CommandLocks locks;
  locks.ForWriting(destIndex);
  locks.ForWriting(destStatics);
  locks.ForReading(sourceIndex);
  locks.ForReading(sourceStatics);
  CommandOutputs outputs(locks);
  // The plan opens and reads both source files now.
  StaticsCopyPlan plan = PlanStaticsCopy(r, outputs);
  // Whatever stands under the source names after the check is never read.
  std::filesystem::rename(sourceIndex, dir.File("moved-index.mul"));
  std::filesystem::rename(sourceStatics, dir.File("moved-statics.mul"));
  // Replacement files of another geometry and with no statics: reading them would change the
  // result.
  WriteBytes(sourceIndex, dest.index);
  WriteBytes(sourceStatics, {});
  SilentProgress silent;
  CopyStaticBlocks(plan, silent);
  // The plan's outputs are committed only after the blocks are copied.
  outputs.Commit();

  const StaticsPair after = Destination();
  const StaticsPair expected = Expected(source, dest, r);
  EXPECT_EQ(after.index, expected.index);
  EXPECT_EQ(after.statics, expected.statics);
}

// Blocks without statics append nothing: the destination statics keep their bytes, also when
// nothing at all is appended to them or either file is empty.
TEST_P(StaticsCopy, ARegionWithoutStaticsAppendsNothing) {
  for (const bool emptyFiles : {false, true}) {
    SCOPED_TRACE(emptyFiles ? "empty statics files" : "statics that nobody copies");
    // Every source entry has Length 0, alternating Lookup -1 with Lookup 7 and Extra 3; with
    // statics, 21 bytes lie there that no entry points at.
    StaticsPair src(6, 4);
    if (!emptyFiles) src.statics = MakeRecords(3, 1);
    for (int c = 0; c < src.columns; ++c) {
      for (int row = 0; row < src.rows; ++row) {
        src.SetEntry(c, row,
                     (c + row) % 2 == 0 ? StaticIndexEntry{-1, 0, 0} : StaticIndexEntry{7, 0, 3});
      }
    }
    StaticsPair dst = dest;
    if (emptyFiles) {
      dst.statics.clear();
      for (int c = 0; c < dst.columns; ++c) {
        for (int row = 0; row < dst.rows; ++row) dst.SetEntry(c, row, {-1, 0, 0});
      }
    }
    src.Write(sourceIndex, sourceStatics);
    dst.Write(destIndex, destStatics);
    // Block columns 0..4 and rows 0..3 move one block row down into the 5 x 6 destination.
    const CopyRequest r = Request(0, 0, 39, 31, 0, 8);
    SilentProgress silent;
    RunCopy(r, silent);

    const StaticsPair after = Destination();
    const StaticsPair expected = Expected(src, dst, r);
    EXPECT_EQ(after.index, expected.index);
    // The statics keep exactly their former bytes.
    EXPECT_EQ(after.statics, dst.statics);
    // Source (4, 3) lands on (4, 4), emptied in the repair's form with the destination's Extra.
    EXPECT_EQ(after.Entry(4, 4), (StaticIndexEntry{-1, 0, dst.Entry(4, 4).extra}));
  }
}

// Whatever a destination index holds past its geometry is not the copy's to drop.
TEST_P(StaticsCopy, IndexBytesPastTheGeometryAreKept) {
  struct Case {
    const char* name;
    const char* sizeText;
    int columns, rows;
    std::size_t extraBytes;
  };
  // The 71 extra bytes fall one short of a 6-row column (6 * 12 = 72), so the custom geometry
  // still counts 5 columns.
  const Case cases[] = {
      {"a known size and 1,200 bytes more", "1448x1448", 181, 181, 1200},
      {"a custom size and all but one byte of another column", "???", 5, 6, 71},
      // Columns as tall as the table's: loaded into it, and saved from it, repaired in place.
      {"a full-height known size and nothing more", "6144x4096", 768, 512, 0},
      {"a full-height known size and 30 bytes more", "7168x4096", 896, 512, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticsPair dst(c.columns, c.rows);
    dst.statics = dest.statics;
    dst.Fill(2, 3, 4, 12);
    dst.Fill(4, 5, 2, 13);
    for (std::size_t i = 0; i < c.extraBytes; ++i) {
      // All bytes are 0xA0 or above, so no trailing entry reads as Length 0, and the model's
      // repair leaves them as the real one must.
      dst.index.push_back(static_cast<std::byte>(0xA0 + i % 37));
    }
    source.SetEntry(2, 1, {-1, 0, 0});
    source.Write(sourceIndex, sourceStatics);
    dst.Write(destIndex, destStatics);
    // Block columns 0 and 1, rows 1 to 3, go onto columns 2 and 3, rows 2 to 4 of each destination
    // geometry.
    CopyRequest r = Request(0, 8, 15, 31, 16, 16);
    r.destSizeText = c.sizeText;
    r.destBlocksPerColumn = c.rows;
    SilentProgress silent;
    RunCopy(r, silent);

    const StaticsPair expected = Expected(source, dst, r);
    const auto index = ReadBytes(destIndex);
    // Sizes are compared first; EXPECT_TRUE below keeps a mismatch from printing whole files.
    ASSERT_EQ(index.size(), expected.index.size());
    EXPECT_TRUE(index == expected.index);
    EXPECT_TRUE(ReadBytes(destStatics) == expected.statics);
  }
}

// Indexes as tall as the largest facet's are read, held and written in their file form: a
// source of full height, into the far corner of a destination of full height.
TEST_P(StaticsCopy, FullHeightIndexesCopyAsAnyOther) {
  // A source 768 columns wide and 512 rows tall.
  StaticsPair src(768, 512);
  src.Fill(1, 100, 3, 21);
  src.Fill(2, 101, 40, 22);
  src.Fill(3, 102, 1, 23);
  src.Fill(767, 511, 2, 24);  // the last block, outside the region
  src.SetEntry(2, 100, {-1, 0, 7});
  StaticsPair dst(896, 512);
  dst.Fill(892, 509, 5, 25);
  dst.Fill(895, 511, 6, 26);
  dst.Fill(0, 0, 1, 27);
  src.Write(sourceIndex, sourceStatics);
  dst.Write(destIndex, destStatics);
  // Cells 8..31 x 800..823 are source blocks 1..3 x 100..102. 7144 / 8 = 893 and 4072 / 8 = 509
  // place them on destination blocks 893..895 x 509..511, the far corner.
  CopyRequest r = Request(8, 800, 31, 823, 7144, 4072);
  r.sourceSizeText = "6144x4096";
  r.sourceBlocksPerColumn = 512;
  r.destSizeText = "7168x4096";
  r.destBlocksPerColumn = 512;
  SilentProgress silent;
  RunCopy(r, silent);

  const StaticsPair expected = Expected(src, dst, r);
  EXPECT_TRUE(ReadBytes(destIndex) == expected.index);
  EXPECT_TRUE(ReadBytes(destStatics) == expected.statics);
  // Source (3, 102) replaces the destination's own records at (895, 511).
  EXPECT_EQ(StaticsPair::Read(destIndex, destStatics, 896, 512).Records(895, 511),
            src.Records(3, 102));
}

TEST_P(StaticsCopy, OneCellNamesOneWholeBlock) {
  // Block (1, 0) held nothing before this.
  source.Fill(1, 0, 4, 11);
  WriteFiles();
  const CopyRequest r = Request(8, 0, 8, 0, 33, 47);  // lands on block (4, 5)
  SilentProgress silent;
  RunCopy(r, silent);
  const StaticsPair after = Destination();
  // Cell (8, 0) is block (1, 0); cell (33, 47) is block (4, 5).
  EXPECT_EQ(after.Records(4, 5), source.Records(1, 0));
  for (int c = 0; c < dest.columns; ++c) {
    for (int row = 0; row < dest.rows; ++row) {
      if (c != 4 || row != 5) {
        EXPECT_EQ(after.Entry(c, row), dest.Entry(c, row)) << c << "," << row;
      }
    }
  }
  // Four 7-byte records, 28 bytes, are appended.
  EXPECT_EQ(after.statics.size(), dest.statics.size() + 28);
}

TEST_P(StaticsCopy, ARegionOntoItselfAppendsEveryBlockOnceMore) {
  // The whole map is copied, so broken block (2, 1) is made valid first; the broken-input cases
  // show Length 15 being refused.
  source.SetEntry(2, 1, {-1, 0, 0});
  WriteFiles();
  // All 6 x 4 blocks go onto themselves.
  CopyRequest r = Request(0, 0, 47, 31, 0, 0);
  r.destStaidxPath = sourceIndex;
  r.destStaticsPath = sourceStatics;
  r.destBlocksPerColumn = source.rows;
  SilentProgress silent;
  RunCopy(r, silent);

  const StaticsPair after = StaticsPair::Read(sourceIndex, sourceStatics, 6, 4);
  // The model reads each block from the unchanged source, so the copy must not read back records
  // it has already appended.
  const StaticsPair expected = Expected(source, source, r);
  EXPECT_EQ(after.index, expected.index);
  EXPECT_EQ(after.statics, expected.statics);
  // The former copies stay where they were.
  EXPECT_TRUE(std::equal(source.statics.begin(), source.statics.end(), after.statics.begin()));
  // Block (1, 1) now points past the old end.
  EXPECT_GE(after.Entry(1, 1).lookup, static_cast<std::int32_t>(source.statics.size()));
  EXPECT_EQ(after.Records(1, 1), source.Records(1, 1));
}

TEST_P(StaticsCopy, OneStaticsFileForBothSides) {
  // Both indexes point into one statics file; the destination index has blocks of its own there.
  StaticsPair destSide(5, 6);
  // destSide's statics start with the source's bytes and add its own blocks; sourceSide is given
  // the same bytes, so both indexes point into one file.
  destSide.statics = source.statics;
  destSide.Fill(0, 0, 3, 20);
  destSide.Fill(4, 5, 2, 21);
  StaticsPair sourceSide = source;
  sourceSide.SetEntry(2, 1, {-1, 0, 0});
  sourceSide.statics = destSide.statics;
  WriteBytes(sourceIndex, sourceSide.index);
  WriteBytes(destIndex, destSide.index);
  WriteBytes(sourceStatics, destSide.statics);

  CopyRequest r = Request(0, 0, 39, 31, 0, 8);  // block columns 0 to 4, rows 0 to 3, one row down
  // The destination statics path is the source statics file.
  r.destStaticsPath = sourceStatics;
  SilentProgress silent;
  RunCopy(r, silent);

  const StaticsPair after = StaticsPair::Read(destIndex, sourceStatics, 5, 6);
  const StaticsPair expected = Expected(sourceSide, destSide, r);
  EXPECT_EQ(after.index, expected.index);
  EXPECT_EQ(after.statics, expected.statics);
  // Every source block reads back in the destination as it was; the block the copy did not
  // reach still has its own statics.
  for (int bx = 0; bx <= 4; ++bx) {
    for (int by = 0; by <= 3; ++by) {
      if (sourceSide.Entry(bx, by).length == 0) continue;
      EXPECT_EQ(after.Records(bx, by + 1), sourceSide.Records(bx, by)) << bx << "," << by;
    }
  }
  EXPECT_EQ(after.Records(0, 0), destSide.Records(0, 0));
  EXPECT_EQ(after.Records(4, 5), destSide.Records(4, 5));
  // The source index file is left as written.
  EXPECT_EQ(ReadBytes(sourceIndex), sourceSide.index);
}

TEST_P(StaticsCopy, AltitudeModesChangeOnlyTheZByteWithOneDrawPerBlock) {
  struct Case {
    const char* name;
    AltitudeMode mode;
    std::int32_t z1, z2;
    std::vector<std::int8_t> before;
    std::vector<std::int8_t> after;  // empty: checked by range below
  };
  // Add saturates to -128..127: 120 + 10 gives 127, and -125 - 10 gives -128. One value is drawn
  // per block from z1 up to but not including z2, in either order: 0..1 can give only 0, and 20,
  // -20 gives -20 to 19.
  const Case cases[] = {
      {"keep", AltitudeMode::KeepAltitude, -100, 100, {120, -128, 0}, {120, -128, 0}},
      {"fixed 5", AltitudeMode::FixedAltitude, 5, 5, {120, -128, 0}, {5, 5, 5}},
      {"add 10 saturates at the top",
       AltitudeMode::AddAltitude,
       10,
       10,
       {120, -128, 0},
       {127, -118, 10}},
      {"add -10 saturates at the bottom",
       AltitudeMode::AddAltitude,
       -10,
       -10,
       {-125, 127, 3},
       {-128, 117, -7}},
      {"add 0..1 draws 0", AltitudeMode::AddAltitude, 0, 1, {120, -128, 0}, {120, -128, 0}},
      {"fixed -20..20", AltitudeMode::FixedAltitude, 20, -20, {120, -128, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StaticsPair src(6, 4);
    for (int by = 0; by < 4; ++by) {
      // Record i of the 30 gets Z before[i % 3], as the checks below read it.
      const auto records = MakeRecords(30, static_cast<std::uint32_t>(by), c.before);
      // Lookup at the current end, Length 30 records of 7 bytes.
      StaticIndexEntry e{static_cast<std::int32_t>(src.statics.size()), 30 * RecordSize, 0};
      src.statics.insert(src.statics.end(), records.begin(), records.end());
      src.SetEntry(0, by, e);
    }
    src.SetEntry(1, 0, {-1, 0, 0});  // an empty block takes its draw too
    src.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
    // Block columns 0 and 1, all four rows, go onto the same blocks.
    CopyRequest r = Request(0, 0, 15, 31, 0, 0);
    r.mode = c.mode;
    r.z1 = c.z1;
    r.z2 = c.z2;
    SilentProgress silent;
    RunCopy(r, silent);

    const StaticsPair after = Destination();
    for (int by = 0; by < 4; ++by) {
      const auto was = src.Records(0, by);
      const auto now = after.Records(0, by);
      ASSERT_EQ(now.size(), was.size());
      std::int8_t first = ReadI8(&now[TStaticRecLayout::ZOffset]);
      for (std::size_t i = 0; i < 30; ++i) {
        const std::size_t at = i * RecordSize;
        // Every byte but Z must come through unchanged.
        for (std::size_t k = 0; k < RecordSize; ++k) {
          if (k != TStaticRecLayout::ZOffset) {
            ASSERT_EQ(now[at + k], was[at + k]) << i << " " << k;
          }
        }
        const std::int8_t z = ReadI8(&now[at + TStaticRecLayout::ZOffset]);
        if (!c.after.empty()) {
          EXPECT_EQ(z, c.after[i % c.after.size()]) << "record " << i;
        } else {
          // Without a fixed expectation, all 30 records share the block's first Z, which lies in
          // -20..19.
          EXPECT_EQ(z, first) << "one value for the whole block";
          EXPECT_GE(z, -20);
          EXPECT_LT(z, 20);
        }
      }
    }
    // The empty block stays Length 0.
    EXPECT_EQ(after.Entry(1, 0).length, 0u);
  }
}

TEST_P(StaticsCopy, BrokenInputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(StaticsPair&)> breakSource;
    std::array<std::int32_t, 6> region;  // x1, y1, x2, y2, destX, destY
    bool refusal;                        // InputRefused, otherwise IoError
    std::string message;                 // the whole message, or a part of it after "~"
  };
  // Cells 3..12 x 8..31 into 16, 16: block columns 0 and 1, rows 1 to 3, inside both maps.
  const std::array<std::int32_t, 6> fine{3, 8, 12, 31, 16, 16};
  // For the destination column case, destX 32 adds 4 block columns and destY 0 removes one row.
  // Column 0 fits on column 4, and source (1, 1) is the first block to land outside, on (5, 0).
  const Case cases[] = {
      {"length not a multiple of 7",
       [](StaticsPair& s) {
         // Entry 7 is block (1, 3): column 1 times 4 rows, plus row 3.
         s.SetEntry(1, 3, {0, 15, 0});
       },
       fine, false,
       "~StaticPointer.Length is not a multiple of SizeOf(TStaticRec): entry 7 of the static "
       "index"},
      {"entry past the end of the statics",
       [](StaticsPair& s) {
         // Starts one record before the end but claims two records.
         s.SetEntry(1, 1, {static_cast<std::int32_t>(s.statics.size()) - 7, 14, 0});
       },
       fine, false, "~the statics of source block (1, 1) at cells (8/8) (Lookup "},
      {"entry wholly past the end",
       [](StaticsPair& s) {
         s.SetEntry(0, 2, {static_cast<std::int32_t>(s.statics.size()) + 70, 7, 0});
       },
       fine, false, "~source block (0, 2) at cells (0/16)"},
      {"negative Lookup",
       [](StaticsPair& s) {
         s.SetEntry(0, 1, {-8, 7, 0});
       },
       fine, false, "~source block (0, 1) at cells (0/8) (Lookup -8, Length 7)"},
      {"the first broken block in copy order is named",
       [](StaticsPair& s) {
         s.SetEntry(1, 1, {0, 15, 0});
         // Column 0 is walked before column 1, so (0, 3) is named before (1, 1).
         s.SetEntry(0, 3, {999'999, 7, 0});
       },
       fine, false, "~source block (0, 3)"},
      {"destination column outside the destination map",
       nullptr,
       {0, 8, 15, 31, 32, 0},
       true,
       "Cannot copy statics: block (1, 1) at cells (8/8) would land on block (5, 0) at cells "
       "(40/0), outside the destination map, which has 5 block columns and 6 block rows."},
      {"destination row outside the destination map",
       nullptr,
       {0, 8, 15, 31, 0, 32},
       true,
       "~block (0, 3) at cells (0/24) would land on block (0, 6)"},
      {"negative destination",
       nullptr,
       {0, 8, 15, 31, -8, 0},
       true,
       "~would land on block (-1, 0)"},
      {"source outside the source map",
       nullptr,
       {16, 0, 55, 7, 0, 0},
       true,
       "Cannot copy statics: block (6, 0) at cells (48/0) lies outside the source map, which has "
       "6 block columns and 4 block rows."},
  };
  // The last case's region also covers the base source's broken block (2, 1), yet the out-of-map
  // block (6, 0) is named: the region is checked before any entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the fixture's source; both pairs are rewritten every time.
    StaticsPair broken = source;
    if (c.breakSource) c.breakSource(broken);
    broken.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
    const auto& g = c.region;
    const CopyRequest r = Request(g[0], g[1], g[2], g[3], g[4], g[5]);
    const auto expectError = [&](const std::function<void()>& run) {
      try {
        run();
        ADD_FAILURE() << "not refused";
      } catch (const QuorvaneError& e) {
        // Exactly one of the two error types is expected, chosen by the case.
        EXPECT_EQ(dynamic_cast<const InputRefused*>(&e) != nullptr, c.refusal) << e.what();
        EXPECT_EQ(dynamic_cast<const IoError*>(&e) != nullptr, !c.refusal) << e.what();
        // A leading "~" asks only that the rest appear somewhere in the message.
        if (c.message.front() == '~') {
          EXPECT_NE(std::string(e.what()).find(c.message.substr(1)), std::string::npos) << e.what();
        } else {
          EXPECT_EQ(std::string(e.what()), c.message);
        }
      }
    };
    // Planning alone and the whole command must refuse alike.
    expectError([&] { Check(r); });
    RecordingProgress progress;
    expectError([&] { RunCopy(r, progress); });
    // Neither destination file changes, and the source statics keep their bytes.
    EXPECT_EQ(ReadBytes(destIndex), dest.index);
    EXPECT_EQ(ReadBytes(destStatics), dest.statics);
    EXPECT_EQ(ReadBytes(sourceStatics), broken.statics);
    // Every window opened was closed again.
    EXPECT_EQ(progress.OpenWindows(), 0);
    // Refused before the first block: the loads are all the progress it showed.
    for (const std::string& info : progress.Of("info")) {
      EXPECT_TRUE(info.starts_with("Loading ") || info.starts_with("Reading ")) << info;
    }
  }
}

TEST_P(StaticsCopy, ProgressOfTheWholeCopy) {
  source.SetEntry(2, 1, {-1, 0, 0});
  WriteFiles();
  // Block column 0 only: the percent after it would divide by 0 and shows 100.
  const CopyRequest r = Request(0, 0, 7, 15, 8, 0);
  RecordingProgress progress;
  RunCopy(r, progress);

  // Window 0 is the command's; windows 1 to 4 are the source load, the destination load, the save
  // and the repair, each closed before the next opens.
  std::vector<std::string> expected{"open 0"};
  // Only whole-file mode loads the statics into memory first.
  if (GetParam()) {
    expected.insert(expected.end(),
                    {"info 0 Loading source statics into memory ...", "messages 0",
                     "info 0 Loading destination statics into memory ...", "messages 0"});
  }
  // The source index has 6 columns: 0, 20, ..., 100; the destination has 5: 0, 25, ..., 100. One
  // copy line per block names source cell and destination cell.
  expected.insert(expected.end(), {"open 1",
                                   "info 1 Reading source file: Staidx.mul",
                                   "percent 1 0",
                                   "messages 1",
                                   "percent 1 20",
                                   "messages 1",
                                   "percent 1 40",
                                   "messages 1",
                                   "percent 1 60",
                                   "messages 1",
                                   "percent 1 80",
                                   "messages 1",
                                   "percent 1 100",
                                   "messages 1",
                                   "close 1",
                                   "open 2",
                                   "info 2 Reading destination file: Staidx.mul",
                                   "percent 2 0",
                                   "messages 2",
                                   "percent 2 25",
                                   "messages 2",
                                   "percent 2 50",
                                   "messages 2",
                                   "percent 2 75",
                                   "messages 2",
                                   "percent 2 100",
                                   "messages 2",
                                   "close 2",
                                   "info 0 Copying statics (0/0)-(8/0)",
                                   "info 0 Copying statics (0/8)-(8/8)",
                                   "percent 0 100",
                                   "messages 0"});
  if (GetParam()) {
    expected.insert(expected.end(), {"info 0 Saving destination statics ...", "messages 0"});
  }
  expected.insert(expected.end(),
                  {"info 0 Saving staidx file", "messages 0", "open 3",
                   "info 3 Writing destination file: Staidx.mul", "percent 3 0", "messages 3",
                   "percent 3 25", "messages 3", "percent 3 50", "messages 3", "percent 3 75",
                   "messages 3", "percent 3 100", "messages 3", "close 3", "close 0"});
  // The repair over the 30 entries of the new index, its bar moving with every entry.
  expected.insert(expected.end(),
                  {"open 4", "info 4 Repairing staidx file for CentrED", "second 4", "messages 4"});
  // 5 x 6 = 30 entries, with percents i * 100 / 30.
  for (int i = 0; i < 30; ++i) expected.push_back("percent 4 " + std::to_string(i * 100 / 30));
  expected.push_back("close 4");
  EXPECT_EQ(progress.Calls(), expected);
}

TEST_P(StaticsCopy, FileErrorsNameTheirOperation) {
  struct Case {
    // Member pointer to the path field that each case replaces with a missing file.
    std::string CopyRequest::*path;
    const char* operation;  // for direct mode; whole-file loads of statics fail as IoError
    bool staticsFile;
  };
  const Case cases[] = {
      {&CopyRequest::sourceStaticsPath, "Read source static index", true},
      {&CopyRequest::destStaticsPath, "Read destination static index", true},
      {&CopyRequest::sourceStaidxPath, "Read source static", false},
      {&CopyRequest::destStaidxPath, "Read destination static", false},
  };
  source.SetEntry(2, 1, {-1, 0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    WriteFiles();
    CopyRequest r = Request(0, 0, 15, 15, 0, 0);
    // One path is replaced per case.
    r.*(c.path) = dir.File("missing.mul");
    // Planning alone and the whole command must each fail.
    for (const bool check : {true, false}) {
      SilentProgress silent;
      try {
        check ? Check(r) : RunCopy(r, silent);
        ADD_FAILURE() << "a missing file was accepted";
      } catch (const FileOpenError& e) {
        // In whole-file mode a missing statics file gives an IoError naming the path instead.
        EXPECT_TRUE(!GetParam() || !c.staticsFile) << "whole-file loads report a plain file error";
        EXPECT_EQ(e.Operation(), c.operation);
        EXPECT_EQ(e.Path(), dir.File("missing.mul"));
      } catch (const IoError& e) {
        EXPECT_TRUE(GetParam() && c.staticsFile) << e.what();
        EXPECT_NE(std::string(e.what()).find(dir.File("missing.mul")), std::string::npos);
      }
    }
    // No case writes anything.
    ExpectUnchanged();
  }
}

TEST_P(StaticsCopy, SourcesAreOnlyReadAndAWriteProtectedDestinationIsRefused) {
  source.SetEntry(2, 1, {-1, 0, 0});
  WriteFiles();
  const CopyRequest r = Request(0, 0, 15, 15, 0, 0);
  {
    // Read-only sources still copy; the scope ends their guards before WriteFiles writes the files
    // again.
    ReadOnlyFile index(sourceIndex);
    ReadOnlyFile statics(sourceStatics);
    if (!index.Ok() || !statics.Ok()) GTEST_SKIP() << "cannot make a file read-only here";
    SilentProgress silent;
    EXPECT_NO_THROW(Check(r));
    EXPECT_NO_THROW(RunCopy(r, silent));
    EXPECT_EQ(Destination().index, Expected(source, dest, r).index);
  }
  WriteFiles();
  // A read-only destination statics file is refused by the plan and by the command.
  ReadOnlyFile statics(destStatics);
  SilentProgress silent;
  EXPECT_THROW(Check(r), QuorvaneError);
  EXPECT_THROW(RunCopy(r, silent), QuorvaneError);
  ExpectUnchanged();
}

TEST_P(StaticsCopy, KnownSizesShowTheirDigitsAndThePercentFollowsTheAbsoluteColumn) {
  // Files of the exact lengths for a 181 x 181 source and an 896 x 512 destination, with 3 and 21
  // bytes of statics; their entries read as zero.
  MakeSparseFile(sourceIndex, 181 * 181 * EntrySize);
  MakeSparseFile(sourceStatics, 3);
  MakeSparseFile(destIndex, 896 * 512 * EntrySize);
  MakeSparseFile(destStatics, 21);
  // Cells 1008..1031 x 512..519 are source blocks 126..128 x 64; 2032 and 1024 move them to
  // destination blocks 254..256 x 128.
  CopyRequest r = Request(1008, 512, 1031, 519, 2032, 1024);
  r.sourceSizeText = "1448x1448";
  r.sourceBlocksPerColumn = 181;
  r.destSizeText = "7168x4096";
  r.destBlocksPerColumn = 512;
  RecordingProgress progress;
  RunCopy(r, progress);

  const auto info = progress.Of("info");
  EXPECT_NE(std::find(info.begin(), info.end(), "Reading source file: Staidx4.mul"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "Reading destination file: Staidx0.mul"),
            info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "Writing destination file: Staidx0.mul"),
            info.end());
  // Block column 128, row 64 copied to block column 256, row 128.
  const std::vector<std::string> copying(info.begin() + (GetParam() ? 4 : 2),
                                         info.begin() + (GetParam() ? 7 : 5));
  // Whole-file mode adds two loading lines before the two index reads, so the copy lines start at
  // 4 there and at 2 otherwise.
  EXPECT_EQ(copying, (std::vector<std::string>{"Copying statics (1008/512)-(2032/1024)",
                                               "Copying statics (1016/512)-(2040/1024)",
                                               "Copying statics (1024/512)-(2048/1024)"}));
  const auto calls = progress.Calls();
  std::vector<std::string> copyPercents;
  // Copy percents are the window-0 calls.
  for (const auto& call : calls) {
    if (call.rfind("percent 0 ", 0) == 0) copyPercents.push_back(call.substr(10));
  }
  // One percent per block column, matching bx * 100 / 128 with 1031 / 8 = 128 the last column: 126
  // gives 98, 127 gives 99, 128 gives 100.
  EXPECT_EQ(copyPercents, (std::vector<std::string>{"98", "99", "100"}));

  const StaticsPair after = StaticsPair::Read(destIndex, destStatics, 896, 512);
  // 896 * 512 * 12 = 5,505,024 bytes: the whole geometry is written back.
  EXPECT_EQ(after.index.size(), 5'505'024u);
  for (int dbx = 254; dbx <= 256; ++dbx) {
    // Zero source entries copy nothing; the repair leaves Lookup -1 with Length and Extra 0.
    EXPECT_EQ(after.Entry(dbx, 128), (StaticIndexEntry{-1, 0, 0}));
  }
  // No records are appended.
  EXPECT_EQ(after.statics.size(), 21u);
}

// Scattered, shared and overlapping runs, blocks far beyond the usual room, and more appended
// bytes than direct mode writes at once: both modes end with the bytes of the block-by-block
// algorithm.
TEST_P(StaticsCopy, ScatteredRunsLargeBlocksAndLongCopiesEndWithTheSameBytes) {
  StaticsPair src(40, 64);
  // A fixed seed keeps the layout the same on every run.
  std::mt19937 random(77);  // 32-bit results
  std::vector<std::pair<int, int>> order;
  for (int c = 0; c < 40; ++c) {
    for (int row = 0; row < 64; ++row) order.emplace_back(c, row);
  }
  std::shuffle(order.begin(), order.end(), random);
  std::uint32_t salt = 100;
  // Blocks are filled in shuffled order, so their runs lie in the statics out of block order.
  for (const auto& [c, row] : order) {
    // About 1 in 20 blocks is empty, 1 in 20 points into earlier bytes, and 1 in 20 exceeds the
    // usual room with 2049 or more records; the rest hold under 500.
    const auto kind = random() % 20;
    if (kind == 0) {
      src.SetEntry(c, row, {-1, 0, 0});
    } else if (kind == 1 && !src.statics.empty()) {
      // Points into another block's run, or overlaps it.
      const auto at = random() % src.statics.size();
      // Length is capped at 9 records and at what is left after at, so the run stays within the
      // statics; at need not fall on a record boundary.
      const auto records = static_cast<std::uint32_t>((src.statics.size() - at) / RecordSize);
      src.SetEntry(c, row, {static_cast<std::int32_t>(at), std::min(records, 9u) * 7u, 0});
    } else {
      // A gap of up to 39,999 bytes.
      src.statics.resize(src.statics.size() + random() % 40'000);  // a gap nobody points at
      const auto records =
          static_cast<std::uint32_t>(kind == 2 ? 2049 + random() % 20'000 : random() % 500);
      src.Fill(c, row, records, ++salt);
    }
  }
  // One column of large blocks, more than direct mode reads ahead at once.
  for (int row = 0; row < 64; ++row) src.Fill(39, row, 45'000, ++salt);
  // Column 39's blocks each hold 45,000 records, 315,000 bytes.
  src.Write(sourceIndex, sourceStatics);
  StaticsPair dst(50, 70);
  dst.statics = MakeRecords(10, 1);
  dst.Write(destIndex, destStatics);

  // All 40 x 64 source blocks move 10 columns and 5 rows into a 50 x 70 destination: columns
  // 10..49, rows 5..68.
  CopyRequest r = Request(0, 0, 319, 511, 80, 40);
  r.sourceBlocksPerColumn = 64;
  r.destBlocksPerColumn = 70;
  SilentProgress silent;
  RunCopy(r, silent);

  const StaticsPair after = StaticsPair::Read(destIndex, destStatics, 50, 70);
  const StaticsPair expected = Expected(src, dst, r);
  // Sizes are compared first; EXPECT_TRUE keeps a mismatch from printing the whole statics.
  ASSERT_EQ(after.statics.size(), expected.statics.size());
  EXPECT_TRUE(after.statics == expected.statics);
  EXPECT_TRUE(after.index == expected.index);
}

// Each test runs once per value of wholeFile, and ModeName names the two instances.
INSTANTIATE_TEST_SUITE_P(BothModes, StaticsCopy, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace quorvane::test
