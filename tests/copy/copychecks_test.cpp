#include "copy/copychecks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

// A window that passes every check: two recognised maps and a small region.
CopyWindowState GoodState() {
  CopyWindowState s;
  s.sourceMapPath = "/maps/map2.mul";
  s.destMapPath = "/maps/map4.mul";
  s.sourceStaidxPath = "/maps/staidx2.mul";
  s.sourceStaticsPath = "/maps/statics2.mul";
  s.destStaidxPath = "/maps/staidx4.mul";
  s.destStaticsPath = "/maps/statics4.mul";
  s.x1Text = "8";
  s.y1Text = "16";
  s.x2Text = "23";
  s.y2Text = "31";
  s.destXText = "96";
  s.destYText = "200";
  s.z1Text = "-5";
  s.z2Text = "7";
  s.modeIndex = 2;
  s.copyMap = false;  // adding to the altitudes is not offered when both are copied
  s.copyStatics = true;
  s.wholeFile = false;
  s.skipListName = "Set1";
  s.sourceMapName = "Ilshenar";
  s.destMapName = "Tokuno";
  s.sourceSizeText = "2304x1600";
  s.destSizeText = "1448x1448";
  s.definitionsPath = "/opt/quorvane/definitions.ini";
  return s;
}

TEST(CheckCopyRequest, FillsEveryField) {
  const CopyRequest r = CheckCopyRequest(GoodState());
  EXPECT_EQ(r.sourceMapPath, "/maps/map2.mul");
  EXPECT_EQ(r.destMapPath, "/maps/map4.mul");
  EXPECT_EQ(r.sourceStaidxPath, "/maps/staidx2.mul");
  EXPECT_EQ(r.sourceStaticsPath, "/maps/statics2.mul");
  EXPECT_EQ(r.destStaidxPath, "/maps/staidx4.mul");
  EXPECT_EQ(r.destStaticsPath, "/maps/statics4.mul");
  EXPECT_EQ(r.x1, 8);
  EXPECT_EQ(r.y1, 16);
  EXPECT_EQ(r.x2, 23);
  EXPECT_EQ(r.y2, 31);
  EXPECT_EQ(r.destX, 96);
  EXPECT_EQ(r.destY, 200);
  EXPECT_EQ(r.mode, AltitudeMode::AddAltitude);
  EXPECT_EQ(r.z1, -5);
  EXPECT_EQ(r.z2, 7);
  EXPECT_FALSE(r.copyMap);
  EXPECT_TRUE(r.copyStatics);
  EXPECT_FALSE(r.wholeFile);
  EXPECT_EQ(r.skipListName, "Set1");
  EXPECT_EQ(r.definitionsPath, "/opt/quorvane/definitions.ini");
  EXPECT_EQ(r.sourceSizeText, "2304x1600");
  EXPECT_EQ(r.destSizeText, "1448x1448");
  EXPECT_EQ(r.sourceBlocksPerColumn, 200);
  EXPECT_EQ(r.destBlocksPerColumn, 181);
}

using Change = std::function<void(CopyWindowState&)>;

// Each case breaks the good state in one or more ways; when several checks would fail, the
// earliest in the command's order speaks.
TEST(CheckCopyRequest, RefusalsInOrder) {
  const std::string Wrong = "Some coordinates are wrong!";
  const std::string NoMode = "You must select Copy mode!";
  const std::string BadZ = "Z altitude must be between -128 and 127!";
  const std::string UnknownSource = "Cannot copy from unknown source map!";
  const std::string UnknownDest = "Cannot copy from unknown destination map!";
  const std::string Order = "X1 and Y1 cannot be bigger than X2 and Y2!";
  const std::string Zero = "Coordinates X1,Y1,X2,Y2 cannot be 0!";
  const std::string Blocks =
      "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8.";
  const std::string AddBoth =
      "Add/Subtract to original altitude cannot be used when map and statics are copied "
      "together!";
  const auto unknownSource = [](CopyWindowState& s) {
    s.sourceMapName = "Unknown (Custom)";
    s.sourceSizeText = "???";
    s.sourceCustomHeightText = "0";
  };
  const auto unknownDest = [](CopyWindowState& s) {
    s.destMapName = "Unknown (Custom)";
    s.destSizeText = "???";
    s.destCustomHeightText = "0";
  };
  struct Case {
    const char* what;
    Change change;
    std::string message;  // empty: a ConversionError naming `text`
    std::string text = {};
  };
  const Case cases[] = {
      {"red field", [](auto& s) { s.fieldsValid = false; }, Wrong},
      {"red field before everything else",
       [&](auto& s) {
         s.fieldsValid = false;
         s.modeIndex = -1;
         s.z1Text = "junk";
       },
       Wrong},
      {"no mode", [](auto& s) { s.modeIndex = -1; }, NoMode},
      {"no mode before a bad Z",
       [](auto& s) {
         s.modeIndex = -1;
         s.z1Text = "500";
       },
       NoMode},
      {"adding with map and statics", [](auto& s) { s.copyMap = true; }, AddBoth},
      {"adding with map and statics refused before a bad Z",
       [](auto& s) {
         s.copyMap = true;
         s.z1Text = "500";
       },
       AddBoth},
      {"Z1 too low", [](auto& s) { s.z1Text = "-129"; }, BadZ},
      {"Z1 too high", [](auto& s) { s.z1Text = "128"; }, BadZ},
      {"Z2 too high", [](auto& s) { s.z2Text = "128"; }, BadZ},
      {"Z1 refused before Z2 is parsed",
       [](auto& s) {
         s.z1Text = "128";
         s.z2Text = "x";
       },
       BadZ},
      {"Z bounds tested in keep mode too",
       [](auto& s) {
         s.modeIndex = 0;
         s.z2Text = "-200";
       },
       BadZ},
      {"Z1 not a number", [](auto& s) { s.z1Text = "5a"; }, "", "5a"},
      {"Z2 not a number after a good Z1", [](auto& s) { s.z2Text = ""; }, "", ""},
      {"unknown source", unknownSource, UnknownSource},
      {"unknown source before unknown destination",
       [&](auto& s) {
         unknownSource(s);
         unknownDest(s);
       },
       UnknownSource},
      {"unknown destination", unknownDest, UnknownDest},
      {"custom height parsed for a recognised source",
       [](auto& s) { s.sourceCustomHeightText = "1600px"; }, "", "1600px"},
      {"custom height parsed for a recognised destination",
       [](auto& s) { s.destCustomHeightText = ""; }, "", ""},
      {"source custom height before the destination's",
       [](auto& s) {
         s.sourceCustomHeightText = "a";
         s.destCustomHeightText = "b";
       },
       "", "a"},
      {"\" 0\" is not the window's refused text, but no height either",
       [&](auto& s) {
         unknownSource(s);
         s.sourceCustomHeightText = " 0";
         s.x1Text = "?";
       },
       "The height of the source map must be a positive multiple of 8, not 0."},
      {"X1 parsed first",
       [](auto& s) {
         s.x1Text = "a";
         s.y1Text = "b";
       },
       "", "a"},
      {"then Y1",
       [](auto& s) {
         s.y1Text = "b";
         s.x2Text = "c";
       },
       "", "b"},
      {"then X2",
       [](auto& s) {
         s.x2Text = "c";
         s.y2Text = "d";
       },
       "", "c"},
      {"then Y2",
       [](auto& s) {
         s.y2Text = "d";
         s.destXText = "e";
       },
       "", "d"},
      {"then destination X",
       [](auto& s) {
         s.destXText = "e";
         s.destYText = "f";
       },
       "", "e"},
      {"then destination Y",
       [](auto& s) {
         s.destYText = "f";
         s.x1Text = "99";
       },
       "", "f"},
      {"X1 beyond X2",
       [](auto& s) {
         s.x1Text = "10";
         s.x2Text = "9";
       },
       Order},
      {"Y1 beyond Y2", [](auto& s) { s.y1Text = "40"; }, Order},
      {"all four zero", [](auto& s) { s.x1Text = s.y1Text = s.x2Text = s.y2Text = "0"; }, Zero},
      {"hexadecimal zeros are zeros too",
       [](auto& s) {
         s.x1Text = "$0";
         s.y1Text = "0x0";
         s.x2Text = "-0";
         s.y2Text = " +0";
       },
       Zero},
      {"statics from X1 off a block corner", [](auto& s) { s.x1Text = "9"; }, Blocks},
      {"statics from Y1 off a block corner", [](auto& s) { s.y1Text = "15"; }, Blocks},
      {"statics to X off a block corner", [](auto& s) { s.destXText = "97"; }, Blocks},
      {"statics to Y off a block corner", [](auto& s) { s.destYText = "4"; }, Blocks},
      {"statics to a negative Y off a block corner", [](auto& s) { s.destYText = "-3"; }, Blocks},
      {"statics on block corners below zero", [](auto& s) { s.destXText = "-8"; },
       "Coordinates cannot be negative: X is -8."},
      {"a negative corner of a map of unknown size",
       [](auto& s) {
         s.copyStatics = false;
         s.copyMap = true;
         s.y1Text = "-3";
       },
       "Coordinates cannot be negative: Y1 is -3."},
      {"a negative destination with no stage ticked",
       [](auto& s) {
         s.copyStatics = false;
         s.destYText = "-1";
       },
       "Coordinates cannot be negative: Y is -1."},
      {"a custom height between two blocks",
       [](auto& s) {
         s.sourceMapName = "Unknown (Custom)";
         s.sourceSizeText = "???";
         s.sourceCustomHeightText = "1604";
       },
       "The height of the source map must be a positive multiple of 8, not 1604."},
      {"a custom height below one block",
       [](auto& s) {
         s.destMapName = "Unknown (Custom)";
         s.destSizeText = "???";
         s.destCustomHeightText = "7";
       },
       "The height of the destination map must be a positive multiple of 8, not 7."},
      {"a negative custom height",
       [](auto& s) {
         s.destMapName = "Some name";
         s.destSizeText = "???";
         s.destCustomHeightText = "-8";
       },
       "The height of the destination map must be a positive multiple of 8, not -8."},
      {"the command line names the height's option",
       [](auto& s) {
         s.destMapName = "Some name";
         s.destSizeText = "???";
         s.destCustomHeightText = "12";
         s.destHeightOption = "--dst-height";
       },
       "The height of the destination map must be a positive multiple of 8, not 12 "
       "(--dst-height)."},
      {"the command line says how to give an unknown height",
       [&](auto& s) {
         unknownDest(s);
         s.destHeightOption = "--dst-height";
       },
       UnknownDest + " Give the height of the destination map in cells with --dst-height."},
      {"the command line says why the fields are wrong",
       [](auto& s) {
         s.fieldsValid = false;
         s.fieldsDetail = "X2 = 9000 lies outside the source map.";
       },
       Wrong + " X2 = 9000 lies outside the source map."},
      {"the order of the corners is refused first",
       [](auto& s) {
         s.x1Text = "30";
         s.destXText = "97";
       },
       Order},
  };
  for (const Case& c : cases) {
    CopyWindowState s = GoodState();
    c.change(s);
    try {
      CheckCopyRequest(s);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const InputRefused& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    } catch (const ConversionError& e) {
      EXPECT_TRUE(c.message.empty()) << c.what << ": " << e.what();
      EXPECT_EQ(e.Text(), c.text) << c.what;
    }
  }
}

TEST(CheckCopyRequest, PassingEdges) {
  struct Case {
    const char* what;
    Change change;
  };
  const Case cases[] = {
      {"Z bounds at the limits",
       [](auto& s) {
         s.z1Text = "-128";
         s.z2Text = "127";
       }},
      {"one column, rows 0 to 5",
       [](auto& s) {
         s.x1Text = s.y1Text = s.x2Text = "0";
         s.y2Text = "5";
       }},
      {"nothing to copy", [](auto& s) { s.copyMap = s.copyStatics = false; }},
      {"statics paths are not checked", [](auto& s) { s.sourceStaidxPath = ""; }},
      {"statics whose far edge ends inside a block",
       [](auto& s) {
         s.x2Text = "20";
         s.y2Text = "17";
       }},
      {"the map alone from anywhere to anywhere",
       [](auto& s) {
         s.copyStatics = false;
         s.x1Text = "9";
         s.y1Text = "17";
         s.destXText = "101";
         s.destYText = "3";
       }},
      {"adding with the map alone",
       [](auto& s) {
         s.copyMap = true;
         s.copyStatics = false;
       }},
      {"a fixed altitude with map and statics",
       [](auto& s) {
         s.copyMap = true;
         s.modeIndex = 1;
       }},
  };
  for (const Case& c : cases) {
    CopyWindowState s = GoodState();
    c.change(s);
    EXPECT_NO_THROW(CheckCopyRequest(s)) << c.what;
  }
}

TEST(CheckCopyRequest, BlocksPerColumn) {
  struct Case {
    const char* mapName;
    const char* sizeText;
    const char* customHeight;
    std::int32_t blocksPerColumn;
  };
  const Case cases[] = {
      {"Unknown (Custom)", "???", "1600", 200},
      {"Mondains Legacy", "7168x4096", "8", 512},
      {"Felucca+Trammel", "6144x4096", "0", 512},
      {"Ilshenar", "2304x1600", "4096", 200},
      {"Malas", "2560x2048", "0", 256},
      {"Tokuno", "1448x1448", "0", 181},
      {"Some name", "???", "64", 8},  // a name other than the unknown one takes the custom value
  };
  for (const Case& c : cases) {
    CopyWindowState s = GoodState();
    s.sourceMapName = s.destMapName = c.mapName;
    s.sourceSizeText = s.destSizeText = c.sizeText;
    s.sourceCustomHeightText = s.destCustomHeightText = c.customHeight;
    const CopyRequest r = CheckCopyRequest(s);
    EXPECT_EQ(r.sourceBlocksPerColumn, c.blocksPerColumn) << c.sizeText << " " << c.customHeight;
    EXPECT_EQ(r.destBlocksPerColumn, c.blocksPerColumn) << c.sizeText << " " << c.customHeight;
  }
}

// A custom height must cut the map file into whole block columns; a file that does not exist is
// left to the path check.
TEST(CheckCopyRequest, CustomHeightMatchesTheFile) {
  test::TempDir dir;
  constexpr std::uint64_t Block = MapBlockLayout::Size;
  struct Case {
    const char* what;
    std::uint64_t fileBytes;
    const char* height;
    std::int32_t blocksPerColumn;  // 0: refused
  };
  const Case cases[] = {
      {"two columns of 8 blocks", 16 * Block, "64", 8},
      {"one column of 16 blocks", 16 * Block, "128", 16},
      {"three blocks a column do not divide 16", 16 * Block, "24", 0},
      {"a column longer than the file", 16 * Block, "256", 0},
      {"one byte past the last column", 16 * Block + 1, "64", 0},
      {"an empty file", 0, "64", 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("custom.mul");
    test::MakeSparseFile(path, c.fileBytes);
    CopyWindowState s = GoodState();
    s.destMapPath = path;
    s.destMapName = "Unknown (Custom)";
    s.destSizeText = "???";
    s.destCustomHeightText = c.height;
    if (c.blocksPerColumn != 0) {
      EXPECT_EQ(CheckCopyRequest(s).destBlocksPerColumn, c.blocksPerColumn) << c.what;
      continue;
    }
    try {
      CheckCopyRequest(s);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const InputRefused& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("The height of the destination map, " + std::string(c.height) +
                               ", does not match its file \"" + path +
                               "\": " + std::to_string(c.fileBytes) + " bytes",
                           0),
                0u)
          << c.what << ": " << text;
    }
  }
  // The command line adds the option.
  test::MakeSparseFile(dir.File("custom.mul"), 16 * Block + 1);
  CopyWindowState s = GoodState();
  s.sourceMapPath = dir.File("custom.mul");
  s.sourceMapName = "Unknown (Custom)";
  s.sourceSizeText = "???";
  s.sourceCustomHeightText = "64";
  s.sourceHeightOption = "--src-height";
  try {
    CheckCopyRequest(s);
    ADD_FAILURE() << "accepted";
  } catch (const InputRefused& e) {
    EXPECT_EQ(e.what(), "The height of the source map, 64, does not match its file \"" +
                            dir.File("custom.mul") +
                            "\": 3137 bytes are no whole number of block columns of 1568 bytes "
                            "(--src-height).");
  }
}

// A map known as nothing because it is a container that cannot be used is refused with the
// container's own fault, naming the file, on either side; one of another map number than the
// known ones is left to the height, as any map of unknown size.
TEST(CheckCopyRequest, UnusableContainerSaysWhy) {
  test::TempDir dir;
  const auto write = [&](const std::string& name, const test::ContainerSpec& layout,
                         const std::function<void(std::vector<std::byte>&)>& damage) {
    std::vector<std::byte> bytes = test::BuildContainer(layout).bytes;
    damage(bytes);
    test::WriteBytes(dir.File(name), bytes);
    return dir.File(name);
  };
  test::ContainerSpec map4;
  map4.entries = test::MapEntriesOf(4, test::RandomBytes(2 * test::MapEntryBytes + 500, 1));
  test::ContainerSpec map7;
  map7.entries = test::MapEntriesOf(7, test::RandomBytes(500, 2));
  const auto none = [](std::vector<std::byte>&) {};
  const std::string unusable = "\" is not a usable UOP map container: ";

  struct Case {
    const char* what;
    std::string path;
    std::string message;  // %s stands for the role
  };
  const std::string noMagic = dir.File("map2LegacyMUL.uop");
  test::WriteBytes(noMagic, test::RandomBytes(5000, 3));
  const std::string cut = write("cut.bin", map4, [](auto& b) { b.resize(600); });
  const std::string counted = write(
      "counted.uop",
      [&] {
        auto layout = map4;
        layout.fileCount = 9;
        return layout;
      }(),
      none);
  const std::string short4 = write("map4LegacyMUL.uop", map4, none);
  const std::string other = write("map7LegacyMUL.uop", map7, none);
  const Case cases[] = {
      {"no magic", noMagic, "\"" + noMagic + unusable + "it does not start with \"MYP\"."},
      {"cut in its table", cut,
       "\"" + cut + unusable + "the table at offset 512 reaches past the end of the file."},
      {"file count", counted,
       "\"" + counted + unusable + "its header counts 9 files but its tables list 3."},
      {"image shorter than map 4", short4,
       "Cannot copy from unknown %s map! The container \"" + short4 + "\" holds map 4 of " +
           std::to_string(2 * test::MapEntryBytes + 500) +
           " bytes, fewer than the 6421156 of a 1448x1448 map."},
      {"map 7", other, "Cannot copy from unknown %s map!"},
  };
  for (const Case& c : cases) {
    for (const std::string role : {"source", "destination"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + role);
      CopyWindowState s = GoodState();
      (role == "source" ? s.sourceMapPath : s.destMapPath) = c.path;
      (role == "source" ? s.sourceMapName : s.destMapName) = "Unknown (Custom)";
      (role == "source" ? s.sourceSizeText : s.destSizeText) = "???";
      std::string expected = c.message;
      if (const auto at = expected.find("%s"); at != std::string::npos) {
        expected.replace(at, 2, role);
      }
      try {
        CheckCopyRequest(s);
        ADD_FAILURE() << "accepted";
      } catch (const InputRefused& e) {
        EXPECT_EQ(std::string(e.what()), expected);
      }
    }
  }
}

TEST(CheckCopyRequest, ModeIndex) {
  const std::pair<int, AltitudeMode> modes[] = {{0, AltitudeMode::KeepAltitude},
                                                {1, AltitudeMode::FixedAltitude},
                                                {2, AltitudeMode::AddAltitude}};
  for (const auto& [index, mode] : modes) {
    CopyWindowState s = GoodState();
    s.modeIndex = index;
    EXPECT_EQ(CheckCopyRequest(s).mode, mode);
  }
  CopyWindowState s = GoodState();
  s.modeIndex = 3;
  EXPECT_THROW(CheckCopyRequest(s), InputRefused);
}

}  // namespace
}  // namespace quorvane
