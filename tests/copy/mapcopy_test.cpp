/*
 * These tests check the map cell copy against the plain cell-by-cell copy in ExpectedCopy, once in
 * whole-file mode and once in direct mode, as chosen by the bool parameter. SetUp writes two
 * pattern maps of different shapes to a temporary folder. Each test builds a CopyRequest with
 * Request, runs it, reads the destination back with Result and compares it with the expected
 * bytes. A RecordingProgress collects the progress calls, so tests can check texts, percentages
 * and that every window is closed again. Other tests cover altitude modes, skip lists, refused
 * regions, unopenable files, copies within one file and container destinations.
 */
#include "copy/mapcopy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copy/altitude.hpp"
#include "copy/copycommand.hpp"
#include "copy/expectedcopy.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/layout.hpp"
#include "core/outputs.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

using test::Cell;
using test::CellAt;
using test::PlainRegion;
using test::ReadBytes;
using test::SetCell;
using test::WriteBytes;

// Turns each character into one byte, so definitions text can be written with WriteBytes.
std::vector<std::byte> Text(const std::string& text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

// Every test runs in whole-file mode and in direct mode.
class MapCopy : public ::testing::TestWithParam<bool> {
 protected:
  // Source 32 x 32 cells (4 blocks per column), destination 24 x 48 (6 blocks per column):
  // different blocks per column show any cell put into the wrong block.
  static constexpr int SourceAcross = 4, SourceBlocks = 4, DestAcross = 3, DestBlocks = 6;

  // The in-memory source and dest keep the maps as written, and every expectation is computed from
  // them, so a test that changes source must write it to disk again.
  void SetUp() override {
    source = test::PatternMap(SourceAcross, SourceBlocks, 11);
    dest = test::PatternMap(DestAcross, DestBlocks, 22);
    WriteBytes(sourcePath, source);
    WriteBytes(destPath, dest);
  }

  // Marks the map for copying and takes the mode from the test parameter. Tests change single
  // fields of the result before running it.
  CopyRequest Request(int x1, int y1, int x2, int y2, int destX, int destY) const {
    CopyRequest r;
    r.sourceMapPath = sourcePath;
    r.destMapPath = destPath;
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    r.destX = destX;
    r.destY = destY;
    r.copyMap = true;
    r.wholeFile = GetParam();
    r.definitionsPath = definitionsPath;
    r.sourceSizeText = r.destSizeText = "???";
    r.sourceBlocksPerColumn = SourceBlocks;
    r.destBlocksPerColumn = DestBlocks;
    return r;
  }

  // The fields are listed in PlainRegion's member order, so ExpectedCopy sees the same region and
  // the same blocks per column as the engine.
  static PlainRegion Plain(const CopyRequest& r) {
    return {
        r.x1, r.y1, r.x2, r.y2, r.destX, r.destY, r.sourceBlocksPerColumn, r.destBlocksPerColumn};
  }

  std::vector<std::byte> Result() const { return ReadBytes(destPath); }

  // dir is declared before the paths because their initializers call dir.File, and members are
  // built in declaration order.
  test::TempDir dir;
  std::string sourcePath = dir.File("source.mul");
  std::string destPath = dir.File("dest.mul");
  std::string definitionsPath = dir.File("definitions.ini");
  std::vector<std::byte> source, dest;
  // One recorder is shared by every run in a test, so its calls pile up across loop iterations.
  test::RecordingProgress progress;
};

// The value true runs in whole-file mode and false in direct mode.
INSTANTIATE_TEST_SUITE_P(Modes, MapCopy, ::testing::Values(true, false), test::ModeName);

// Each cell takes three bytes. Every other byte must stay as it was, so a write to a neighbouring
// cell or to the wrong block fails here.
TEST_P(MapCopy, OneCellChangesOnlyItsThreeBytes) {
  SetCell(source, 13, 21, SourceBlocks, {0xBEEF, -7});
  WriteBytes(sourcePath, source);
  RunCopy(Request(13, 21, 13, 21, 5, 40), progress);

  const auto result = Result();
  ASSERT_EQ(result.size(), dest.size());
  const auto at = static_cast<std::size_t>(CellOffset(5, 40, DestBlocks));
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (i < at || i >= at + 3) {
      ASSERT_EQ(result[i], dest[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(CellAt(result, 5, 40, DestBlocks), (Cell{0xBEEF, -7}));
}

// The source is 32 x 32 cells and the destination 24 x 48, so the cases reach the far edges. For
// example, "one row" copies x 1..24 at y 31 into the 24 cells of the destination's last row, 47.
TEST_P(MapCopy, RegionsMatchTheCellByCellCopy) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, destX, destY;
  };
  const Case cases[] = {
      {"across block borders, unaligned", 6, 0, 9, 31, 3, 5},
      {"whole width of the destination", 0, 0, 23, 31, 0, 16},
      {"unaligned both ways", 9, 3, 26, 30, 2, 13},
      {"one column of six rows", 0, 0, 0, 5, 17, 40},
      {"one row", 1, 31, 24, 31, 0, 47},
      {"last cell to last cell", 31, 31, 31, 31, 23, 47},
  };
  for (const Case& c : cases) {
    // The destination is rewritten before each case, so no case builds on the one before, matching
    // ExpectedCopy's use of the original dest.
    WriteBytes(destPath, dest);
    const CopyRequest r = Request(c.x1, c.y1, c.x2, c.y2, c.destX, c.destY);
    RunCopy(r, progress);
    EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(r))) << c.what;
  }
}

// Columns 6..9 give percentages by integer division of x * 100 by 9: 600/9 = 66, 700/9 = 77, 800/9
// = 88 and 900/9 = 100. Only whole-file mode adds the load and save messages.
TEST_P(MapCopy, ProgressTexts) {
  RunCopy(Request(6, 0, 9, 3, 0, 0), progress);
  std::vector<std::string> expected = {"open 0"};
  if (GetParam()) {
    expected.insert(expected.end(),
                    {"info 0 Loading source map into memory ...", "messages 0",
                     "info 0 Loading destination map into memory ...", "messages 0"});
  }
  expected.push_back("info 0 Copying map ...");
  // x * 100 div X2 with absolute columns: the first column of 6..9 already shows 66.
  for (const char* percent : {"66", "77", "88", "100"}) {
    expected.insert(expected.end(), {std::string("percent 0 ") + percent,
                                     "second 0 Skiped Tiles: 0", "messages 0"});
  }
  if (GetParam())
    expected.insert(expected.end(), {"info 0 Saving destination map ...", "messages 0"});
  expected.insert(expected.end(), {"linger 0 2000", "close 0"});
  EXPECT_EQ(progress.Calls(), expected);
}

// With x1 = x2 = 0 the single column must report 100 alone. OpenWindows of 0 shows that the window
// is closed after the run.
TEST_P(MapCopy, FirstColumnAloneShowsAHundredPercent) {
  const CopyRequest r = Request(0, 0, 0, 5, 3, 3);
  RunCopy(r, progress);
  EXPECT_EQ(progress.Of("percent"), std::vector<std::string>{"100"});
  EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(r)));
  EXPECT_EQ(progress.OpenWindows(), 0);
}

// Worked sums: adding 10 to 120 gives 130, held to 127, and -120 becomes -110. Adding -10 gives
// 110, and -130 is held to -128. A fixed range of 0..1 always yields 0, because the upper bound is
// never drawn.
TEST_P(MapCopy, FixedAndAddedAltitudes) {
  // Altitudes near both ends, so that adding shows the sums held to -128..127.
  for (int x = 2; x <= 3; ++x) {
    for (int y = 0; y <= 7; ++y) {
      const Cell c = CellAt(source, x, y, SourceBlocks);
      SetCell(source, x, y, SourceBlocks, {c.tile, static_cast<std::int8_t>(y % 2 ? 120 : -120)});
    }
  }
  WriteBytes(sourcePath, source);
  struct Case {
    AltitudeMode mode;
    int z1, z2;
    std::function<std::int8_t(std::int8_t)> newZ;
  };
  // KeepAltitude ignores z1 and z2, and adding 0 leaves every altitude unchanged.
  const Case cases[] = {
      {AltitudeMode::KeepAltitude, 50, -50, [](std::int8_t z) { return z; }},
      {AltitudeMode::FixedAltitude, 5, 5, [](std::int8_t) -> std::int8_t { return 5; }},
      {AltitudeMode::FixedAltitude, 0, 1, [](std::int8_t) -> std::int8_t { return 0; }},
      {AltitudeMode::AddAltitude, 0, 0, [](std::int8_t z) { return z; }},
      {AltitudeMode::AddAltitude, 10, 10,
       [](std::int8_t z) -> std::int8_t { return z == 120 ? 127 : -110; }},
      {AltitudeMode::AddAltitude, -10, -10,
       [](std::int8_t z) -> std::int8_t { return z == 120 ? 110 : -128; }},
  };
  for (const Case& c : cases) {
    WriteBytes(destPath, dest);
    CopyRequest r = Request(2, 0, 3, 7, 10, 10);
    r.mode = c.mode;
    r.z1 = c.z1;
    r.z2 = c.z2;
    RunCopy(r, progress);
    EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(r), c.newZ))
        << static_cast<int>(c.mode) << " " << c.z1 << " " << c.z2;
  }
}

// The destination gets 4 blocks per column and the source's bytes, so the whole 32 x 32 region
// fits. With bounds 10 and -10, every result lies in -10..9: the larger bound is left out.
TEST_P(MapCopy, RandomAltitudesStayInRange) {
  CopyRequest r = Request(0, 0, 31, 31, 0, 0);
  r.destBlocksPerColumn = 4;
  WriteBytes(destPath, source);  // any map of the right size
  r.mode = AltitudeMode::FixedAltitude;
  r.z1 = 10;
  r.z2 = -10;
  RunCopy(r, progress);
  const auto result = Result();
  bool sawLow = false;
  for (int x = 0; x <= 31; ++x) {
    for (int y = 0; y <= 31; ++y) {
      const Cell got = CellAt(result, x, y, 4);
      EXPECT_EQ(got.tile, CellAt(source, x, y, SourceBlocks).tile);
      ASSERT_GE(got.z, -10);
      ASSERT_LE(got.z, 9);
      sawLow = sawLow || got.z < 0;
    }
  }
  EXPECT_TRUE(sawLow);  // drawn from the smaller bound up, whatever the order of the two
}

// A generator reseeded with 0 must yield the smaller bound on its first draw. FixedAltitude with
// 50 and 3 gives 3. For AddAltitude the cell is first set to altitude 20, so the expected result
// is 20 + 3 = 23.
TEST_P(MapCopy, FirstDrawFromAFreshGeneratorIsTheLowerBound) {
  const std::pair<AltitudeMode, std::int8_t> cases[] = {
      {AltitudeMode::FixedAltitude, 3},  // Z1 = 50, Z2 = 3: the smaller one
      {AltitudeMode::AddAltitude,
       static_cast<std::int8_t>(CellAt(source, 4, 4, SourceBlocks).z + 3)},
  };
  for (const auto& [mode, z] : cases) {
    WriteBytes(destPath, dest);
    CopyRequest r = Request(4, 4, 4, 4, 0, 0);
    r.mode = mode;
    r.z1 = 50;
    r.z2 = 3;
    if (mode == AltitudeMode::AddAltitude) {
      SetCell(source, 4, 4, SourceBlocks, {1, 20});
      WriteBytes(sourcePath, source);
    }
    // Resetting the generator makes the first draw of this run predictable.
    ProgramRandom().Reseed(0);  // as at program start
    RunCopy(r, progress);
    EXPECT_EQ(CellAt(Result(), 0, 0, DestBlocks).z,
              mode == AltitudeMode::AddAltitude ? std::int8_t{23} : z);
  }
}

// Column 6 holds the tiles top to bottom and column 7 holds them in reverse, so each tile is
// copied twice. Set2 lists 16, $11, 18 and 16 again. Of the eight tiles, 16, 17, 18 and the second
// 16 are skipped, which gives a count of 4 * 2 = 8. OutOfRange must match neither 0 nor 65535.
TEST_P(MapCopy, SkipLists) {
  WriteBytes(definitionsPath, Text("[Set2]\nMap=16,$11 18, 16\n"
                                   "[OutOfRange]\nMap=-5, 65536\n"
                                   "[none]\nMap=16\n"
                                   "[NoMap]\nOther=16\n"));
  const std::uint16_t tiles[] = {16, 17, 18, 19, 16, 0, 65535, 168};
  for (int y = 0; y < 8; ++y) {
    const Cell c = CellAt(source, 6, y, SourceBlocks);
    SetCell(source, 6, y, SourceBlocks, {tiles[y], c.z});
    SetCell(source, 7, y, SourceBlocks, {tiles[7 - y], c.z});
  }
  WriteBytes(sourcePath, source);
  struct Case {
    const char* name;
    std::vector<std::uint16_t> skipped;
  };
  const Case cases[] = {
      {"Set2", {16, 17, 18}},
      {"sET2", {16, 17, 18}},  // section names without regard to case
      {"OutOfRange", {}},
      {"none", {}},  // the text "none" is no list, whatever the file holds
      {"", {}},
      {"NoMap", {}},
  };
  for (const Case& c : cases) {
    WriteBytes(destPath, dest);
    // A new recorder per case makes back() the final skip count of this run alone.
    test::RecordingProgress recorder;
    CopyRequest r = Request(6, 0, 7, 7, 1, 1);
    r.skipListName = c.name;
    RunCopy(r, recorder);
    const auto skip = [&](std::uint16_t tile) {
      return std::find(c.skipped.begin(), c.skipped.end(), tile) != c.skipped.end();
    };
    EXPECT_EQ(Result(), test::ExpectedCopy(
                            source, dest, Plain(r), [](std::int8_t z) { return z; }, skip))
        << c.name;
    int count = 0;
    for (const std::uint16_t tile : tiles) count += skip(tile) ? 2 : 0;
    EXPECT_EQ(recorder.Of("second").back(), "Skiped Tiles: " + std::to_string(count)) << c.name;
  }
}

// A list the definitions do not hold would copy every cell it was meant to keep.
TEST_P(MapCopy, MissingSkipListStopsBeforeAnyFileIsWritten) {
  WriteBytes(definitionsPath, Text("[Set2]\nMap=16\n"));
  for (const auto& [name, file] : {std::pair{"NoSuchList", definitionsPath},
                                   std::pair{"Set2", definitionsPath + ".missing"}}) {
    CopyRequest r = Request(0, 0, 7, 7, 0, 0);
    r.skipListName = name;
    r.definitionsPath = file;
    EXPECT_THROW(RunCopy(r, progress), InputRefused) << name;
    EXPECT_EQ(Result(), dest) << name;
    EXPECT_EQ(progress.WindowsOpened(), 0) << name;
  }
}

// The inner loop runs over y, so (2,2) is visited before (2,3). If the skipped cell used up a
// draw, (2,3) would not get -128, the lower bound that the reseeded generator yields first.
TEST_P(MapCopy, SkippedCellsDrawNoAltitude) {
  WriteBytes(definitionsPath, Text("[First]\nMap=7\n"));
  SetCell(source, 2, 2, SourceBlocks, {7, 0});  // visited first, skipped
  SetCell(source, 2, 3, SourceBlocks, {8, 0});  // so this one gets the first draw
  WriteBytes(sourcePath, source);
  CopyRequest r = Request(2, 2, 2, 3, 0, 0);
  r.skipListName = "First";
  r.mode = AltitudeMode::FixedAltitude;
  r.z1 = 127;
  r.z2 = -128;
  ProgramRandom().Reseed(0);
  RunCopy(r, progress);
  const auto result = Result();
  EXPECT_EQ(CellAt(result, 0, 0, DestBlocks), CellAt(dest, 0, 0, DestBlocks));
  EXPECT_EQ(CellAt(result, 0, 1, DestBlocks), (Cell{8, -128}));
}

// "1,2," has an empty last entry and "1 two" has a word that is no number. Both are refused with
// ConversionError before any window opens.
TEST_P(MapCopy, BadSkipEntryStopsBeforeAnyFileIsOpened) {
  WriteBytes(definitionsPath, Text("[Trailing]\nMap=1,2,\n[Word]\nMap=1 two\n"));
  for (const char* name : {"Trailing", "Word"}) {
    CopyRequest r = Request(0, 0, 7, 7, 0, 0);
    r.skipListName = name;
    EXPECT_THROW(RunCopy(r, progress), ConversionError) << name;
    EXPECT_EQ(Result(), dest) << name;
  }
  EXPECT_EQ(progress.WindowsOpened(), 0);
}

// Worked bounds: the source is 32 cells wide, so x2 = 32 overflows. The destination is 24 wide, so
// destX 21 plus 4 columns reaches 24. Its rows end at 47, so 45 plus 4 reaches 48. In bothBad both
// the source and the destination overflow, and the source message wins.
TEST_P(MapCopy, RegionOutsideAFileIsRefusedAndNothingWritten) {
  struct Case {
    const char* what;
    CopyRequest request;
    const char* message;
  };
  const char* Src = "Region does not fit into the source map file.";
  const char* Dst = "Region does not fit into the destination map file.";
  auto noBlocks = Request(0, 0, 1, 1, 0, 0);
  noBlocks.sourceBlocksPerColumn = 0;  // a custom height below 8
  auto noDestBlocks = Request(0, 0, 1, 1, 0, 0);
  noDestBlocks.destBlocksPerColumn = 0;
  auto bothBad = Request(0, 0, 32, 1, 30, 0);
  const Case cases[] = {
      {"source column past the file", Request(0, 0, 32, 0, 0, 0), Src},
      {"source row past its column", Request(0, 30, 1, 32, 0, 0), Src},
      {"negative source corner", Request(-1, 0, 1, 1, 0, 0), Src},
      {"source without whole blocks", noBlocks, Src},
      {"source reported first", bothBad, Src},
      {"destination column past the file", Request(0, 0, 3, 3, 21, 0), Dst},
      {"destination row past its column", Request(0, 0, 3, 3, 0, 45), Dst},
      {"negative destination", Request(0, 0, 3, 3, -1, 0), Dst},
      {"negative destination row", Request(0, 0, 3, 3, 0, -2), Dst},
      {"destination without whole blocks", noDestBlocks, Dst},
  };
  // A run that returns counts as a failure. A refusal must carry the exact message and leave the
  // destination untouched.
  for (const Case& c : cases) {
    try {
      RunCopy(c.request, progress);
      ADD_FAILURE() << c.what;
    } catch (const InputRefused& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_EQ(Result(), dest) << c.what;
  }
  EXPECT_EQ(progress.WindowsOpened(), 0);
}

// The plan takes the copy's file locks and opens the maps. A different map is then put under the
// source's name before CopyMapCells runs, and the result must still match the original source. The
// result is read only after Commit.
TEST_P(MapCopy, TheCopyWorksFromTheMapsItsPlanOpened) {
  const CopyRequest r = Request(0, 0, 15, 15, 4, 8);
  CommandLocks locks;
  locks.ForWriting(destPath);
  locks.ForReading(sourcePath);
  CommandOutputs outputs(locks);
  MapCopyPlan plan = PlanMapCopy(r, outputs);
  // Whatever stands under the source's name after the check is never read.
  std::filesystem::rename(sourcePath, dir.File("moved.mul"));
  WriteBytes(sourcePath, test::PatternMap(SourceAcross, SourceBlocks, 99));
  CopyMapCells(plan, progress);
  outputs.Commit();
  EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(r)));
}

// The file ends after the three bytes of cell (20, 47). A region of x 0..7 placed at 13 covers x
// 13..20, so its last cell is exactly the file's last cell. Widening the region to x 8 reaches x
// 21 and must be refused.
TEST_P(MapCopy, FileEndingInsideABlock) {
  // The destination ends right after cell (23, 47), the last of its last block, less the
  // header-free tail: the region fits up to there, one cell further does not.
  const auto end = static_cast<std::size_t>(CellOffset(20, 47, DestBlocks) + 3);
  dest.resize(end);
  WriteBytes(destPath, dest);
  const CopyRequest fits = Request(0, 0, 7, 31, 13, 16);
  RunCopy(fits, progress);
  EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(fits)));

  WriteBytes(destPath, dest);
  EXPECT_THROW(RunCopy(Request(0, 0, 8, 31, 13, 16), progress), InputRefused);
  EXPECT_EQ(Result(), dest);
}

// Maps of several of the writer's windows (4,096 blocks each), whose block columns of 250 and
// 300 blocks straddle the windows' borders, as a plain file and as a container whose entries
// stand in reverse order.
TEST_P(MapCopy, MapsOfSeveralWindows) {
  // The source is 18 x 250 blocks, that is 144 x 2000 cells. The destination is 20 x 300 blocks,
  // that is 160 x 2400 cells. The column case writes to x 159, the destination's last column, rows
  // 400..2399.
  constexpr int BigSource = 250, BigDest = 300;
  source = test::PatternMap(18, BigSource, 33);
  dest = test::PatternMap(20, BigDest, 44);
  WriteBytes(sourcePath, source);
  const std::string containerPath = dir.File("map0LegacyMUL.uop");
  test::ContainerSpec reversed;
  reversed.capacity = 2;
  reversed.entries = test::MapEntriesOf(0, dest);
  reversed.tables = {{1, 0}};
  const std::vector<std::byte> container = test::BuildContainer(reversed).bytes;

  struct Case {
    const char* what;
    int x1, y1, x2, y2, destX, destY;
  };
  const Case cases[] = {
      {"unaligned both ways", 30, 100, 140, 1900, 27, 213},
      {"the whole source", 0, 0, 143, 1999, 5, 7},
      {"one column through every window", 77, 0, 77, 1999, 159, 400},
  };
  for (const Case& c : cases) {
    CopyRequest r = Request(c.x1, c.y1, c.x2, c.y2, c.destX, c.destY);
    r.sourceBlocksPerColumn = BigSource;
    r.destBlocksPerColumn = BigDest;
    // The expected bytes are computed once from the original dest and serve both the plain-file
    // run and the container run.
    const auto expected = test::ExpectedCopy(source, dest, Plain(r));

    WriteBytes(destPath, dest);
    RunCopy(r, progress);
    EXPECT_EQ(Result(), expected) << c.what;

    // The container is rebuilt before each run. MulOf then takes its entry 0 out for comparison as
    // map bytes.
    WriteBytes(containerPath, container);
    r.destMapPath = containerPath;
    RunCopy(r, progress);
    EXPECT_EQ(test::MulOf(test::ReadContainerStrictly(ReadBytes(containerPath)), 0), expected)
        << c.what << ", into a container";
  }
}

// Permission bits 0444 leave the source readable only, so the copy must work without write access
// to it.
TEST_P(MapCopy, ReadOnlySourceCopies) {
  ASSERT_EQ(::chmod(sourcePath.c_str(), 0444), 0);
  const CopyRequest r = Request(0, 0, 15, 15, 4, 4);
  RunCopy(r, progress);
  EXPECT_EQ(Result(), test::ExpectedCopy(source, dest, Plain(r)));
}

// The file of a running program cannot be opened for writing by anyone, root included, so this
// proves the source is opened for reading only even where permissions do not bind.
TEST_P(MapCopy, SourceNoOneMayWriteCopies) {
  // The expected copy is computed from the running program's first MapBlockLayout::Size bytes
  // alone, with one block per column.
  const std::string program = test::RunningProgram();
  // The region lies in the program's first block.
  std::vector<std::byte> firstBlock(MapBlockLayout::Size);
  std::ifstream(program, std::ios::binary)
      .read(reinterpret_cast<char*>(firstBlock.data()),
            static_cast<std::streamsize>(firstBlock.size()));
  CopyRequest r = Request(0, 0, 7, 7, 3, 3);
  r.sourceMapPath = program;
  r.sourceBlocksPerColumn = 1;
  RunCopy(r, progress);
  EXPECT_EQ(Result(), test::ExpectedCopy(firstBlock, dest, Plain(r)));
}

// Copying x 0..19 to (12, 5) in the same file overlaps source and destination. Blocks per column
// are set to the source's because both are one file.
TEST_P(MapCopy, SameFileReadsEveryCellAsItWas) {
  // Overlapping regions in one file: the copy reads cells it has already written unless it
  // reads the map as it was when the run began.
  WriteBytes(destPath, source);
  CopyRequest r = Request(0, 0, 19, 19, 12, 5);
  r.sourceMapPath = destPath;
  r.destBlocksPerColumn = SourceBlocks;
  RunCopy(r, progress);
  EXPECT_EQ(Result(), test::ExpectedCopy(source, source, Plain(r)));

  // The same file under another name.
  WriteBytes(destPath, source);
  // This is a second name for the same file, so the copy cannot tell from the paths that the two
  // files are the same.
  test::MakeSecondName(destPath, dir.File("link.mul"));
  r.sourceMapPath = dir.File("link.mul");
  r.x1 = 4;
  r.destX = 14;
  r.destY = 0;
  RunCopy(r, progress);
  EXPECT_EQ(Result(), test::ExpectedCopy(source, source, Plain(r)));
}

// Whole-file mode throws IoError. Direct mode throws FileOpenError, which names the operation and
// path. When both files are missing, the source is reported. Afterwards the destination is
// unchanged and the missing file has not been created.
TEST_P(MapCopy, FilesThatCannotBeOpened) {
  struct Case {
    std::string sourcePath, destPath;
    const char* operation;
    std::string path;
  };
  const std::string missing = dir.File("missing.mul");
  const Case cases[] = {
      {missing, destPath, "Read source map", missing},
      {sourcePath, missing, "Read destination map", missing},
      {missing, dir.File("missing too.mul"), "Read source map", missing},
  };
  for (const Case& c : cases) {
    CopyRequest r = Request(0, 0, 3, 3, 0, 0);
    r.sourceMapPath = c.sourcePath;
    r.destMapPath = c.destPath;
    if (GetParam()) {
      // A whole-file load that fails is an input/output error.
      EXPECT_THROW(RunCopy(r, progress), IoError);
    } else {
      try {
        RunCopy(r, progress);
        ADD_FAILURE() << c.operation;
      } catch (const FileOpenError& e) {
        EXPECT_EQ(e.Operation(), c.operation);
        EXPECT_EQ(e.Path(), c.path);
      }
    }
    EXPECT_EQ(progress.OpenWindows(), 0);
  }
  EXPECT_EQ(Result(), dest);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// With copyMap false, nothing is opened, so even a missing source raises no error and no window
// appears.
TEST_P(MapCopy, NothingTickedTouchesNothing) {
  CopyRequest r = Request(0, 0, 3, 3, 0, 0);
  r.copyMap = false;
  r.sourceMapPath = dir.File("missing.mul");
  RunCopy(r, progress);
  EXPECT_EQ(progress.WindowsOpened(), 0);
  EXPECT_EQ(Result(), dest);
}

}  // namespace
}  // namespace quorvane
