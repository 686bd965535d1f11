/*
 * Tests ExportTerrain, which writes a rectangle of map cells as an 8-bit grey altitude picture and
 * a 16-bit grey tile picture with a Region text, and ImportTerrain, which writes such pictures
 * back into the map. Import either uses the given place or the picture's Region, and can move
 * statics with the changed altitudes. Maps are 6 by 5 blocks (48 by 40 cells), as plain MUL or as
 * containers, and imports run with and without `wholeFile`. Expected results are built cell by
 * cell with CellAt and SetCell and compared byte for byte with the files. Refusal cases check that
 * no file in the folder changes.
 */
#include "tools/terrainpictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/staticspair.hpp"
#include "support/terrainpng.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

// 6 x 5 blocks, a size no table knows: every command is given its height.
constexpr int Across = 6, PerColumn = 5;
// Each block is 8 cells wide and high, so the map is 48 by 40 cells, and HeightText must match
// Height.
constexpr int Width = Across * 8, Height = PerColumn * 8;
const std::string HeightText = "40";

// A map whose every cell differs from its neighbours, with land tiles only (below 0x4000), so
// that an exported picture can go back in.
std::vector<std::byte> LandMap(std::uint32_t salt) {
  // Masking with 0x3FFF keeps every tile below 0x4000, since import refuses a tile of 0x4000
  // (16384) or more.
  std::vector<std::byte> map = PatternMap(Across, PerColumn, salt);
  for (int x = 0; x < Width; ++x) {
    for (int y = 0; y < Height; ++y) {
      Cell c = CellAt(map, x, y, PerColumn);
      c.tile &= 0x3FFF;
      SetCell(map, x, y, PerColumn, c);
    }
  }
  return map;
}

// Wraps MUL bytes as map 1 of a container. MulOfContainer reads such a file strictly and returns
// map 1's MUL bytes.
std::vector<std::byte> ContainerOf(const std::vector<std::byte>& mul) {
  ContainerSpec layout;
  layout.entries = MapEntriesOf(1, mul);
  return BuildContainer(layout).bytes;
}

std::vector<std::byte> MulOfContainer(const std::string& path) {
  return MulOf(ReadContainerStrictly(ReadBytes(path)), 1);
}

// Each Folder is a fresh temporary directory with the usual map and picture paths inside it.
struct Folder {
  TempDir dir;
  std::string map = dir.File("map.mul");
  std::string altitude = dir.File("altitude.png");
  std::string tiles = dir.File("tiles.png");
};

// Passes every argument as text, as a command line would. An empty picture path means that picture
// is not written.
void Export(const std::string& map, int x1, int y1, int x2, int y2, const std::string& altitude,
            const std::string& tiles) {
  RecordingProgress progress;
  ExportTerrain({map, HeightText, std::to_string(x1), std::to_string(y1), std::to_string(x2),
                 std::to_string(y2), altitude, tiles},
                progress);
}

// toX and toY stay empty, so the import takes its place from the pictures' Region unless a test
// sets them.
ImportTerrainRequest ImportOf(const std::string& map, const std::string& altitude,
                              const std::string& tiles, bool wholeFile) {
  ImportTerrainRequest r;
  r.mapPath = map;
  r.heightText = HeightText;
  r.altitudePath = altitude;
  r.tilesPath = tiles;
  r.wholeFile = wholeFile;
  return r;
}

ImportTerrainResult Import(const ImportTerrainRequest& request) {
  RecordingProgress progress;
  return ImportTerrain(request, progress);
}

// For each case both pictures must cover exactly the corners given, carry them as Region text, and
// hold per pixel z + 128 (8-bit) and the raw tile (16-bit). For example, region 3,5 to 29,22 gives
// 27 by 18 pixels and the Region text "3,5,29,22".
TEST(ExportTerrain, EveryPixelIsItsCell) {
  struct Case {
    const char* what;
    bool container;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"the whole map", false, 0, 0, Width - 1, Height - 1},
      {"a region on no block boundary", false, 3, 5, 29, 22},
      {"one cell", false, 47, 39, 47, 39},
      {"a region of a container", true, 9, 1, 40, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    const std::vector<std::byte> map = PatternMap(Across, PerColumn, 7);
    // The container case uses the `map1LegacyMUL.uop` name, matching the map 1 entries ContainerOf
    // builds.
    if (c.container) f.map = f.dir.File("map1LegacyMUL.uop");
    WriteBytes(f.map, c.container ? ContainerOf(map) : map);
    Export(f.map, c.x1, c.y1, c.x2, c.y2, f.altitude, f.tiles);

    const TestPicture alt = ReadTestPng(f.altitude);
    const TestPicture til = ReadTestPng(f.tiles);
    const std::string region = std::to_string(c.x1) + ',' + std::to_string(c.y1) + ',' +
                               std::to_string(c.x2) + ',' + std::to_string(c.y2);
    for (const TestPicture* p : {&alt, &til}) {
      EXPECT_EQ(p->width, c.x2 - c.x1 + 1);
      EXPECT_EQ(p->height, c.y2 - c.y1 + 1);
      // Colour type 0 is greyscale in PNG.
      EXPECT_EQ(p->colourType, 0);
      EXPECT_EQ(p->texts.at("Region"), region);
      EXPECT_TRUE(p->texts.at("Software").starts_with("quorvane "));
    }
    EXPECT_EQ(alt.bitDepth, 8);
    EXPECT_EQ(til.bitDepth, 16);
    for (int y = c.y1; y <= c.y2; ++y) {
      for (int x = c.x1; x <= c.x2; ++x) {
        const Cell cell = CellAt(map, x, y, PerColumn);
        // Pixel index counts from the region's top-left corner, row by row.
        const std::size_t i = static_cast<std::size_t>((y - c.y1) * alt.width + (x - c.x1));
        // Adding 128 maps altitudes -128 to 127 onto samples 0 to 255.
        ASSERT_EQ(alt.samples[i], cell.z + 128) << x << ',' << y;
        ASSERT_EQ(til.samples[i], cell.tile) << x << ',' << y;
      }
    }
  }
}

// Exports with an empty altitude path write only tiles.png. The refusal cases then pass an empty
// tiles path, so any new file would show up in Names.
TEST(ExportTerrain, OnePictureAloneAndNothingOnRefusal) {
  Folder f;
  WriteBytes(f.map, PatternMap(Across, PerColumn, 8));
  Export(f.map, 0, 0, 7, 7, "", f.tiles);
  EXPECT_EQ(Names(f.dir), (std::vector<std::string>{"map.mul", "tiles.png"}));

  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    std::string altitude;
  };
  // The cases are x2 equal to Width (one past the last column), x1 greater than x2, and an
  // altitude path that is the map itself.
  const Case cases[] = {
      {"past the map's right edge", 40, 0, Width, 3, f.altitude},
      {"corners swapped", 9, 9, 8, 9, f.altitude},
      {"over the map itself", 0, 0, 3, 3, f.map},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = ReadBytes(f.map);
    // The map bytes and folder listing are checked after each refusal to show nothing was written.
    EXPECT_THROW(Export(f.map, c.x1, c.y1, c.x2, c.y2, c.altitude, ""), InputRefused);
    EXPECT_EQ(ReadBytes(f.map), before);
    EXPECT_EQ(Names(f.dir), (std::vector<std::string>{"map.mul", "tiles.png"}));
  }
}

// Exports cells 5..21 by 3..30 (17 by 28) and imports them at 26,9, which shifts every cell by
// +21, +6. The test then damages row 10 of the region and imports again with no place given, so
// the Region text puts the cells back.
TEST(ImportTerrain, RoundTripsElsewhereAndBackToItsRegion) {
  for (const bool wholeFile : {true, false}) {
    for (const bool container : {false, true}) {
      SCOPED_TRACE(std::string(wholeFile ? "whole file" : "direct") +
                   (container ? ", container" : ", MUL"));
      Folder f;
      const std::vector<std::byte> original = LandMap(11);
      if (container) f.map = f.dir.File("map1LegacyMUL.uop");
      const auto write = [&](const std::vector<std::byte>& mul) {
        WriteBytes(f.map, container ? ContainerOf(mul) : mul);
      };
      const auto read = [&] { return container ? MulOfContainer(f.map) : ReadBytes(f.map); };
      write(original);
      Export(f.map, 5, 3, 21, 30, f.altitude, f.tiles);

      // Elsewhere: the cells at 26,9 become those of the region, and nothing else changes.
      ImportTerrainRequest r = ImportOf(f.map, f.altitude, f.tiles, wholeFile);
      r.toX = "26";
      r.toY = "9";
      // The moved copy does not overlap the source region, so the region itself still holds the
      // original cells afterwards.
      const ImportTerrainResult moved = Import(r);
      std::vector<std::byte> expected = original;
      std::uint64_t changed = 0;
      for (int y = 3; y <= 30; ++y) {
        for (int x = 5; x <= 21; ++x) {
          const Cell from = CellAt(original, x, y, PerColumn);
          // Counts only cells whose value actually differs, since changedCells does not count
          // cells that were written with the same value.
          changed += CellAt(original, x + 21, y + 6, PerColumn) == from ? 0u : 1u;
          SetCell(expected, x + 21, y + 6, PerColumn, from);
        }
      }
      const std::vector<std::byte> afterMove = read();
      ASSERT_EQ(afterMove, expected);
      EXPECT_EQ(moved.changedCells, changed);

      // Back to its Region over a changed map: the region is as it was exported.
      std::vector<std::byte> changedMap = afterMove;
      // Changes the 17 cells of row 10 inside the region, which are the only cells the second
      // import has to restore.
      for (int x = 5; x <= 21; ++x) SetCell(changedMap, x, 10, PerColumn, {0x123, -7});
      write(changedMap);
      // No toX or toY, so the place comes from the Region text the export wrote.
      const ImportTerrainResult back = Import(ImportOf(f.map, f.altitude, f.tiles, wholeFile));
      std::vector<std::byte> restored = changedMap;
      for (int y = 3; y <= 30; ++y) {
        for (int x = 5; x <= 21; ++x) {
          SetCell(restored, x, y, PerColumn, CellAt(original, x, y, PerColumn));
        }
      }
      EXPECT_EQ(read(), restored);
      // Only the 17 damaged cells differ from the exported region, so those are the only changes
      // counted.
      EXPECT_EQ(back.changedCells, 17u);
    }
  }
}

// Every case encodes the same wished altitudes in a different PNG form, and some also encode tiles
// or transparent pixels. The map must end up the same for each form, with transparent pixels
// leaving their cells unchanged.
TEST(ImportTerrain, TakesEveryGreyKindByItsRule) {
  // Each picture is 10 x 6 pixels put at 13,7; its wish for pixel (x, y) is computed below.
  constexpr int W = 10, H = 6, X = 13, Y = 7;
  // Gives altitudes -128 to 127. For example, pixel 1,2 gives (23 + 82) % 256 - 128 = -23.
  const auto z = [](int x, int y) { return (x * 23 + y * 41) % 256 - 128; };
  // Marks every pixel whose x + y is a multiple of 3, for example 0,0 and 1,2.
  const auto hole = [](int x, int y) { return (x + y) % 3 == 0; };
  struct Case {
    std::string what;
    TestPicture altitude;
    TestPicture tiles;  // width 0: none
    bool holes;         // transparent pixels leave their cells
  };
  std::vector<Case> cases;
  // One 8-bit grey sample per pixel, holding z + 128.
  const auto g8 = [&](int x, int y) {
    return std::vector<std::uint16_t>{static_cast<std::uint16_t>(z(x, y) + 128)};
  };
  cases.push_back({"8-bit grey", Picture(W, H, 0, 8, g8), {}, false});
  // The same pixels in interlaced form.
  TestPicture interlaced = Picture(W, H, 0, 8, g8);
  interlaced.interlaced = true;
  cases.push_back({"8-bit grey, interlaced", interlaced, {}, false});
  // The same pixels with the compressed data split over many small chunks.
  TestPicture chunked = Picture(W, H, 0, 8, g8);
  chunked.dataChunkBytes = 7;
  cases.push_back({"8-bit grey, its data in many chunks", chunked, {}, false});
  // Multiplying by 257 maps 0..255 exactly onto 0..65535: 255 * 257 = 65535.
  cases.push_back({"16-bit grey made by x257",
                   Picture(W, H, 0, 16,
                           [&](int x, int y) {
                             return std::vector<std::uint16_t>{
                                 static_cast<std::uint16_t>((z(x, y) + 128) * 257)};
                           }),
                   {},
                   false});
  cases.push_back(
      {"16-bit grey off the x257 steps rounds to the nearest",
       Picture(W, H, 0, 16,
               [&](int x, int y) {
                 // Moves each sample by up to 128 toward the next step, clamped to 0..65535. Steps
                 // are 257 apart, so the nearest step is still the intended one. At v = 0 on an
                 // odd x the change is -min(128, 0) = 0.
                 const int v = (z(x, y) + 128) * 257;
                 return std::vector<std::uint16_t>{static_cast<std::uint16_t>(
                     v + ((x % 2 == 0) ? std::min(128, 65535 - v) : -std::min(128, v)))};
               }),
       {},
       false});
  cases.push_back({"grey and alpha, alpha 0 leaves the cell",
                   Picture(W, H, 4, 8,
                           [&](int x, int y) {
                             // Alpha is 1 + x for opaque pixels, so any nonzero alpha counts as
                             // opaque, not only the full value.
                             return std::vector<std::uint16_t>{
                                 static_cast<std::uint16_t>(z(x, y) + 128),
                                 static_cast<std::uint16_t>(hole(x, y) ? 0 : 1 + x)};
                           }),
                   {},
                   true});
  // Colour type 2 (RGB) is accepted when the three channels are equal.
  cases.push_back({"RGB with every pixel grey",
                   Picture(W, H, 2, 8,
                           [&](int x, int y) {
                             const auto v = static_cast<std::uint16_t>(z(x, y) + 128);
                             return std::vector<std::uint16_t>{v, v, v};
                           }),
                   {},
                   false});
  cases.push_back({"RGBA grey with transparent pixels",
                   Picture(W, H, 6, 8,
                           [&](int x, int y) {
                             // Colour type 6 (RGBA). Holes have alpha 0 and a red colour that must
                             // be ignored.
                             const auto v = static_cast<std::uint16_t>(z(x, y) + 128);
                             // A transparent pixel's colour does not matter.
                             return hole(x, y) ? std::vector<std::uint16_t>{255, 0, 0, 0}
                                               : std::vector<std::uint16_t>{v, v, v, 255};
                           }),
                   {},
                   true});
  // Colour type 3. Palette entry i is grey i, so each index stands for the altitude sample it
  // equals.
  TestPicture palette = Picture(W, H, 3, 8, [&](int x, int y) {
    return std::vector<std::uint16_t>{static_cast<std::uint16_t>(z(x, y) + 128)};
  });
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette.palette.push_back(static_cast<std::uint8_t>(i));
  }
  cases.push_back({"a palette of greys", palette, {}, false});
  // Tiles stay below 0x4000, so every one is accepted.
  const auto tileOf = [](int x, int y) {
    return static_cast<std::uint16_t>((x * 977 + y * 3331) % 0x4000);
  };
  // With a tiles picture, both tile and altitude of each cell are set.
  cases.push_back(
      {"both pictures, tiles of 16-bit grey", Picture(W, H, 0, 8, g8),
       Picture(W, H, 0, 16, [&](int x, int y) { return std::vector<std::uint16_t>{tileOf(x, y)}; }),
       false});
  cases.push_back({"both pictures with holes, tiles of 16-bit grey and alpha",
                   Picture(W, H, 4, 8,
                           [&](int x, int y) {
                             return std::vector<std::uint16_t>{
                                 static_cast<std::uint16_t>(z(x, y) + 128),
                                 static_cast<std::uint16_t>(hole(x, y) ? 0 : 255)};
                           }),
                   Picture(W, H, 4, 16,
                           [&](int x, int y) {
                             return std::vector<std::uint16_t>{
                                 tileOf(x, y), static_cast<std::uint16_t>(hole(x, y) ? 0 : 65535)};
                           }),
                   true});
  // Every row filter, for pictures of one, two and three bytes a pixel and a palette's indexes.
  const std::size_t kinds = cases.size();
  // Adds filtered copies of five kinds for each of the five row filters: 25 more cases beyond the
  // 11 written above. The loop stops at `kinds`, so the copies it appends are never filtered
  // again.
  for (const auto& [filter, name] : {std::pair{RowFilter::None, "none"},
                                     {RowFilter::Sub, "Sub"},
                                     {RowFilter::Up, "Up"},
                                     {RowFilter::Average, "Average"},
                                     {RowFilter::Paeth, "Paeth"}}) {
    for (std::size_t i = 0; i < kinds; ++i) {
      const std::string& what = cases[i].what;
      // Only these five kinds are filtered. They cover one, two and three bytes a pixel, 16-bit
      // grey and palette indexes.
      if (what != "8-bit grey" && what != "16-bit grey made by x257" &&
          what != "RGB with every pixel grey" && what != "a palette of greys" &&
          what != "grey and alpha, alpha 0 leaves the cell") {
        continue;
      }
      Case filtered = cases[i];
      filtered.altitude.filter = filter;
      filtered.what += std::string(", every row filtered with ") + name;
      cases.push_back(filtered);
    }
  }

  // Every case runs in both modes, with a fresh folder and map each time.
  for (const bool wholeFile : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (wholeFile ? ", whole file" : ", direct"));
      Folder f;
      const std::vector<std::byte> original = LandMap(21);
      WriteBytes(f.map, original);
      WriteTestPng(f.altitude, c.altitude);
      // An empty tiles picture (width 0) means no tiles path is given, so tiles must stay as they
      // were.
      const bool withTiles = c.tiles.width > 0;
      if (withTiles) WriteTestPng(f.tiles, c.tiles);
      ImportTerrainRequest r = ImportOf(f.map, f.altitude, withTiles ? f.tiles : "", wholeFile);
      r.toX = std::to_string(X);
      r.toY = std::to_string(Y);
      Import(r);
      std::vector<std::byte> expected = original;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          // A hole leaves the cell unchanged only in cases that use holes, because without alpha
          // `hole` marks nothing.
          if (c.holes && hole(x, y)) continue;
          Cell cell = CellAt(original, X + x, Y + y, PerColumn);
          cell.z = static_cast<std::int8_t>(z(x, y));
          // Without a tiles picture, the original tile is kept and only z is replaced.
          if (withTiles) cell.tile = tileOf(x, y);
          SetCell(expected, X + x, Y + y, PerColumn, cell);
        }
      }
      EXPECT_EQ(ReadBytes(f.map), expected);
    }
  }
}

// X = 8 and W = 24 put the picture exactly on three block columns. The middle column asks for its
// own altitudes. If a buffer reused from the previous column leaked into it, its cells would
// differ.
TEST(ImportTerrain, ABlockColumnLeftAsItWasBetweenChangedOnes) {
  // Three block columns, the middle one asking for the altitudes its cells have: in place, the
  // memory its column was read into is used again for the next column.
  constexpr int W = 24, H = 16, X = 8, Y = 8;
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "whole file" : "direct");
    Folder f;
    const std::vector<std::byte> original = LandMap(41);
    WriteBytes(f.map, original);
    // The middle column (x / 8 == 1) takes the map's own z. The other two columns get values from
    // the formula.
    const auto z = [&](int x, int y) {
      return x / 8 == 1 ? CellAt(original, X + x, Y + y, PerColumn).z
                        : (x * 7 + y * 13) % 256 - 128;
    };
    WriteTestPng(f.altitude, Picture(W, H, 0, 8, [&](int x, int y) {
                   return std::vector<std::uint16_t>{static_cast<std::uint16_t>(z(x, y) + 128)};
                 }));
    ImportTerrainRequest r = ImportOf(f.map, f.altitude, "", wholeFile);
    r.toX = std::to_string(X);
    r.toY = std::to_string(Y);
    const ImportTerrainResult result = Import(r);
    std::vector<std::byte> expected = original;
    std::uint64_t changed = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        Cell cell = CellAt(original, X + x, Y + y, PerColumn);
        changed += cell.z == z(x, y) ? 0u : 1u;
        cell.z = static_cast<std::int8_t>(z(x, y));
        SetCell(expected, X + x, Y + y, PerColumn, cell);
      }
    }
    EXPECT_EQ(ReadBytes(f.map), expected);
    EXPECT_EQ(result.changedCells, changed);
    // Proves that the outer columns really changed, so the test is not passing only because
    // nothing was written.
    EXPECT_GT(changed, 0u);
  }
}

// Each case gives the import one reason to refuse and checks that the message contains the
// expected part. Every file in the folder, including a static index and statics, must keep its
// name and bytes in both modes.
TEST(ImportTerrain, RefusesBeforeAnythingChanges) {
  constexpr int W = 8, H = 4;
  // Returns a picture function that gives every pixel the same one-sample value.
  const auto grey = [](std::uint16_t v) {
    return [v](int, int) { return std::vector<std::uint16_t>{v}; };
  };
  // Pixel 5,2 has one channel different, so the picture is not all grey.
  TestPicture colour = Picture(W, H, 2, 8, [](int x, int y) {
    return x == 5 && y == 2 ? std::vector<std::uint16_t>{10, 10, 11}
                            : std::vector<std::uint16_t>{10, 10, 10};
  });
  // Only pixel 3,1 holds 0x4000, the first tile the import refuses.
  TestPicture highTile = Picture(W, H, 0, 16, [](int x, int y) {
    return std::vector<std::uint16_t>{static_cast<std::uint16_t>(x == 3 && y == 1 ? 0x4000 : 5)};
  });
  // Region 0,0 to 8,3 covers 9 by 4 cells, but the picture is 8 by 4.
  TestPicture wrongRegion = Picture(W, H, 0, 8, grey(128));
  wrongRegion.texts["Region"] = "0,0,8,3";
  // Region x 44..51 reaches past column 47, the last column of a 48-cell-wide map.
  TestPicture withRegion = Picture(W, H, 0, 8, grey(128));
  withRegion.texts["Region"] = "44,0,51,3";  // past the map's right edge
  // Only three numbers, so the Region cannot be read as two corners.
  TestPicture badRegion = Picture(W, H, 0, 8, grey(128));
  badRegion.texts["Region"] = "1,1,8";
  // `here` and `there` are pictures of the same size whose Regions differ by one column.
  TestPicture here = Picture(W, H, 0, 8, grey(128));
  here.texts["Region"] = "1,1,8,4";
  TestPicture there = Picture(W, H, 0, 16, grey(5));
  there.texts["Region"] = "2,1,9,4";
  struct Case {
    const char* what;
    TestPicture altitude;     // width 0: none
    TestPicture tiles;        // width 0: none
    bool place;               // --to 1,1
    std::string rawAltitude;  // non-empty: these bytes instead of a picture
    std::string refusal;      // part of the message
  };
  // Cases with `place` set pass --to 1,1 (or 41,1 for the far case), so the Region text is not
  // needed. Cases with a rawAltitude write the crafted bytes this loop builds.
  std::vector<Case> cases = {
      {"a colour pixel", colour, {}, true, "", "colour at pixel 5,2"},
      {"a tile of 0x4000", {}, highTile, true, "", "tile 16384 at pixel 3,1"},
      {"8-bit tiles", {}, Picture(W, H, 0, 8, grey(5)), true, "", "8-bit grey"},
      {"RGB tiles",
       {},
       Picture(W, H, 2, 8,
               [](int, int) {
                 return std::vector<std::uint16_t>{1, 1, 1};
               }),
       true,
       "",
       "16-bit grey"},
      {"pictures of two sizes", Picture(W, H, 0, 8, grey(128)), Picture(W, H + 1, 0, 16, grey(5)),
       true, "", "are not of one size"},
      {"no Region and no place",
       Picture(W, H, 0, 8, grey(128)),
       {},
       false,
       "",
       "does not say which cells"},
      {"a Region of another size", wrongRegion, {}, false, "", "of another size"},
      {"two pictures of different Regions", here, there, false, "", "different regions"},
      {"a Region that is not four numbers", badRegion, {}, false, "", "is not X1,Y1,X2,Y2"},
      {"4-bit grey altitudes", Picture(W, H, 0, 4, grey(7)), {}, true, "", "4-bit grey"},
      {"a Region that does not fit", withRegion, {}, false, "", "does not fit the map"},
      {"a place that does not fit", Picture(W, H, 0, 8, grey(128)), {}, true, "", "of 48x40 cells"},
      {"a file that is no PNG", {}, {}, true, "GIF89a not a picture", "is not a whole PNG"},
      {"a PNG cut short", {}, {}, true, "cut", "is not a whole PNG"},
      {"data a byte short of the picture", {}, {}, true, "short", "does not unpack"},
      {"data a byte longer than the picture", {}, {}, true, "long", "does not unpack"},
      {"data whose own checksum is wrong", {}, {}, true, "checksum", "does not unpack"},
  };
  for (const bool wholeFile : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (wholeFile ? ", whole file" : ", direct"));
      Folder f;
      // Rebuilt for each case, so a case that wrongly wrote to a file cannot affect the next.
      WriteBytes(f.map, LandMap(31));
      // Gives the import statics files too, so the test also checks they are not changed before a
      // refusal.
      StaticsPair statics(Across, PerColumn);
      statics.Fill(0, 0, 3, 1);
      statics.Fill(5, 4, 2, 2);
      const std::string staidx = f.dir.File("staidx.mul"), staticsPath = f.dir.File("statics.mul");
      statics.Write(staidx, staticsPath);
      // A width of 0 marks a picture the case does not use.
      if (c.altitude.width > 0) WriteTestPng(f.altitude, c.altitude);
      if (c.tiles.width > 0) WriteTestPng(f.tiles, c.tiles);
      if (c.rawAltitude == "cut") {
        WriteTestPng(f.altitude, Picture(W, H, 0, 8, grey(1)));
        auto bytes = ReadBytes(f.altitude);
        // Dropping the last 20 bytes leaves a file that ends before the PNG is complete.
        bytes.resize(bytes.size() - 20);
        WriteBytes(f.altitude, bytes);
      } else if (c.rawAltitude == "short" || c.rawAltitude == "long" ||
                 c.rawAltitude == "checksum") {
        // Rows of a filter byte and W pixels each.
        const std::size_t size = H * (W + 1);
        // The rows need H * (W + 1) = 4 * 9 = 36 bytes. The short case gives 35 and the long case
        // 37. The checksum case keeps 36 but passes 1 as the last argument.
        WriteGreyPngOfData(f.altitude, W, H,
                           c.rawAltitude == "short"  ? size - 1
                           : c.rawAltitude == "long" ? size + 1
                                                     : size,
                           c.rawAltitude == "checksum" ? 1 : 0);
      } else if (!c.rawAltitude.empty()) {
        std::vector<std::byte> bytes;
        for (const char ch : c.rawAltitude) bytes.push_back(static_cast<std::byte>(ch));
        WriteBytes(f.altitude, bytes);
      }
      // An altitude path is given when a picture was written or raw bytes were written in its
      // place.
      const bool altitude = c.altitude.width > 0 || !c.rawAltitude.empty();
      ImportTerrainRequest r =
          ImportOf(f.map, altitude ? f.altitude : "", c.tiles.width > 0 ? f.tiles : "", wholeFile);
      r.staidxPath = staidx;
      r.staticsPath = staticsPath;
      if (c.place) {
        // At x 41, an 8-pixel picture would need columns 41..48, one more than the map's 48
        // columns (0..47).
        const bool far = std::string(c.what) == "a place that does not fit";
        r.toX = far ? "41" : "1";
        r.toY = "1";
      }
      // Names and bytes of every file are recorded before the import, to compare afterwards.
      std::vector<std::pair<std::string, std::vector<std::byte>>> before;
      const std::vector<std::string> names = Names(f.dir);
      for (const std::string& name : names) before.emplace_back(name, ReadBytes(f.dir.File(name)));
      try {
        Import(r);
        ADD_FAILURE() << "accepted";
      } catch (const InputRefused& e) {
        // Checks only that the message contains the expected part.
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      EXPECT_EQ(Names(f.dir), names);
      for (const auto& [name, bytes] : before)
        EXPECT_EQ(ReadBytes(f.dir.File(name)), bytes) << name;
    }
  }
}

// A statics record of block (bx, by) standing on cell (cx, cy) of it at altitude z.
std::vector<std::byte> Record(int cx, int cy, int z, std::uint16_t id) {
  std::vector<std::byte> r(TStaticRecLayout::Size, std::byte{0});
  WriteU16LE(r.data(), id);
  r[TStaticRecLayout::XOffset] = static_cast<std::byte>(cx);
  r[TStaticRecLayout::YOffset] = static_cast<std::byte>(cy);
  WriteI8(r.data() + TStaticRecLayout::ZOffset, static_cast<std::int8_t>(z));
  r[5] = std::byte{0x34};
  r[6] = std::byte{0x12};
  return r;
}

// In follow mode, records on raised or lowered cells move by the same change and are clamped to
// -128..127. Records on transparent or unchanged cells, or at a cell x past their block's 8 cells,
// stay where they are. In keep mode the statics files must stay byte for byte the same.
TEST(ImportTerrain, StaticsFollowTheLandOrStay) {
  // Block 1,1 holds records on cells 9,9 (raised by 20), 10,9 (lowered to the floor, so its
  // record at -120 clamps at -128), 12,12 (left: transparent) and one placed past its block's
  // cells; block 2,1 holds a record on a cell whose altitude stays (only its tile changes).
  for (const bool wholeFile : {true, false}) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(wholeFile ? "whole file" : "direct") +
                   (keep ? ", keep" : ", follow"));
      Folder f;
      std::vector<std::byte> map = LandMap(41);
      // These four cells get fixed altitudes (10, 0, 5 and 5) so the changes are known. At 9,9 the
      // change is from 10 to 30 (+20), and at 10,9 from 0 to -128 (-128).
      SetCell(map, 9, 9, PerColumn, {1, 10});
      SetCell(map, 10, 9, PerColumn, {1, 0});
      SetCell(map, 12, 12, PerColumn, {1, 5});
      SetCell(map, 17, 9, PerColumn, {1, 5});
      WriteBytes(f.map, map);
      StaticsPair statics(Across, PerColumn);
      // Block 0,0 covers cells 0..7, outside the picture, so its records and entry must not
      // change.
      statics.Fill(0, 0, 2, 5);  // a block outside the picture
      // Block 1,1 covers cells 8..15. Its records at cells 1,1 / 2,1 / 4,4 stand on map cells 9,9
      // / 10,9 / 12,12.
      std::vector<std::byte> block;
      for (const auto& r : {Record(1, 1, 30, 100), Record(2, 1, -120, 101), Record(4, 4, 5, 102),
                            Record(9, 1, 7, 103), Record(1, 1, 120, 104)}) {
        block.insert(block.end(), r.begin(), r.end());
      }
      // The records are appended after the existing statics, and the entry points at them with
      // Extra 77.
      const auto lookup = static_cast<std::int32_t>(statics.statics.size());
      statics.statics.insert(statics.statics.end(), block.begin(), block.end());
      statics.SetEntry(1, 1, {lookup, static_cast<std::uint32_t>(block.size()), 77});
      // Block 2,1 covers cells 16..23, so this record stands on 17,9, where only the tile changes.
      const auto other = Record(1, 1, 50, 105);
      const auto otherLookup = static_cast<std::int32_t>(statics.statics.size());
      statics.statics.insert(statics.statics.end(), other.begin(), other.end());
      statics.SetEntry(2, 1, {otherLookup, static_cast<std::uint32_t>(other.size()), 78});
      const std::string staidx = f.dir.File("staidx.mul"), staticsPath = f.dir.File("statics.mul");
      statics.Write(staidx, staticsPath);

      // The picture covers cells 8..17 x 8..15; only the named cells change altitude.
      TestPicture alt = Picture(10, 8, 4, 8, [&](int x, int y) {
        const int cx = 8 + x, cy = 8 + y;
        int z = CellAt(map, cx, cy, PerColumn).z;
        if (cx == 9 && cy == 9) z = 30;
        if (cx == 10 && cy == 9) z = -128;
        const bool transparent = cx == 12 && cy == 12;
        return std::vector<std::uint16_t>{static_cast<std::uint16_t>(transparent ? 0 : z + 128),
                                          static_cast<std::uint16_t>(transparent ? 0 : 255)};
      });
      WriteTestPng(f.altitude, alt);
      // Repeats every tile except at 17,9, so that cell changes tile while its altitude stays.
      TestPicture til = Picture(10, 8, 0, 16, [&](int x, int y) {
        const int cx = 8 + x, cy = 8 + y;
        return std::vector<std::uint16_t>{static_cast<std::uint16_t>(
            cx == 17 && cy == 9 ? 2 : CellAt(map, cx, cy, PerColumn).tile)};
      });
      WriteTestPng(f.tiles, til);
      ImportTerrainRequest r = ImportOf(f.map, f.altitude, f.tiles, wholeFile);
      r.toX = "8";
      r.toY = "8";
      r.staidxPath = staidx;
      r.staticsPath = staticsPath;
      r.staticsAltitude = keep ? StaticsAltitude::Keep : StaticsAltitude::Follow;
      const ImportTerrainResult result = Import(r);
      // Three cells change: 9,9 and 10,9 in altitude, and 17,9 in tile.
      EXPECT_EQ(result.changedCells, 3u);

      const StaticsPair after = StaticsPair::Read(staidx, staticsPath, Across, PerColumn);
      // With Keep, the statics files must match byte for byte and no record counts as moved.
      if (keep) {
        EXPECT_EQ(after.index, statics.index);
        EXPECT_EQ(after.statics, statics.statics);
        EXPECT_EQ(result.movedStatics, 0u);
        continue;
      }
      // Records 100, 101 and 104 move. Record 100 goes 30 + 20 = 50. Record 104 goes 120 + 20 =
      // 140, clamped to 127. Record 101 goes -120 - 128 = -248, clamped to -128.
      EXPECT_EQ(result.movedStatics, 3u);
      std::vector<std::byte> moved;
      for (const auto& rec : {Record(1, 1, 50, 100), Record(2, 1, -128, 101), Record(4, 4, 5, 102),
                              Record(9, 1, 7, 103), Record(1, 1, 127, 104)}) {
        moved.insert(moved.end(), rec.begin(), rec.end());
      }
      // Appended, the entry pointed at them with its Length and Extra; the old bytes stay.
      const StaticIndexEntry entry = after.Entry(1, 1);
      // The changed records are written as a new block at the old end of the statics, not in
      // place.
      EXPECT_EQ(entry.lookup, static_cast<std::int32_t>(statics.statics.size()));
      EXPECT_EQ(entry.length, block.size());
      // Extra of the rewritten entry must be kept.
      EXPECT_EQ(entry.extra, 77u);
      EXPECT_EQ(after.Records(1, 1), moved);
      // Block 2,1 only had a tile change, so its entry still points at the old record.
      EXPECT_EQ(after.Entry(2, 1), statics.Entry(2, 1));
      EXPECT_EQ(after.Entry(0, 0), statics.Entry(0, 0));
      // The old statics bytes stay as a prefix, so entries that still point at them remain valid.
      EXPECT_TRUE(
          std::equal(statics.statics.begin(), statics.statics.end(), after.statics.begin()));
      // The statics grew by exactly one copy of block 1,1's records.
      EXPECT_EQ(after.statics.size(), statics.statics.size() + block.size());
    }
  }
}

}  // namespace
}  // namespace quorvane::test
