/*
 * Runs the command line's copy with --statics-by cell against a 5 x 4 block source and a 6 x 6
 * block destination, and checks it against the block way. SetUp only places records in the
 * in-memory pairs; each test calls WriteFiles before a run, so every case starts from the same
 * bytes, and any change to a pair must come before that call. Copy always passes both heights, all
 * four statics paths, --statics and --quiet. Files snapshots all six files, so a refused or
 * ignored option can be shown to leave every byte as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/runcli.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/staticspair.hpp"

namespace quorvane::test {
namespace {

// Statics moved cell by cell from a custom map of 5 x 4 blocks into one of 6 x 6.
class CliCopyCells : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cells (1,1), (2,2) and (7,7) of block (0,0); cell (8,3) in block (1,0).
    Put(source, 0, 0, {{1, 1}, {2, 2}, {7, 7}});
    // Cell (0,3) of block (1,0) is world cell (8,3), since a block is 8 cells wide.
    Put(source, 1, 0, {{0, 3}});
    // The destination's own record, on world cell (12,12), which TheCellWaysChoices copies onto.
    Put(dest, 1, 1, {{4, 4}});
  }

  struct Cell {
    int x, y;
  };
  // Appends one seven-byte record per cell to the pair's statics and points block (bx, by)'s entry
  // at them. Because lookup is the statics size before the append, records lie in the order of the
  // Put calls, so record 0 of the source file is the one on (1,1).
  static void Put(StaticsPair& pair, int bx, int by, const std::vector<Cell>& cells) {
    StaticIndexEntry e = pair.Entry(bx, by);
    e.lookup = static_cast<std::int32_t>(pair.statics.size());
    e.length = static_cast<std::uint32_t>(cells.size() * TStaticRecLayout::Size);
    for (const Cell& c : cells) {
      // x and y are the cell within the block and 5 is the z that TheCellWaysChoices reads back;
      // the first byte varies with x, so no two records here are alike.
      for (const int value : {0x10 + c.x, 0x02, c.x, c.y, 5, 0, 0}) {
        pair.statics.push_back(static_cast<std::byte>(value));
      }
    }
    pair.SetEntry(bx, by, e);
  }

  // The heights Copy passes follow from these sizes: 4 x 8 = 32 and 6 x 8 = 48 cells.
  void WriteFiles() const {
    WriteBytes(sourceMap, PatternMap(5, 4, 1));
    WriteBytes(destMap, PatternMap(6, 6, 2));
    source.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
  }

  CliResult Copy(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"copy",        "--src-map",    sourceMap,   "--dst-map",
                                     destMap,       "--src-height", "32",        "--dst-height",
                                     "48",          "--src-staidx", sourceIndex, "--src-statics",
                                     sourceStatics, "--dst-staidx", destIndex,   "--dst-statics",
                                     destStatics,   "--statics",    "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  std::vector<std::vector<std::byte>> Files() const {
    return {ReadBytes(sourceMap),     ReadBytes(destMap),   ReadBytes(sourceIndex),
            ReadBytes(sourceStatics), ReadBytes(destIndex), ReadBytes(destStatics)};
  }

  TempDir dir;
  std::string sourceMap = dir.File("source.mul"), destMap = dir.File("dest.mul");
  std::string sourceIndex = dir.File("staidx-src.mul"), sourceStatics = dir.File("statics-src.mul");
  std::string destIndex = dir.File("staidx-dst.mul"), destStatics = dir.File("statics-dst.mul");
  StaticsPair source{5, 4};
  StaticsPair dest{6, 6};
};

// The outcome line counts the cells and the statics moved; the block way stays silent.
TEST_F(CliCopyCells, OutcomeLines) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Region 1,1,8,3 holds 8 x 3 = 24 cells and the records on (1,1), (2,2) and (8,3), but not the
  // one on (7,7). Region 0,0,39,31 is the whole source: 40 x 32 = 1,280 cells and all 4 records.
  // Without --map the line names the statics file, and a single static takes the singular.
  const Case cases[] = {
      {{"--statics-by", "cell", "--map", "--region", "1,1,8,3", "--to", "9,13"},
       "Copied 24 cells and 3 statics into dest.mul\n"},
      {{"--statics-by", "cell", "--map", "--region", "0,0,39,31", "--to", "3,9", "--direct"},
       "Copied 1,280 cells and 4 statics into dest.mul\n"},
      {{"--statics-by", "cell", "--region", "2,2,2,2", "--to", "0,0"},
       "Copied 1 static into statics-dst.mul\n"},
      {{"--statics-by", "cell", "--region", "3,3,4,4", "--to", "0,0"},
       "Copied 0 statics into statics-dst.mul\n"},
      {{"--map", "--region", "0,0,15,7", "--to", "8,8"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    WriteFiles();
    const CliResult r = Copy(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// Off the block corners and adding with map and statics: refused by block, done by cell.
TEST_F(CliCopyCells, WhatOnlyTheCellWayTakes) {
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  };
  // Both are refusals of the block way only: the first region's corners are not multiples of 8,
  // while the second is block-aligned, so only its altitude mode is refused.
  const Case cases[] = {
      {{"--region", "1,1,8,3", "--to", "8,8"},
       "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8."},
      {{"--map", "--altitude", "add", "--z", "3,3", "--region", "0,0,15,7", "--to", "8,8"},
       "Add/Subtract to original altitude cannot be used when map and statics are copied "
       "together!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    WriteFiles();
    const auto before = Files();
    const CliResult byBlock = Copy(c.args);
    EXPECT_EQ(byBlock.exitCode, 1);
    EXPECT_NE(byBlock.err.find(c.refusal), std::string::npos) << byBlock.err;
    // The refusal leaves all six files as they were, so the cell run that follows starts from
    // these same bytes.
    EXPECT_EQ(Files(), before);
    std::vector<std::string> byCell = c.args;
    byCell.insert(byCell.end(), {"--statics-by", "cell"});
    const CliResult r = Copy(byCell);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

// The cell way's own options change nothing in the block way, as other options that do not
// apply (--z with kept altitudes, a skip list without the map) change nothing.
TEST_F(CliCopyCells, CellOptionsLeaveTheBlockWayAlone) {
  const std::vector<std::string> args = {"--region", "0,0,15,7", "--to", "8,8"};
  WriteFiles();
  ASSERT_EQ(Copy(args).exitCode, 0);
  const auto plain = Files();
  // Rewritten so that the second run starts from the bytes the first one did.
  WriteFiles();
  std::vector<std::string> withCellOptions = args;
  withCellOptions.insert(withCellOptions.end(),
                         {"--statics-by", "block", "--keep-dst-statics", "--statics-z", "keep"});
  const CliResult r = Copy(withCellOptions);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Files(), plain);
}

TEST_F(CliCopyCells, OptionValuesOutsideTheirChoices) {
  for (const auto& [option, value] :
       {std::pair{"--statics-by", "cells"}, std::pair{"--statics-by", ""},
        std::pair{"--statics-z", "up"}}) {
    SCOPED_TRACE(std::string(option) + " " + value);
    WriteFiles();
    const auto before = Files();
    const CliResult r = Copy({"--region", "0,0,7,7", "--to", "0,0", option, value});
    // Exit 2 is the usage error, and an empty value is refused just as an unknown word is.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Files(), before);
  }
}

// --keep-dst-statics keeps the destination's record on a target cell; --statics-z keep leaves
// the z the fixed altitude would move.
TEST_F(CliCopyCells, TheCellWaysChoices) {
  // Target cells (11,11)-(12,12), in block (1,1), whose own record stands on (12,12).
  const std::vector<std::string> args = {"--statics-by", "cell", "--map", "--altitude",
                                         "fixed",        "--z",  "40,40", "--region",
                                         "1,1,2,2",      "--to", "11,11"};
  struct Case {
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {{}},
      {{"--keep-dst-statics"}},
      {{"--statics-z", "keep"}},
      {{"--keep-dst-statics", "--statics-z", "keep"}},
  };
  const std::vector<std::byte> sourceMapBytes = PatternMap(5, 4, 1);
  // The z a copied record gets when it follows the fixed altitude: its own z of 5, moved by 40
  // minus the land z of its source cell, clamped to a signed byte. 32 / 8 is the source's blocks
  // per column.
  const auto followed = [&](int x, int y) {
    return std::clamp(5 + 40 - CellAt(sourceMapBytes, x, y, 32 / 8).z, -128, 127);
  };
  for (const Case& c : cases) {
    WriteFiles();
    std::vector<std::string> all = args;
    all.insert(all.end(), c.extra.begin(), c.extra.end());
    const CliResult r = Copy(all);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const StaticsPair after = StaticsPair::Read(destIndex, destStatics, 6, 6);
    const std::vector<std::byte> records = after.Records(1, 1);
    std::vector<int> zs;  // of the records of block (1,1), in their order
    // Records are seven bytes long, so stepping by 7 from ZOffset visits the z of each one; the
    // int8 cast keeps negative z values.
    for (std::size_t at = TStaticRecLayout::ZOffset; at < records.size(); at += 7) {
      zs.push_back(static_cast<std::int8_t>(records[at]));
    }
    // Only the first extra is checked, which works because --keep-dst-statics comes first wherever
    // it is given; "keep" appears only as the value of --statics-z.
    const bool keepDest = c.extra.size() != 0 && c.extra[0] == "--keep-dst-statics";
    const bool zKept = std::find(c.extra.begin(), c.extra.end(), "keep") != c.extra.end();
    // A kept destination record stays first in the block, ahead of the copies from (1,1) and
    // (2,2). Without --keep-dst-statics, the record on target cell (12,12) is gone.
    std::vector<int> expected = keepDest ? std::vector<int>{5} : std::vector<int>{};
    expected.push_back(zKept ? 5 : followed(1, 1));
    expected.push_back(zKept ? 5 : followed(2, 2));
    EXPECT_EQ(zs, expected) << (c.extra.empty() ? "" : c.extra.back());
  }
}

// A record off its block in a block the copy reads: exit 1, the file and the block named,
// nothing changed.
TEST_F(CliCopyCells, BrokenRecordRefused) {
  // Record 0 is the one on (1,1) of block (0,0), and a y of 12 lies past the block's 8 rows. The
  // change comes before WriteFiles so that the file carries it.
  source.statics[TStaticRecLayout::YOffset] = std::byte{12};
  WriteFiles();
  const auto before = Files();
  const CliResult r =
      Copy({"--statics-by", "cell", "--map", "--region", "1,1,8,3", "--to", "9,13", "--direct"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("record 0 of source block (0, 0) at cells (0/0) in the statics file \"" +
                       sourceStatics + "\" stands on x 1, y 12"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Files(), before);
  // A refused cell copy prints no outcome line.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace quorvane::test
