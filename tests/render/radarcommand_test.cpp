#include "render/radarcommand.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "render/bytesource.hpp"
#include "render/radarfixtures.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

constexpr std::uint64_t Block = MapBlockLayout::Size;

TEST(ShapeOfMap, KnownMapsTakeTheirSizeAndOthersTheirHeight) {
  const Recognition tokuno{"Tokuno", "1448x1448"};
  const Recognition unknown{std::string(UnknownCustomName), "???"};
  struct Case {
    const char* what;
    Recognition map;
    std::uint64_t size;
    const char* height;
    MapShape shape;
  };
  const Case cases[] = {
      {"known map, no height", tokuno, 6'421'156, "0", {181, 181}},
      {"known map, its height wins", tokuno, 6'421'156, "64", {181, 181}},
      {"custom height", unknown, 3 * 2 * Block, "16", {3, 2}},
      {"height rounded down to whole blocks", unknown, 3 * 2 * Block, "23", {3, 2}},
      {"an incomplete last column is left out", unknown, 3 * 2 * Block + 391, "16", {3, 2}},
      {"hexadecimal height", unknown, 4 * Block, "$20", {1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MapShape shape = ShapeOfMap(c.map, c.size, c.height);
    EXPECT_EQ(shape.blocksAcross, c.shape.blocksAcross);
    EXPECT_EQ(shape.blocksPerColumn, c.shape.blocksPerColumn);
  }
}

TEST(ShapeOfMap, RefusesAMapItCannotPlace) {
  const Recognition tokuno{"Tokuno", "1448x1448"};
  const Recognition unknown{std::string(UnknownCustomName), "???"};
  struct Case {
    Recognition map;
    std::uint64_t size;
    const char* height;
    const char* message;
  };
  const Case cases[] = {
      {unknown, Block, "0", "Cannot render unknown map!"},
      {unknown, Block, "7", "Map height must be at least 8!"},
      {unknown, Block, "-16", "Map height must be at least 8!"},
      {unknown, Block, "00", "Map height must be at least 8!"},
      {unknown, 2 * Block - 1, "16", "The map file is smaller than one column of that height!"},
      {unknown, 0, "8", "The map file is smaller than one column of that height!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    try {
      ShapeOfMap(c.map, c.size, c.height);
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The height is a number even where the map's own size decides, as for COPY.
  EXPECT_THROW(ShapeOfMap(tokuno, 6'421'156, "ab"), ConversionError);
  EXPECT_THROW(ShapeOfMap(unknown, Block, "8x"), ConversionError);
}

TEST(FindRadarColours, FindsTheFileBesideTheMapInAnyCase) {
  TempDir dir;
  WriteBytes(dir.File("map.mul"), {});
  EXPECT_EQ(FindRadarColours(dir.File("map.mul")), "");

  std::filesystem::create_directory(dir.File("radarcol.mul"));  // a folder is no palette
  WriteBytes(dir.File("radarcol.mul.bak"), {});
  EXPECT_EQ(FindRadarColours(dir.File("map.mul")), "");

#ifdef _WIN32
  GTEST_SKIP() << "names that differ only in case are one name here";
#endif
  WriteBytes(dir.File("RadarCol.MUL"), {});
  EXPECT_EQ(FindRadarColours(dir.File("map.mul")), dir.File("RadarCol.MUL"));
  WriteBytes(dir.File("RADARCOL.MUL"), {});
  EXPECT_EQ(FindRadarColours(dir.File("map.mul")), dir.File("RADARCOL.MUL"));
  // The map need not exist for its folder to be searched; a folder that is not there has none.
  EXPECT_EQ(FindRadarColours(dir.File("other.mul")), dir.File("RADARCOL.MUL"));
  EXPECT_EQ(FindRadarColours(dir.File("none/map.mul")), "");
}

// Another program changes an input's length once the drawing has begun (the first time the
// command lets events through). The command ends with an IoError naming that file, and neither
// the picture nor its temporary file is left. A mapped input cut short used to end the program
// with SIGBUS and leave the temporary file; one that grew gave a picture of no version of it.
TEST(RenderPicture, AnInputChangedWhileItIsDrawnEndsTheCommand) {
  // 16 x 1600 cells: four bands at one pixel a cell, drawn one after another.
  const MapShape shape{2, 200};
  const std::vector<std::byte> map = PatternMap(shape.blocksAcross, shape.blocksPerColumn, 3);
  const StaticsFiles statics = RandomStatics(shape, 4);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(2, map);
  const std::vector<std::byte> container = BuildContainer(layout).bytes;
  struct Case {
    const char* what;
    const char* mapName;
    const char* changed;
    std::uintmax_t newSize;  // bigger than the file: it grew
  };
  const Case cases[] = {
      {"the map cut short", "map.mul", "map.mul", 1000},
      {"the map grown", "map.mul", "map.mul", map.size() + 196},
      {"the statics cut short", "map.mul", "statics.mul", 0},
      {"the container cut short", "map2LegacyMUL.uop", "map2LegacyMUL.uop", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string mapName = c.mapName;
    WriteBytes(dir.File(mapName), mapName == "map.mul" ? map : container);
    WriteBytes(dir.File("staidx.mul"), statics.index);
    WriteBytes(dir.File("statics.mul"), statics.statics);
    const auto before = Names(dir);
    RenderPictureInput input;
    input.mapPath = dir.File(mapName);
    input.customHeightText = "1600";
    input.staticIndexPath = dir.File("staidx.mul");
    input.staticsPath = dir.File("statics.mul");
    input.outPath = dir.File("out.png");
    input.threads = 1;
    RecordingProgress windows;
    bool changed = false;
    windows.onMessages = [&] {
      if (changed) return;
      changed = true;
      std::filesystem::resize_file(dir.File(c.changed), c.newSize);
    };
    try {
      RenderPicture(input, windows);
      ADD_FAILURE() << "drawn";
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), ChangedWhileReadMessage(dir.File(c.changed)));
      EXPECT_NE(std::string(e.what()).find("changed while it was read"), std::string::npos);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Names(dir), before);
  }
}

// A picture of several bands, each compressed into many chunks on any thread: it decodes to
// the cell-by-cell picture, zlib takes its stream whole, checksum included, and the number of
// threads does not change a byte of the file.
TEST(RenderPicture, APictureOfManyBandsIsOneStreamWhateverTheThreads) {
  // 320 x 1040 cells of noise: three bands at one pixel a cell, about 300 KiB of data each.
  const MapShape shape{40, 130};
  const std::vector<std::byte> map = PatternMap(shape.blocksAcross, shape.blocksPerColumn, 5);
  const StaticsFiles statics = RandomStatics(shape, 6);
  TempDir dir;
  WriteBytes(dir.File("map.mul"), map);
  WriteBytes(dir.File("staidx.mul"), statics.index);
  WriteBytes(dir.File("statics.mul"), statics.statics);
  const CellRegion whole{0, 0, shape.Width() - 1, shape.Height() - 1};
  const auto expected =
      ReferencePicture({&map, shape, &statics.index, &statics.statics, nullptr, whole, 1});
  std::vector<std::byte> first;
  for (const unsigned threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(threads);
    RenderPictureInput input;
    input.mapPath = dir.File("map.mul");
    input.customHeightText = "1040";
    input.staticIndexPath = dir.File("staidx.mul");
    input.staticsPath = dir.File("statics.mul");
    input.outPath = dir.File("out.png");
    input.threads = threads;
    RecordingProgress windows;
    RenderPicture(input, windows);
    const DecodedPng png = ReadPng(input.outPath);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 1040);
    EXPECT_EQ(png.pixels, expected);
    const std::vector<std::byte> file = ReadBytes(input.outPath);
    const std::size_t filteredBytes = (320 * 3 + 1) * std::size_t{1040};
    const auto inflated = InflatedPngData(file, filteredBytes);
    ASSERT_TRUE(inflated.has_value()) << "a stream zlib refuses";
    EXPECT_EQ(inflated->size(), filteredBytes);
    if (first.empty()) first = file;
    EXPECT_EQ(file, first);
  }
}

// A source for a window reads what is left of a file cut short; one for a command fails.
TEST(ByteSources, ACommandsSourceFailsWhereTheFileWasCutShort) {
  TempDir dir;
  WriteBytes(dir.File("a.mul"), std::vector<std::byte>(1000, std::byte{7}));
  const auto window = OpenFileBytes(dir.File("a.mul"), "Read", WhenCutShort::ReadsShort);
  const auto command = OpenFileBytes(dir.File("a.mul"), "Read", WhenCutShort::Fails);
  std::filesystem::resize_file(dir.File("a.mul"), 600);
  std::vector<std::byte> out(300);
  EXPECT_EQ(window->ReadUpTo(500, out), 100u);
  EXPECT_EQ(command->ReadUpTo(200, out), 300u);
  EXPECT_THROW(command->ReadUpTo(500, out), IoError);
  EXPECT_THROW(command->CheckUnchanged(), IoError);
  std::filesystem::resize_file(dir.File("a.mul"), 1000);
  EXPECT_NO_THROW(command->CheckUnchanged());
}

}  // namespace
}  // namespace quorvane::test
