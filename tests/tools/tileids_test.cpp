/*
 * Checks that tile data is recognised by its byte size alone, and that verification uses it to
 * check tile ids. TileDataOfSize picks the old or new layout and an item count from the size, and
 * refuses a size that fits neither layout or fits both. The TileIds fixture writes a small map,
 * index and statics into a temporary folder and runs VerifyFiles in three ways: with tile data
 * given, with tile data found beside the map, or with none. Land ids are held to a fixed 0x3FFF
 * limit, and static ids to the item count of the tile data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "tools/indexedstatics.hpp"
#include "tools/tiledata.hpp"
#include "tools/verify.hpp"

namespace quorvane::test {
namespace {

// Land part and one group of 32 items, in each layout.
constexpr std::uint64_t OldLand = 512 * (4 + 32 * 26);
// The cases treat a size as fitting a layout when it is that layout's land part plus a whole
// number of groups, each group adding 32 items.
constexpr std::uint64_t NewLand = 512 * (4 + 32 * 30);
constexpr std::uint64_t OldGroup = 4 + 32 * 37;
constexpr std::uint64_t NewGroup = 4 + 32 * 41;

TEST(TileData, SizeTellsLayoutAndItemCount) {
  struct Case {
    const char* name;
    std::uint64_t bytes;
    bool newLayout;
    std::uint64_t items;
  };
  const Case cases[] = {
      {"old land part alone", OldLand, false, 0},
      {"new land part alone", NewLand, true, 0},
      {"old, one group", OldLand + OldGroup, false, 32},
      {"new, two groups", NewLand + 2 * NewGroup, true, 64},
      {"old client files, 0x4000 items", OldLand + 512 * OldGroup, false, 0x4000},
      {"new client files, 0x10000 items", NewLand + 2048 * NewGroup, true, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Items come 32 to a group: two new groups give 64, and 512 old groups give 0x4000.
    const TileDataInfo info = TileDataOfSize("tiledata.mul", c.bytes);
    EXPECT_EQ(info.newLayout, c.newLayout);
    EXPECT_EQ(info.items, c.items);
  }
}

TEST(TileData, SizeThatFitsNeitherLayoutOrBothIsRefused) {
  const struct {
    std::uint64_t bytes;
    const char* said;
  } cases[] = {
      {0, "fits neither"},
      {OldLand - 1, "fits neither"},
      {OldLand + OldGroup + 1, "fits neither"},
      {NewLand + NewGroup - 4, "fits neither"},
      // The smallest size both layouts reach: 146 old groups or 82 new ones.
      {OldLand + 146 * OldGroup, "fits both"},
  };
  // 428032 + 146 x 1188 and 493568 + 82 x 1316 both come to 601480, so this size is refused rather
  // than read as either layout.
  static_assert(OldLand + 146 * OldGroup == NewLand + 82 * NewGroup);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    try {
      TileDataOfSize("/maps/tiledata.mul", c.bytes);
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      const std::string text = e.what();
      // An rfind from position 0 matches only at the start, so this checks that the message begins
      // with the path, the size and the verdict.
      EXPECT_EQ(text.rfind("The tile data \"/maps/tiledata.mul\" holds " + std::to_string(c.bytes) +
                               " bytes, which " + c.said,
                           0),
                0u)
          << text;
    }
  }
}

// A custom map 16 cells square (2 x 2 blocks) whose land and statics hold ids at and past the
// limits, and tile data of 64 items in either layout.
class TileIds : public ::testing::Test {
 protected:
  TileIds() {
    // Block 0 holds only the largest accepted land id and gives no finding; the other two cells
    // are past 0x3FFF.
    SetCell(map, 0, 0, 2, {0x3FFF, 0});    // the last land id there is
    SetCell(map, 9, 2, 2, {0x4000, 1});    // block 2 (1, 0)
    SetCell(map, 15, 15, 2, {0xFFFF, 2});  // block 3 (1, 1)
    WriteBytes(mapPath, map);
    std::vector<std::byte> records;
    // The ids sit on both sides of the 64-item count: 63 is the last known item, so only 64 and
    // 0xFFFF are reported.
    for (const auto& [id, x, y] : {std::tuple{63, 2, 3}, {64, 4, 5}, {0xFFFF, 7, 7}}) {
      std::vector<std::byte> record(TStaticRecLayout::Size);
      WriteU16LE(record.data() + TStaticRecLayout::IdOffset, static_cast<std::uint16_t>(id));
      record[TStaticRecLayout::XOffset] = static_cast<std::byte>(x);
      record[TStaticRecLayout::YOffset] = static_cast<std::byte>(y);
      records.insert(records.end(), record.begin(), record.end());
    }
    statics.statics = records;
    // Block 1 covers cells x 0 to 7 and y 8 to 15, so local (4, 5) and (7, 7) become cells (4, 13)
    // and (7, 15) in the findings.
    statics.Set(1, 0, static_cast<std::uint32_t>(records.size()));  // block 1 (0, 1)
    statics.Write(indexPath, staticsPath);
  }

  VerifyReport Run(const std::string& tileData) const {
    // An empty tile data path makes verification look for tile data beside the map.
    VerifyRequest request{mapPath, indexPath, staticsPath, "16", 1000};
    request.tileDataPath = tileData;
    SilentProgress progress;
    return VerifyFiles(request, progress);
  }

  TempDir dir;
  std::string mapPath = dir.File("map9.mul");
  std::string indexPath = dir.File("staidx9.mul");
  std::string staticsPath = dir.File("statics9.mul");
  std::vector<std::byte> map = std::vector<std::byte>(4 * MapBlockLayout::Size);
  IndexedStatics statics{4};
};

const std::vector<Finding> LandFindings = {
    {Severity::Warning, FindingCode::LandIdOutOfRange, 2, 1, 0,
     "Cell (9, 2) has land tile id 0x4000 (16384); land ids stop at 0x3FFF."},
    {Severity::Warning, FindingCode::LandIdOutOfRange, 3, 1, 1,
     "Cell (15, 15) has land tile id 0xFFFF (65535); land ids stop at 0x3FFF."},
};

TEST_F(TileIds, LandIdsAreCheckedWithoutTileData) {
  // No tile data is given and none lies in the folder, so tileData stays empty and only land ids
  // are checked.
  const VerifyReport report = Run("");
  EXPECT_FALSE(report.tileData);
  EXPECT_EQ(report.findings.Findings(), LandFindings);
  EXPECT_EQ(report.findings.CountOf(Severity::Error), 0u);
  EXPECT_EQ(CodeName(FindingCode::LandIdOutOfRange), "land-id-out-of-range");
}

TEST_F(TileIds, StaticIdsAreCheckedAgainstTileDataOfEitherLayout) {
  struct Case {
    const char* name;
    std::string file;  // in the map's folder
    std::uint64_t bytes;
    bool given;  // else found beside the map
    bool newLayout;
  };
  const Case cases[] = {
      {"old layout, given", "old.mul", OldLand + 2 * OldGroup, true, false},
      {"new layout, given", "new.mul", NewLand + 2 * NewGroup, true, true},
      {"found beside the map in another letter case", "TileData.MUL", NewLand + 2 * NewGroup, false,
       true},
  };
  std::vector<Finding> expected = {
      LandFindings[0],
      LandFindings[1],
  };
  // The static findings go in front because findings come in block order, and block 1 comes before
  // blocks 2 and 3.
  expected.insert(
      expected.begin(),
      {{Severity::Warning, FindingCode::StaticIdOutOfRange, 1, 0, 1,
        "The static at cell (4, 13) has id 0x40 (64), past the 64 items the tile data knows."},
       {Severity::Warning, FindingCode::StaticIdOutOfRange, 1, 0, 1,
        "The static at cell (7, 15) has id 0xFFFF (65535), past the 64 items the tile data "
        "knows."}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.file);
    // A sparse file of the right size is enough, since its size alone sets the layout and the item
    // count.
    MakeSparseFile(path, c.bytes);
    const VerifyReport report = Run(c.given ? path : "");
    ASSERT_TRUE(report.tileData);
    EXPECT_EQ(report.tileData->path, path);
    EXPECT_EQ(report.tileData->items, 64u);
    EXPECT_EQ(report.tileData->newLayout, c.newLayout);
    EXPECT_EQ(report.findings.Findings(), expected);
    // Removing the file keeps the next case from finding it beside the map.
    std::filesystem::remove(path);
  }
}

TEST_F(TileIds, TileDataOfNoLayoutIsRefusedNamingIt) {
  for (const char* name : {"odd.mul", "tiledata.mul"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    // One byte past two old groups fits neither layout; the file is given in one case and found
    // under its usual name in the other.
    MakeSparseFile(path, OldLand + 2 * OldGroup + 1);
    try {
      Run(std::string(name) == "odd.mul" ? path : "");
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_NE(std::string(e.what()).find(Quoted(path)), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
  }
}

// Every cell of a block is looked at, and a block without a place is named by its index alone.
TEST(LandIds, EveryCellOfEveryBlockIsLookedAt) {
  std::vector<std::byte> blocks(2 * MapBlockLayout::Size);
  for (std::size_t c = 0; c < 2 * MapBlockLayout::CellsPerBlock; ++c) {
    const std::size_t block = c / MapBlockLayout::CellsPerBlock;
    WriteU16LE(blocks.data() + block * MapBlockLayout::Size + MapBlockLayout::CellsOffset +
                   (c % MapBlockLayout::CellsPerBlock) * MapCellLayout::Size,
               0x4000);
  }
  FindingList findings(1000);
  // Blocks are numbered from 5. With this grid block 5 sits at (2, 1), so its first cell is (16,
  // 8). Block 6 has no place, so its cells are named within the block, up to (7, 7).
  CheckLandIds(blocks, 5, BlockGrid{2, 6}, findings);
  findings.Finish();
  // All 2 x 64 cells hold 0x4000, one past the land limit, so every cell gives a finding.
  ASSERT_EQ(findings.CountOf(FindingCode::LandIdOutOfRange), 128u);
  EXPECT_EQ(BlockName(findings.Findings().front()), "block 5 (2, 1)");
  EXPECT_EQ(findings.Findings().front().text,
            "Cell (16, 8) has land tile id 0x4000 (16384); land ids stop at 0x3FFF.");
  EXPECT_EQ(BlockName(findings.Findings().back()), "block 6");
  EXPECT_EQ(findings.Findings().back().text,
            "Cell (7, 7) of the block has land tile id 0x4000 (16384); land ids stop at 0x3FFF.");
}

}  // namespace
}  // namespace quorvane::test
