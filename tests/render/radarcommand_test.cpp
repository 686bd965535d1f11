#include "render/radarcommand.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"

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

}  // namespace
}  // namespace quorvane::test
