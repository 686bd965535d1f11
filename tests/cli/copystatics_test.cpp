/*
 * Runs the copy command with statics from a 288 x 200 block source into a 181 x 181 block
 * destination, both built by StaticsPair fixtures, and checks its stderr lines, every destination
 * index entry and statics byte, and its refusals. SetUp fills both pairs in memory only.
 * WriteFiles must run before each Copy, because the command reads the files, and again after any
 * run that changed the destination. The in-memory source and dest stay as the pre-copy expectation
 * that the fresh read from StaticsPair::Read is compared with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/staticspair.hpp"

namespace quorvane::test {
namespace {

// Ilshenar-sized statics (288 x 200 blocks) copied into Tokuno-sized ones (181 x 181), the maps
// recognised by their names and sizes.
class CliCopyStatics : public ::testing::Test {
 protected:
  // 11,289,600 is 288 · 200 · 196 and 6,421,156 is 181 · 181 · 196, so each sparse map's size is a
  // whole multiple of its fixture's block count.
  void SetUp() override {
    MakeSparseFile(sourceMap, 11'289'600);
    MakeSparseFile(destMap, 6'421'156);
    std::uint32_t salt = 0;
    // A 5 × 5 patch of source blocks 99..103 by 49..53 surrounds the 3 × 3 blocks the tests copy
    // (100..102 by 50..52), so a region that is off by one block would pull in records that show
    // up. Record counts are (bx * 7 + by) % 13; for example, block (100, 50) gets 750 % 13 = 9.
    // Each Fill gets its own salt.
    for (int bx = 99; bx <= 103; ++bx) {
      for (int by = 49; by <= 53; ++by)
        source.Fill(bx, by, static_cast<std::uint32_t>((bx * 7 + by) % 13), ++salt);
    }
    // Overwrites block (101, 51), which --to 16,1400 puts on destination block (3, 176), where the
    // tests look for its 2100 records of 7 bytes.
    source.Fill(101, 51, 2100, ++salt);  // more than 2,048 records
    // Source block (100, 52) has no statics; it lands on destination block (2, 177), which must
    // end up {-1, 0, 0}.
    source.SetEntry(100, 52, {-1, 0, 0});
    // (3, 176) lies inside the copied destination blocks 2..4 by 175..177.
    dest.Fill(3, 176, 6, ++salt);            // replaced by the copy
    dest.Fill(0, 0, 2, ++salt);              // left alone
    dest.SetEntry(7, 7, {123, 0, 0xABCDu});  // empty: repaired
    dest.SetEntry(2, 175, {0, 0, 0x5555u});  // Extra kept through the copy
  }

  // Rewrites all four statics files from the in-memory pairs; the tests call it again to undo a
  // run that changed them.
  void WriteFiles() const {
    source.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
  }

  // The copy subcommand with the map and statics paths of both sides; extra adds the region,
  // target and mode options.
  CliResult Copy(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"copy",        "--src-map",    sourceMap,   "--dst-map",
                                     destMap,       "--src-staidx", sourceIndex, "--src-statics",
                                     sourceStatics, "--dst-staidx", destIndex,   "--dst-statics",
                                     destStatics};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  TempDir dir;
  std::string sourceMap = dir.File("map2.mul"), destMap = dir.File("map4.mul");
  std::string sourceIndex = dir.File("staidx2.mul"), sourceStatics = dir.File("statics2.mul");
  std::string destIndex = dir.File("staidx4.mul"), destStatics = dir.File("statics4.mul");
  StaticsPair source{288, 200};
  StaticsPair dest{181, 181};
};

// Cells 800..823 by 400..423 are source blocks 100..102 by 50..52, and --to 16,1400 makes them
// destination blocks 2..4 by 175..177, an offset of +98 in x and -125 in y.
TEST_F(CliCopyStatics, RoundTripInBothModes) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "whole-file");
    WriteFiles();
    std::vector<std::string> args = {"--region", "800,400,823,423", "--to", "16,1400", "--statics"};
    if (direct) args.push_back("--direct");
    const auto r = Copy(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // stderr is no terminal here: each step's information line once, in the stages' order; the
    // per-block lines of one step are not repeated within two seconds.
    std::vector<std::string> lines;
    // Splits stderr at each newline; any text after the last newline is not taken as a line.
    for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(r.err.substr(at, end - at));
    }
    std::vector<std::string> expected;
    // Only whole-file mode loads both statics into memory first and saves them afterwards, so its
    // list has three more lines.
    if (!direct) {
      expected = {"Loading source statics into memory ...",
                  "Loading destination statics into memory ..."};
    }
    expected.insert(expected.end(),
                    {"Reading source file: Staidx2.mul", "Reading destination file: Staidx4.mul",
                     "Copying statics (800/400)-(16/1400)"});
    if (!direct) expected.push_back("Saving destination statics ...");
    expected.insert(expected.end(), {"Saving staidx file", "Writing destination file: Staidx4.mul",
                                     "Repairing staidx file for CentrED"});
    EXPECT_EQ(lines, expected);

    // A fresh read of every block of the destination.
    const StaticsPair after = StaticsPair::Read(destIndex, destStatics, 181, 181);
    // Every block has a 12-byte index entry: 181 · 181 · 12 = 393,132 bytes.
    ASSERT_EQ(after.index.size(), 181u * 181u * 12u);
    // The destination's old statics bytes stay as the start of the new file; copied records go
    // after them.
    EXPECT_TRUE(std::equal(dest.statics.begin(), dest.statics.end(), after.statics.begin()));
    std::size_t appended = 0;
    for (int bx = 0; bx < 181; ++bx) {
      for (int by = 0; by < 181; ++by) {
        const StaticIndexEntry e = after.Entry(bx, by);
        const bool copied = bx >= 2 && bx <= 4 && by >= 175 && by <= 177;
        const StaticIndexEntry before = dest.Entry(bx, by);
        if (copied) {
          // Destination block (bx, by) comes from source block (bx + 98, by - 125); for (3, 176)
          // that is (101, 51).
          const auto records = source.Records(bx + 98, by - 125);
          ASSERT_EQ(after.Records(bx, by), records) << bx << "," << by;
          EXPECT_EQ(e.extra, before.extra);
          // Copied records must be appended, so lookup is at least the old size. A -1 lookup, from
          // an empty block, maps to the old size and passes.
          EXPECT_GE(e.lookup == -1 ? dest.statics.size() : static_cast<std::size_t>(e.lookup),
                    dest.statics.size());
          appended += records.size();
        } else if (before.length == 0) {
          ASSERT_EQ(e, (StaticIndexEntry{-1, 0, before.extra})) << bx << "," << by;
        } else {
          ASSERT_EQ(e, before) << bx << "," << by;
          ASSERT_EQ(after.Records(bx, by), dest.Records(bx, by));
        }
      }
    }
    // The statics file grows by exactly the appended bytes, so nothing else is rewritten or
    // dropped.
    EXPECT_EQ(after.statics.size(), dest.statics.size() + appended);
    EXPECT_EQ(after.Records(3, 176).size(), 2100u * 7u);
    EXPECT_EQ(after.Entry(2, 177), (StaticIndexEntry{-1, 0, 0}));  // from the block without statics
    // The source index and statics are only read.
    EXPECT_EQ(ReadBytes(sourceIndex), source.index);
    EXPECT_EQ(ReadBytes(sourceStatics), source.statics);
  }
}

// The 16 × 16 cell region is source blocks 100..101 by 50..51 and lands on cells 16..31 by
// 1400..1415. With a fixed altitude and --quiet, stderr must stay empty.
TEST_F(CliCopyStatics, MapAndStaticsTogether) {
  WriteFiles();
  const auto r = Copy({"--region", "800,400,815,415", "--to", "16,1400", "--map", "--statics",
                       "--altitude", "fixed", "--z", "5,5", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto map = ReadBytes(destMap);
  // Both corner cells get altitude 5 and the sparse source's tile 0. Cell (32, 1415), one past the
  // region's right edge, keeps the sparse file's zero.
  EXPECT_EQ(CellAt(map, 16, 1400, 181), (Cell{0, 5}));
  EXPECT_EQ(CellAt(map, 31, 1415, 181), (Cell{0, 5}));
  EXPECT_EQ(CellAt(map, 32, 1415, 181), (Cell{0, 0}));
  const StaticsPair after = StaticsPair::Read(destIndex, destStatics, 181, 181);
  const auto records = after.Records(3, 176);
  ASSERT_EQ(records.size(), 2100u * 7u);
  // Each of the 2100 records from source block (101, 51) has its Z byte set to 5.
  for (std::size_t i = 0; i < 2100; ++i) {
    ASSERT_EQ(ReadI8(&records[i * 7 + TStaticRecLayout::ZOffset]), 5) << i;
  }
}

// Each refusal leaves the destination pair as dest holds it, which the end of the test checks; the
// one run that succeeds is undone by WriteFiles.
TEST_F(CliCopyStatics, UsageAndRefusals) {
  WriteFiles();
  // Shifting altitudes is not offered for cells and statics together.
  auto r = Copy({"--region", "800,400,815,415", "--to", "16,1400", "--map", "--statics",
                 "--altitude", "add", "--z", "1,2"});
  // Exit code 1 is a refused request, 2 a usage error and 3 a file error, as the checks below use
  // them.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "Add/Subtract to original altitude cannot be used when map and statics are copied "
            "together!\n");
  // Alone, each may shift.
  r = Copy({"--region", "800,400,815,415", "--to", "16,1400", "--statics", "--altitude", "add",
            "--z", "0,1", "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  WriteFiles();

  // --statics needs its four files.
  r = RunCli({"copy", "--src-map", sourceMap, "--dst-map", destMap, "--region", "8,8,15,15", "--to",
              "0,0", "--statics", "--src-staidx", sourceIndex});
  EXPECT_EQ(r.exitCode, 2);

  // Statics start on a block corner on both sides; otherwise they would land off their cells.
  r = Copy({"--region", "800,404,807,411", "--to", "16,1440", "--statics", "--quiet"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8.\n");

  // A block that would land past the destination's last block row: the field checks know
  // nothing of an unrecognised map, so its cells pass; their blocks do not.
  const std::string customMap = dir.File("custom.mul");
  MakeSparseFile(customMap, 6'421'156);
  // Cells 800,408 are block (100, 51). Target cells 16,1448 are block (2, 181), one past the last
  // row index 180 of 181 rows. --dst-height 1448 gives the unrecognised map its height.
  r = RunCli(
      {"copy",    "--src-map",     sourceMap,   "--dst-map",     customMap,         "--dst-height",
       "1448",    "--src-staidx",  sourceIndex, "--src-statics", sourceStatics,     "--dst-staidx",
       destIndex, "--dst-statics", destStatics, "--region",      "800,408,807,415", "--to",
       "16,1448", "--statics",     "--quiet"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "Cannot copy statics: block (100, 51) at cells (800/408) would land on block (2, 181) "
            "at cells (16/1448), outside the destination map, which has 181 block columns and "
            "181 block rows.\n");

  // A broken source entry; direct mode names the statics file it could not open.
  source.SetEntry(100, 50, {0, 15, 0});
  source.Write(sourceIndex, sourceStatics);
  r = Copy({"--region", "800,400,823,423", "--to", "16,1400", "--statics", "--direct"});
  EXPECT_EQ(r.exitCode, 3);
  // Entry 100 * 200 + 50 of the Ilshenar-sized index.
  EXPECT_EQ(r.err,
            "StaticPointer.Length is not a multiple of SizeOf(TStaticRec): entry 20050 of the "
            "static index \"" +
                sourceIndex + "\", source block (100, 50) at cells (800/400), has Length 15.\n");
  // The source statics path names a file that does not exist.
  r = RunCli({"copy", "--src-map", sourceMap, "--dst-map", destMap, "--src-staidx", sourceIndex,
              "--src-statics", dir.File("none.mul"), "--dst-staidx", destIndex, "--dst-statics",
              destStatics, "--region", "800,400,823,423", "--to", "16,1400", "--statics",
              "--direct"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(
      r.err.find("Error detected :\nRead source static index\nFile : " + dir.File("none.mul")),
      std::string::npos)
      << r.err;

  // After every refusal and the undone success, the destination index and statics match the bytes
  // first written, byte for byte.
  EXPECT_EQ(ReadBytes(destIndex), dest.index);
  EXPECT_EQ(ReadBytes(destStatics), dest.statics);
}

}  // namespace
}  // namespace quorvane::test
