/*
 * Tests the command's checks of a copy. CheckCopyInput turns a CopyInput into refusals that each
 * name a field; the input holds paths, region and altitude texts, the mode, stage flags, each
 * map's geometry or custom height and file facts, and any refusals a window already showed.
 * SettleCopyRequest throws the first refusal, as InputRefused for a message, ConversionError for a
 * text that is no number or IoError for an unreadable file, or returns a CopyRequest of parsed
 * values and blocks per column. Each test starts from GoodInput and changes some inputs to fix the
 * order of the checks, the edges that pass, both ways of copying statics and how a custom height
 * or container must match its file.
 */
#include "copy/copychecks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

FieldNumber N(const char* text) { return ReadNumber(text); }

// Indices of the region's numbers.
constexpr std::size_t X1 = 0, Y1 = 1, X2 = 2, Y2 = 3, X = 4, Y = 5;

// An input that passes every check: two recognised maps and a small region.
CopyInput GoodInput() {
  CopyInput s;
  s.sourceMapPath = "/maps/map2.mul";
  s.destMapPath = "/maps/map4.mul";
  s.sourceStaidxPath = "/maps/staidx2.mul";
  s.sourceStaticsPath = "/maps/statics2.mul";
  s.destStaidxPath = "/maps/staidx4.mul";
  s.destStaticsPath = "/maps/statics4.mul";
  // X1 8, Y1 16, X 96 and Y 200 sit on block corners, and the region lands at 96 + 23 - 8 = 111
  // and 200 + 31 - 16 = 215, inside the 1448x1448 destination.
  s.region = {N("8"), N("16"), N("23"), N("31"), N("96"), N("200")};
  s.z1 = N("-5");
  s.z2 = N("7");
  s.mode = AltitudeMode::AddAltitude;
  s.copyMap = false;  // adding to the altitudes is not offered when both are copied
  s.copyStatics = true;
  s.wholeFile = false;
  s.skipListName = "Set1";
  s.source.geometry = FindGeometry("2304x1600");
  s.dest.geometry = FindGeometry("1448x1448");
  s.definitionsPath = "/opt/quorvane/definitions.ini";
  // An engaged but empty list means the window already checked the region and shows nothing red;
  // reset() makes the command run the region check itself, as FieldsAsTheFrontEndShowsThem shows.
  s.fieldRefusals.emplace();  // as the window gives it: no field shows red
  return s;
}

TEST(SettleCopyRequest, FillsEveryField) {
  const CopyRequest r = SettleCopyRequest(GoodInput());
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
  // Blocks per column are the height over 8: 1600 / 8 = 200 and 1448 / 8 = 181.
  EXPECT_EQ(r.sourceBlocksPerColumn, 200);
  EXPECT_EQ(r.destBlocksPerColumn, 181);
}

using Change = std::function<void(CopyInput&)>;

// The refusal SettleCopyRequest throws for an input: the message, or for a text that is no
// number that text; nothing when the input is accepted.
struct Thrown {
  // notANumber marks a ConversionError, whose text is the offending field text, as opposed to an
  // InputRefused message.
  bool notANumber = false;
  std::string text;
};
// Any other exception, such as IoError, passes out of RefusalOf.
std::optional<Thrown> RefusalOf(const CopyInput& input) {
  try {
    SettleCopyRequest(input);
  } catch (const InputRefused& e) {
    return Thrown{false, e.what()};
  } catch (const ConversionError& e) {
    return Thrown{true, e.Text()};
  }
  return std::nullopt;
}

// Each case breaks the good state in one or more ways; when several checks would fail, the
// earliest in the command's order speaks.
TEST(SettleCopyRequest, RefusalsInOrder) {
  // The cases pin these precedences: a shown red field before everything, no mode before Z, adding
  // with map and statics before Z, Z1's bound before Z2 is parsed, unknown source before unknown
  // destination, the source's custom height before the destination's, a height before the region's
  // texts, corner order before block corners, and block corners before negatives.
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
  const auto unknownSource = [](CopyInput& s) {
    s.source.geometry = nullptr;
    // No geometry and a height of 0 leave the source's size unknown.
    s.source.customHeight = N("0");
  };
  const auto unknownDest = [](CopyInput& s) {
    s.dest.geometry = nullptr;
    s.dest.customHeight = N("0");
  };
  const auto redField = [](CopyInput& s) {
    // One WrongField refusal with no text yields just the generic message.
    s.fieldRefusals = {{CopyField::X2, "", RefusalKind::WrongField}};
  };
  struct Case {
    const char* what;
    Change change;
    std::string message;  // empty: a ConversionError naming `text`
    std::string text = {};
  };
  const Case cases[] = {
      {"red field", redField, Wrong},
      {"red field before everything else",
       [&](auto& s) {
         redField(s);
         s.mode = std::nullopt;
         // The unparseable Z1 is never reached, because the red field is refused first.
         s.z1 = N("junk");
       },
       Wrong},
      {"no mode", [](auto& s) { s.mode = std::nullopt; }, NoMode},
      {"no mode before a bad Z",
       [](auto& s) {
         s.mode = std::nullopt;
         s.z1 = N("500");
       },
       NoMode},
      {"adding with map and statics", [](auto& s) { s.copyMap = true; }, AddBoth},
      {"adding with map and statics refused before a bad Z",
       [](auto& s) {
         s.copyMap = true;
         s.z1 = N("500");
       },
       AddBoth},
      {"Z1 too low", [](auto& s) { s.z1 = N("-129"); }, BadZ},
      {"Z1 too high", [](auto& s) { s.z1 = N("128"); }, BadZ},
      {"Z2 too high", [](auto& s) { s.z2 = N("128"); }, BadZ},
      {"Z1 refused before Z2 is parsed",
       [](auto& s) {
         s.z1 = N("128");
         s.z2 = N("x");
       },
       BadZ},
      {"Z bounds tested in keep mode too",
       [](auto& s) {
         s.mode = AltitudeMode::KeepAltitude;
         s.z2 = N("-200");
       },
       BadZ},
      {"Z1 not a number", [](auto& s) { s.z1 = N("5a"); }, "", "5a"},
      {"Z2 not a number after a good Z1", [](auto& s) { s.z2 = N(""); }, "", ""},
      {"unknown source", unknownSource, UnknownSource},
      {"unknown source before unknown destination",
       [&](auto& s) {
         unknownSource(s);
         unknownDest(s);
       },
       UnknownSource},
      {"unknown destination", unknownDest, UnknownDest},
      {"custom height parsed for a recognised source",
       [](auto& s) { s.source.customHeight = N("1600px"); }, "", "1600px"},
      {"custom height parsed for a recognised destination",
       [](auto& s) { s.dest.customHeight = N(""); }, "", ""},
      {"source custom height before the destination's",
       [](auto& s) {
         s.source.customHeight = N("a");
         s.dest.customHeight = N("b");
       },
       "", "a"},
      {"\" 0\" is not the window's refused text, but no height either",
       [&](auto& s) {
         // " 0" parses as zero like the "0" of unknownSource, so the height is refused; the bad X1
         // shows this happens before the region is parsed.
         unknownSource(s);
         s.source.customHeight = N(" 0");
         s.region[X1] = N("?");
       },
       "The height of the source map must be a positive multiple of 8, not 0."},
      {"X1 beyond X2",
       [](auto& s) {
         s.region[X1] = N("10");
         s.region[X2] = N("9");
       },
       Order},
      {"Y1 beyond Y2", [](auto& s) { s.region[Y1] = N("40"); }, Order},
      {"all four zero",
       [](auto& s) { s.region[X1] = s.region[Y1] = s.region[X2] = s.region[Y2] = N("0"); }, Zero},
      {"hexadecimal zeros are zeros too",
       [](auto& s) {
         // "$0", "0x0", "-0" and " +0" all parse as zero, so the all-zero refusal still applies.
         s.region[X1] = N("$0");
         s.region[Y1] = N("0x0");
         s.region[X2] = N("-0");
         s.region[Y2] = N(" +0");
       },
       Zero},
      {"statics from X1 off a block corner", [](auto& s) { s.region[X1] = N("9"); }, Blocks},
      {"statics from Y1 off a block corner", [](auto& s) { s.region[Y1] = N("15"); }, Blocks},
      {"statics to X off a block corner", [](auto& s) { s.region[X] = N("97"); }, Blocks},
      {"statics to Y off a block corner", [](auto& s) { s.region[Y] = N("4"); }, Blocks},
      {"statics to a negative Y off a block corner", [](auto& s) { s.region[Y] = N("-3"); },
       Blocks},
      {"statics on block corners below zero", [](auto& s) { s.region[X] = N("-8"); },
       "Coordinates cannot be negative: X is -8."},
      {"a negative corner of a map of unknown size",
       [](auto& s) {
         // With statics off there is no block rule, so the negative Y1 itself is refused.
         s.copyStatics = false;
         s.copyMap = true;
         s.region[Y1] = N("-3");
       },
       "Coordinates cannot be negative: Y1 is -3."},
      {"a negative destination with no stage ticked",
       [](auto& s) {
         // Even with no stage ticked, a negative destination is refused.
         s.copyStatics = false;
         s.region[Y] = N("-1");
       },
       "Coordinates cannot be negative: Y is -1."},
      {"the command line says how to give an unknown height",
       [&](auto& s) {
         // heightOption adds a sentence naming the option that gives the height.
         unknownDest(s);
         s.dest.heightOption = "--dst-height";
       },
       UnknownDest + " Give the height of the destination map in cells with --dst-height."},
      {"the command line says why the fields are wrong",
       [](auto& s) {
         // The refusal with text adds it after the generic message; the one with empty text adds
         // nothing.
         s.fieldRefusals = {
             {{CopyField::X2, "X2 = 9000 lies outside the source map.", RefusalKind::WrongField},
              {CopyField::DestX, "", RefusalKind::WrongField}}};
       },
       Wrong + " X2 = 9000 lies outside the source map."},
      {"the order of the corners is refused first",
       [](auto& s) {
         // X1 30 > X2 23, and X 97 is off a corner: the order refusal wins.
         s.region[X1] = N("30");
         s.region[X] = N("97");
       },
       Order},
  };
  for (const Case& c : cases) {
    CopyInput s = GoodInput();
    c.change(s);
    const auto thrown = RefusalOf(s);
    if (!thrown) {
      ADD_FAILURE() << c.what << ": accepted";
      continue;
    }
    // An empty expected message means a ConversionError, whose text must equal c.text.
    EXPECT_EQ(thrown->notANumber, c.message.empty()) << c.what << ": " << thrown->text;
    EXPECT_EQ(thrown->text, c.message.empty() ? c.text : c.message) << c.what;
  }
}

// A custom height must be a whole number of blocks; the command line names its option.
TEST(SettleCopyRequest, CustomHeightInWholeBlocks) {
  struct Case {
    bool source;
    const char* height;
    const char* option;
    std::string message;
  };
  const Case cases[] = {
      {true, "1604", "",
       "The height of the source map must be a positive multiple of 8, not 1604."},
      {false, "7", "",
       "The height of the destination map must be a positive multiple of 8, not 7."},
      {false, "-8", "",
       "The height of the destination map must be a positive multiple of 8, not -8."},
      {false, "12", "--dst-height",
       "The height of the destination map must be a positive multiple of 8, not 12 "
       "(--dst-height)."},
  };
  for (const Case& c : cases) {
    CopyInput s = GoodInput();
    CopyMapInput& map = c.source ? s.source : s.dest;
    // The map gets no geometry, the given height, default file facts and the option. 1604 = 200 x
    // 8 + 4 and 7 are no multiples of 8, and -8 is not positive; a given option closes the message
    // in parentheses.
    map = {nullptr, N(c.height), {}, c.option};
    const Refusal refusal{c.source ? CopyField::SourceHeight : CopyField::DestHeight, c.message};
    // CheckCopyInput returns the refusal instead of throwing it, and names the height field of the
    // side checked.
    EXPECT_EQ(CheckCopyInput(s), std::vector<Refusal>{refusal}) << c.height;
  }
}

// The region's numbers are read in the order of the fields, by the region check as by the
// command's own checks after the window's: with every field from one on no number, that one's
// text is refused.
TEST(SettleCopyRequest, RegionReadInFieldOrder) {
  const std::array<const char*, 6> bad = {"a", "b", "c", "d", "e", "f"};
  // Passes 0..5 keep the window's empty refusal list, and 6..11 reset it so the command reads the
  // region itself; each pass makes the fields from first % 6 onward bad and expects that first one
  // to be reported.
  for (std::size_t first = 0; first < bad.size() * 2; ++first) {
    CopyInput s = GoodInput();
    if (first >= bad.size()) s.fieldRefusals.reset();
    for (std::size_t i = first % bad.size(); i < bad.size(); ++i) s.region[i] = N(bad[i]);
    const auto thrown = RefusalOf(s);
    ASSERT_TRUE(thrown) << first;
    EXPECT_TRUE(thrown->notANumber) << first;
    EXPECT_EQ(thrown->text, bad[first % bad.size()]);
  }
}

TEST(SettleCopyRequest, PassingEdges) {
  struct Case {
    const char* what;
    Change change;
  };
  const Case cases[] = {
      {"Z bounds at the limits",
       [](auto& s) {
         s.z1 = N("-128");
         s.z2 = N("127");
       }},
      {"one column, rows 0 to 5",
       [](auto& s) {
         // Three zero corners are allowed; only all four at zero are refused.
         s.region[X1] = s.region[Y1] = s.region[X2] = N("0");
         s.region[Y2] = N("5");
       }},
      {"nothing to copy", [](auto& s) { s.copyMap = s.copyStatics = false; }},
      {"statics paths are not checked", [](auto& s) { s.sourceStaidxPath = ""; }},
      {"statics whose far edge ends inside a block",
       [](auto& s) {
         // Only X1, Y1, X and Y must sit on block corners, so the far corner 20,17 may end inside
         // a block.
         s.region[X2] = N("20");
         s.region[Y2] = N("17");
       }},
      {"the map alone from anywhere to anywhere",
       [](auto& s) {
         // Without statics there is no block rule.
         s.copyStatics = false;
         s.region[X1] = N("9");
         s.region[Y1] = N("17");
         s.region[X] = N("101");
         s.region[Y] = N("3");
       }},
      {"adding with the map alone",
       [](auto& s) {
         // Adding is refused only when map and statics are copied together.
         s.copyMap = true;
         s.copyStatics = false;
       }},
      {"a fixed altitude with map and statics",
       [](auto& s) {
         // Only adding is banned with both stages; a fixed altitude passes.
         s.copyMap = true;
         s.mode = AltitudeMode::FixedAltitude;
       }},
  };
  for (const Case& c : cases) {
    CopyInput s = GoodInput();
    c.change(s);
    EXPECT_EQ(CheckCopyInput(s), std::vector<Refusal>()) << c.what;
    // The same inputs also settle without throwing.
    EXPECT_NO_THROW(SettleCopyRequest(s)) << c.what;
  }
}

// The block corners and the ban on adding with map and statics belong to the block way; cell by
// cell the same inputs pass, and what is wrong in either way stays wrong.
TEST(SettleCopyRequest, StaticsWays) {
  const std::string Blocks =
      "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8.";
  const std::string AddBoth =
      "Add/Subtract to original altitude cannot be used when map and statics are copied "
      "together!";
  struct Case {
    const char* what;
    Change change;
    std::string byBlock;  // the refusal of the block way; empty: accepted
    std::string byCell;   // the refusal of the cell way; empty: accepted
  };
  const Case cases[] = {
      {"X1 off a block corner", [](auto& s) { s.region[X1] = N("9"); }, Blocks, ""},
      {"Y1 off a block corner", [](auto& s) { s.region[Y1] = N("17"); }, Blocks, ""},
      {"X off a block corner", [](auto& s) { s.region[X] = N("97"); }, Blocks, ""},
      {"Y off a block corner", [](auto& s) { s.region[Y] = N("4"); }, Blocks, ""},
      {"one cell, nowhere near a corner",
       [](auto& s) {
         // One cell at 13,21 copied to 1,1447 fits the 1448-row destination but lies off every
         // block corner.
         s.region[X1] = s.region[X2] = N("13");
         s.region[Y1] = s.region[Y2] = N("21");
         s.region[X] = N("1");
         s.region[Y] = N("1447");
       },
       Blocks, ""},
      {"adding with map and statics", [](auto& s) { s.copyMap = true; }, AddBoth, ""},
      {"adding with map and statics, off a corner",
       [](auto& s) {
         s.copyMap = true;
         s.region[X] = N("3");
       },
       AddBoth, ""},
      {"a negative destination off a corner", [](auto& s) { s.region[Y] = N("-3"); }, Blocks,
       "Coordinates cannot be negative: Y is -3."},
      {"corners out of order", [](auto& s) { s.region[X1] = N("25"); },
       "X1 and Y1 cannot be bigger than X2 and Y2!", "X1 and Y1 cannot be bigger than X2 and Y2!"},
      {"no mode", [](auto& s) { s.mode = std::nullopt; }, "You must select Copy mode!",
       "You must select Copy mode!"},
  };
  for (const Case& c : cases) {
    for (const StaticsWay way : {StaticsWay::WholeBlocks, StaticsWay::ByCell}) {
      CopyInput s = GoodInput();
      s.staticsBy = way;
      c.change(s);
      const std::string& expected = way == StaticsWay::ByCell ? c.byCell : c.byBlock;
      const char* wayName = way == StaticsWay::ByCell ? "by cell" : "by block";
      const auto thrown = RefusalOf(s);
      if (expected.empty()) {
        // The message is streamed only when the expectation fails, and thrown is set then, so
        // thrown->text is never read from an empty optional.
        EXPECT_FALSE(thrown) << c.what << ", " << wayName << ": " << thrown->text;
        continue;
      }
      ASSERT_TRUE(thrown) << c.what << ", " << wayName << ": accepted";
      EXPECT_EQ(thrown->text, expected) << c.what << ", " << wayName;
    }
  }
}

// The cell way's choices reach the stages as given.
TEST(SettleCopyRequest, CarriesTheCellWaysChoices) {
  CopyInput s = GoodInput();
  s.staticsBy = StaticsWay::ByCell;
  s.keepDestStatics = true;
  s.staticsFollowLand = false;
  // X1 9 is off a corner; the cell way accepts it and carries it into the request unchanged.
  s.region[X1] = N("9");
  const CopyRequest r = SettleCopyRequest(s);
  EXPECT_EQ(r.staticsBy, StaticsWay::ByCell);
  EXPECT_TRUE(r.keepDestStatics);
  EXPECT_FALSE(r.staticsFollowLand);
  EXPECT_EQ(r.x1, 9);
}

TEST(SettleCopyRequest, BlocksPerColumn) {
  struct Case {
    const char* sizeText;
    const char* customHeight;
    std::int32_t blocksPerColumn;
  };
  const Case cases[] = {
      {"???", "1600", 200},       {"7168x4096", "8", 512}, {"6144x4096", "0", 512},
      {"2304x1600", "4096", 200}, {"2560x2048", "0", 256}, {"1448x1448", "0", 181},
      {"1280x4096", "0", 512},    {"???", "64", 8},
  };
  for (const Case& c : cases) {
    CopyInput s = GoodInput();
    s.source.geometry = s.dest.geometry = FindGeometry(c.sizeText);
    s.source.customHeight = s.dest.customHeight = N(c.customHeight);
    const CopyRequest r = SettleCopyRequest(s);
    EXPECT_EQ(r.sourceBlocksPerColumn, c.blocksPerColumn) << c.sizeText << " " << c.customHeight;
    EXPECT_EQ(r.destBlocksPerColumn, c.blocksPerColumn) << c.sizeText << " " << c.customHeight;
  }
}

// A custom height must cut the map file into whole block columns; a file that does not exist is
// left to the path check.
TEST(SettleCopyRequest, CustomHeightMatchesTheFile) {
  test::TempDir dir;
  // By the message checked below, 16 blocks plus one byte are 3137 bytes, so a block is 196 bytes,
  // and a height of 64, which is 8 blocks a column, makes a 1568-byte column.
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
  // A 16-block file holds two 8-block columns (height 64) or one 16-block column (128). A height
  // of 24 gives 3 blocks, which do not divide 16; 256 gives a 32-block column longer than the
  // file; and an empty file holds no column.
  for (const Case& c : cases) {
    const std::string path = dir.File("custom.mul");
    // A sparse file gives the examined map the wanted size.
    test::MakeSparseFile(path, c.fileBytes);
    CopyInput s = GoodInput();
    s.destMapPath = path;
    // The file facts from ExamineCopyMap are what the custom height is matched against.
    s.dest = {nullptr, N(c.height), ExamineCopyMap(path), {}};
    if (c.blocksPerColumn != 0) {
      EXPECT_EQ(SettleCopyRequest(s).destBlocksPerColumn, c.blocksPerColumn) << c.what;
      continue;
    }
    if (const auto thrown = RefusalOf(s); !thrown || thrown->notANumber) {
      ADD_FAILURE() << c.what << ": accepted or no number";
    } else {
      const std::string& text = thrown->text;
      // rfind at position 0 tests that the message starts with this text.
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
  CopyInput s = GoodInput();
  s.sourceMapPath = dir.File("custom.mul");
  // The source side, one byte past two columns, refused with the --src-height option named.
  s.source = {nullptr, N("64"), ExamineCopyMap(s.sourceMapPath), "--src-height"};
  const auto refusals = CheckCopyInput(s);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].field, CopyField::SourceHeight);
  EXPECT_EQ(refusals[0].kind, RefusalKind::Refused);
  {
    EXPECT_EQ(refusals[0].text,
              "The height of the source map, 64, does not match its file \"" +
                  dir.File("custom.mul") +
                  "\": 3137 bytes are no whole number of block columns of 1568 bytes "
                  "(--src-height).");
  }
}

// A map known as nothing because it is a container that cannot be used is refused with the
// container's own fault, naming the file, on either side; one of another map number than the
// known ones is left to the height, as any map of unknown size.
TEST(SettleCopyRequest, UnusableContainerSaysWhy) {
  test::TempDir dir;
  const auto write = [&](const std::string& name, const test::ContainerSpec& layout,
                         const std::function<void(std::vector<std::byte>&)>& damage) {
    // damage edits the built bytes before they are written, so each case breaks one part of an
    // otherwise good container.
    std::vector<std::byte> bytes = test::BuildContainer(layout).bytes;
    damage(bytes);
    test::WriteBytes(dir.File(name), bytes);
    return dir.File(name);
  };
  test::ContainerSpec map4;
  // Map 4 holds 2 * MapEntryBytes + 500 bytes, short of the 6421156 a 1448x1448 map needs, which
  // is 181 x 181 blocks of 196 bytes.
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
  // Random bytes do not start with the "MYP" magic.
  test::WriteBytes(noMagic, test::RandomBytes(5000, 3));
  // Cut to 600 bytes, the table at offset 512 runs past the end of the file.
  const std::string cut = write("cut.bin", map4, [](auto& b) { b.resize(600); });
  const std::string counted = write(
      "counted.uop",
      [&] {
        auto layout = map4;
        // A header file count of 9 disagrees with the tables.
        layout.fileCount = 9;
        return layout;
      }(),
      none);
  const std::string short4 = write("map4LegacyMUL.uop", map4, none);
  // Map 7 is no known map number, so only the unknown-map refusal remains.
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
      CopyInput s = GoodInput();
      (role == "source" ? s.sourceMapPath : s.destMapPath) = c.path;
      CopyMapInput& map = role == "source" ? s.source : s.dest;
      // A height of 0 with no geometry leaves the container facts as the only source of a size.
      map = {nullptr, N("0"), ExamineCopyMap(c.path), {}};
      std::string expected = c.message;
      // The role replaces the first %s.
      if (const auto at = expected.find("%s"); at != std::string::npos) {
        expected.replace(at, 2, role);
      }
      const auto refusals = CheckCopyInput(s);
      ASSERT_EQ(refusals.size(), 1u);
      EXPECT_EQ(refusals[0].field,
                role == "source" ? CopyField::SourceHeight : CopyField::DestHeight);
      EXPECT_EQ(refusals[0].kind, RefusalKind::Refused);
      EXPECT_EQ(refusals[0].text, expected);
    }
  }
}

// The one check names the input each refusal is about, so that a front end can point at it.
TEST(CheckCopyInput, NamesTheField) {
  MapFileFacts unreadable;
  unreadable.regularFile = true;
  // Facts of a regular file that could not be read; its fault comes back as a FileFault refusal.
  unreadable.fault = {RefusalKind::FileFault, "Cannot read \"/maps/x.mul\": Input/output error"};
  struct Case {
    const char* what;
    Change change;
    Refusal refusal;
  };
  const Case cases[] = {
      {"a region past the destination",
       [](auto& s) {
         // The command checks the region itself: 1440 + 23 - 8 = 1455 lies past column 1447.
         s.fieldRefusals.reset();
         s.region[X] = N("1440");
       },
       {CopyField::DestX,
        "X is wrong: X + X2 - X1 = 1455 lies past the destination map's last column, 1447.",
        RefusalKind::WrongField}},
      {"no mode",
       [](auto& s) { s.mode = std::nullopt; },
       {CopyField::Mode, "You must select Copy mode!"}},
      {"Z2 no number",
       [](auto& s) { s.z2 = N("q"); },
       {CopyField::Z2, "q", RefusalKind::NotANumber}},
      {"unknown destination",
       [](auto& s) {
         s.dest.geometry = nullptr;
         s.dest.customHeight = N("0");
       },
       {CopyField::DestHeight, "Cannot copy from unknown destination map!"}},
      {"a file that cannot be read",
       [&](auto& s) {
         s.source = {nullptr, N("64"), unreadable, {}};
       },
       {CopyField::SourceHeight, "Cannot read \"/maps/x.mul\": Input/output error",
        RefusalKind::FileFault}},
      {"corners in the wrong order",
       [](auto& s) { s.region[Y1] = N("40"); },
       {CopyField::Region, "X1 and Y1 cannot be bigger than X2 and Y2!"}},
      {"a negative destination",
       [](auto& s) { s.region[Y] = N("-8"); },
       {CopyField::DestY, "Coordinates cannot be negative: Y is -8."}},
  };
  for (const Case& c : cases) {
    CopyInput s = GoodInput();
    c.change(s);
    EXPECT_EQ(CheckCopyInput(s), std::vector<Refusal>{c.refusal}) << c.what;
  }
  CopyInput s = GoodInput();
  s.source = {nullptr, N("64"), unreadable, {}};
  // Settling throws the file fault as an IoError, not as InputRefused.
  EXPECT_THROW(SettleCopyRequest(s), IoError);
}

// A front end that checked the fields while they were typed gives what they show; the region is
// not checked again then, so a field the window shows in its normal colour is not refused.
TEST(CheckCopyInput, FieldsAsTheFrontEndShowsThem) {
  CopyInput s = GoodInput();
  // The window listed nothing red, so X 1440 is not checked again and passes.
  s.region[X] = N("1440");
  EXPECT_EQ(CheckCopyInput(s), std::vector<Refusal>());
  s.fieldRefusals.reset();
  EXPECT_EQ(CheckCopyInput(s).size(), 1u);
  const std::vector<Refusal> shown = {{CopyField::Y2, "", RefusalKind::WrongField},
                                      {CopyField::DestMap, "", RefusalKind::WrongField}};
  // Shown refusals come back as given, before the missing mode is checked.
  s.fieldRefusals = shown;
  s.mode = std::nullopt;
  EXPECT_EQ(CheckCopyInput(s), shown);
  // With only empty texts, the message is the generic one.
  EXPECT_EQ(RefusalMessage(shown), "Some coordinates are wrong!");
}

TEST(SettleCopyRequest, ModeOfItem) {
  const std::pair<int, AltitudeMode> modes[] = {{0, AltitudeMode::KeepAltitude},
                                                {1, AltitudeMode::FixedAltitude},
                                                {2, AltitudeMode::AddAltitude}};
  for (const auto& [index, mode] : modes) {
    CopyInput s = GoodInput();
    s.mode = AltitudeModeOfItem(index);
    EXPECT_EQ(SettleCopyRequest(s).mode, mode);
  }
  CopyInput s = GoodInput();
  // Item 3 gives no usable mode, so settling refuses it.
  s.mode = AltitudeModeOfItem(3);
  EXPECT_THROW(SettleCopyRequest(s), InputRefused);
  EXPECT_EQ(AltitudeModeOfItem(-1), std::nullopt);
}

}  // namespace
}  // namespace quorvane
