/*
 * Runs the command line's copy command on two full-size map files and checks the destination byte
 * for byte against ExpectedCopy, in whole-file and --direct modes. The suite makes both contents
 * once, and each test rewrites the files in a fresh folder before running its copies. The tests
 * compare the destination, the untouched source or the exact error text. They cover custom
 * heights, a skip list taken from a definitions file, and the refusals with their exit codes and
 * messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "copy/expectedcopy.hpp"
#include "core/geometry.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

// Each char becomes its byte as it is, so a definitions file can be written with WriteBytes.
std::vector<std::byte> Text(const std::string& text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

// Varied bytes, quickly: every test process makes two full-size maps.
std::vector<std::byte> Varied(std::size_t size, std::uint64_t state) {
  std::vector<std::byte> bytes(size);
  // Each round adds a fixed step to the state, mixes it with shifts and multiplies, and writes the
  // result's bytes low first. The inner bound cuts the last round short when size is not a
  // multiple of 8.
  for (std::size_t i = 0; i < size; i += 8) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) {
      bytes[i + k] = static_cast<std::byte>((z >> (8 * k)) & 0xFFu);
    }
  }
  return bytes;
}

// A real Ilshenar-sized map2.mul copied into a real Tokuno-sized map4.mul: recognised by name
// and size, so the blocks per column come from the maps themselves.
class CliCopy : public ::testing::Test {
 protected:
  // Both maps are built once for the whole suite and kept behind static pointers. 11,289,600 bytes
  // are 288 block columns of 200 blocks of 196 bytes, and 6,421,156 are 181 by 181 such blocks.
  // This gives the last columns 2303 and 1447 named in the refusal messages.
  static void SetUpTestSuite() {
    ilshenar = new std::vector<std::byte>(Varied(11'289'600, 2));
    tokuno = new std::vector<std::byte>(Varied(6'421'156, 4));
  }
  static void TearDownTestSuite() {
    delete ilshenar;
    delete tokuno;
  }
  // Every test starts from the untouched bytes, whatever an earlier test wrote.
  void SetUp() override {
    ASSERT_EQ(ilshenar->size(), 11'289'600u);
    ASSERT_EQ(tokuno->size(), 6'421'156u);
    WriteBytes(source, *ilshenar);
    WriteBytes(dest, *tokuno);
  }

  // The extra options follow the two maps, which always come from the fixture.
  CliResult Copy(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"copy", "--src-map", source, "--dst-map", dest};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  static std::vector<std::byte>* ilshenar;
  static std::vector<std::byte>* tokuno;
  TempDir dir;
  std::string source = dir.File("map2.mul");
  std::string dest = dir.File("map4.mul");
};
std::vector<std::byte>* CliCopy::ilshenar = nullptr;
std::vector<std::byte>* CliCopy::tokuno = nullptr;

TEST_F(CliCopy, RoundTripInBothModes) {
  // Corners 100,50 and 1200,1400 go to 300,40; 200 and 181 are the blocks per column of the two
  // maps, as CellAt uses them.
  const PlainRegion region{100, 50, 1200, 1400, 300, 40, 200, 181};
  const auto expected = ExpectedCopy(*ilshenar, *tokuno, region);
  for (const bool direct : {false, true}) {
    // The destination is reset before each mode, so both modes compare to the same expected bytes.
    WriteBytes(dest, *tokuno);
    std::vector<std::string> args = {"--region", "100,50,1200,1400", "--to", "300,40", "--map"};
    if (direct) args.push_back("--direct");
    const auto r = Copy(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // stderr is no terminal here: each new information line once.
    EXPECT_EQ(r.err, direct ? "Copying map ...\n"
                            : "Loading source map into memory ...\n"
                              "Loading destination map into memory ...\n"
                              "Copying map ...\n"
                              "Saving destination map ...\n");
    EXPECT_TRUE(ReadBytes(dest) == expected) << (direct ? "direct" : "whole-file");
    // The source must come through unchanged in both modes.
    EXPECT_TRUE(ReadBytes(source) == *ilshenar);
  }
}

TEST_F(CliCopy, WholeMapIntoTheCorner) {
  const PlainRegion region{0, 0, 1447, 1447, 0, 0, 200, 181};
  const auto expected = ExpectedCopy(*ilshenar, *tokuno, region);
  for (const char* mode : {"--quiet", "--direct"}) {
    WriteBytes(dest, *tokuno);
    // $5a7 and 0x5A7 both read as 1447, so the region spans the destination's whole width and
    // height; the first pass gives --quiet twice.
    const auto r = Copy({"--region", "0,0,$5a7,0x5A7", "--to", "0,0", "--map", "--quiet", mode});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadBytes(dest) == expected) << mode;
  }
}

TEST_F(CliCopy, FirstDrawOfAFreshProcessIsTheLowerBound) {
  for (const char* mode : {"--quiet", "--direct"}) {
    WriteBytes(dest, *tokuno);
    // The altitude range is given high first, yet the one copied cell gets -3, the lower bound,
    // while its tile still comes from source cell (7,9).
    const auto r = Copy({"--region", "7,9,7,9", "--to", "1,2", "--map", "--altitude", "fixed",
                         "--z", "40,-3", "--quiet", mode});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Cell cell = CellAt(ReadBytes(dest), 1, 2, 181);
    EXPECT_EQ(cell.z, -3) << mode;
    EXPECT_EQ(cell.tile, CellAt(*ilshenar, 7, 9, 200).tile);
  }
}

TEST_F(CliCopy, SkipListFromTheDefinitions) {
  auto sourceMap = *ilshenar;
  // Column 3's sixteen cells get tiles 0 to 15 at altitude 0, so exactly tiles 2 to 5 fall into
  // the skip list below.
  for (int y = 0; y < 16; ++y) SetCell(sourceMap, 3, y, 200, {static_cast<std::uint16_t>(y), 0});
  WriteBytes(source, sourceMap);
  // The entries mix plain, $ and 0x numbers separated by commas and spaces. The section is named
  // "water" on the command line, so the lookup ignores case.
  WriteBytes(dir.File("defs.ini"), Text("[Water]\nMap=2, $3,0x4 5\n"));
  const PlainRegion region{3, 0, 3, 15, 10, 10, 200, 181};
  const auto expected = ExpectedCopy(
      sourceMap, *tokuno, region, [](std::int8_t z) { return z; },
      [](std::uint16_t tile) { return tile >= 2 && tile <= 5; });
  for (const char* mode : {"--quiet", "--direct"}) {
    WriteBytes(dest, *tokuno);
    const auto r = Copy({"--region", "3,0,3,15", "--to", "10,10", "--map", "--skip-list", "water",
                         "--definitions", dir.File("defs.ini"), mode});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dest) == expected) << mode;
  }
}

TEST_F(CliCopy, Refusals) {
  // The trailing comma leaves an empty entry, which the bad skip entry case turns into its error.
  WriteBytes(dir.File("defs.ini"), Text("[Bad]\nMap=1,2,\n"));
  // These are sixteen sparse blocks; with --src-height 64 they hold rows 0 to 63, so Y2 = 64 in
  // the custom case lies one row past the end.
  MakeSparseFile(dir.File("custom.mul"), 2 * 8 * 196);  // 2 block columns of 8 blocks
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  // This is the prefix of every coordinate refusal; several faults in one run are reported on one
  // line, as the X2 case shows.
  const std::string Wrong = "Some coordinates are wrong! ";
  const Case cases[] = {
      {"missing source map",
       {"--src-map", dir.File("none.mul"), "--region", "1,1,2,2", "--to", "0,0", "--map"},
       1,
       "The source map \"" + dir.File("none.mul") + "\" does not exist (--src-map).\n"},
      {"X2 past the source width",
       {"--region", "1,1,2304,2", "--to", "0,0", "--map"},
       1,
       Wrong + "X2 = 2304 lies outside the source map, whose columns are 0 to 2303. X is wrong: "
               "X + X2 - X1 = 2303 lies past the destination map's last column, 1447.\n"},
      {"negative X1",
       {"--region", "-1,1,2,2", "--to", "0,0", "--map"},
       1,
       Wrong + "X1 = -1 lies outside the source map, whose columns are 0 to 2303.\n"},
      {"extent too high for the destination",
       {"--region", "0,0,5,1448", "--to", "0,0", "--map"},
       1,
       Wrong + "Y is wrong: Y + Y2 - Y1 = 1448 lies past the destination map's last row, 1447.\n"},
      {"destination X too far",
       {"--region", "0,0,10,10", "--to", "1438,0", "--map"},
       1,
       Wrong + "X is wrong: X + X2 - X1 = 1448 lies past the destination map's last column, "
               "1447.\n"},
      {"Z out of range",
       {"--region", "0,0,10,10", "--to", "0,0", "--map", "--z", "0,128"},
       1,
       "Z altitude must be between -128 and 127!\n"},
      {"corners in the wrong order",
       {"--region", "10,0,9,10", "--to", "0,0", "--map"},
       1,
       "X1 and Y1 cannot be bigger than X2 and Y2!\n"},
      {"all four zero",
       {"--region", "0,0,0,0", "--to", "0,0", "--map"},
       1,
       "Coordinates X1,Y1,X2,Y2 cannot be 0!\n"},
      {"unknown source without a height",
       {"--src-map", dir.File("custom.mul"), "--region", "0,0,1,1", "--to", "0,0", "--map"},
       1,
       "Cannot copy from unknown source map! Give the height of the source map in cells with "
       "--src-height.\n"},
      {"custom source too short",
       {"--src-map", dir.File("custom.mul"), "--src-height", "64", "--region", "0,0,1,64", "--to",
        "0,0", "--map"},
       1,
       "Region does not fit into the source map file.\n"},
      // A number that is not one is a usage error, as a missing option is.
      {"not a number",
       {"--region", "1,2,3x,4", "--to", "0,0", "--map"},
       2,
       "'3x' is not a valid integer value (X2 of --region)\nRun with --help for more "
       "information.\n"},
      {"out of range",
       {"--region", "1,2,99999999999,4", "--to", "0,0", "--map"},
       2,
       "'99999999999' is not a valid integer value (X2 of --region)\nRun with --help for more "
       "information.\n"},
      {"height not a number",
       {"--region", "1,2,3,4", "--to", "0,0", "--map", "--dst-height", "big"},
       2,
       "'big' is not a valid integer value (--dst-height)\nRun with --help for more "
       "information.\n"},
      {"bad skip entry",
       {"--region", "1,2,3,4", "--to", "0,0", "--map", "--skip-list", "Bad", "--definitions",
        dir.File("defs.ini")},
       1,
       "'' is not a valid integer value\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"copy"};
    // The fixture's source is added unless the case names its own.
    if (c.args[0] != "--src-map") args.insert(args.end(), {"--src-map", source});
    args.insert(args.end(), {"--dst-map", dest});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  // No refused command may have touched the destination.
  EXPECT_TRUE(ReadBytes(dest) == *tokuno);
}

TEST_F(CliCopy, UsageAndNothingToDo) {
  const std::vector<std::string> usage[] = {
      {"--region", "1,2,3", "--to", "0,0"},
      {"--region", "1,2,3,4", "--to", "0"},
      {"--region", "1,2,3,4"},
      {"--region", "1,2,3,4", "--to", "0,0", "--altitude", "raise"},
      {"--region", "1,2,3,4", "--to", "0,0", "--z", "1"},
  };
  // Each of these is a usage error with exit code 2: too few numbers, a missing --to, or an option
  // the parser refuses.
  for (const auto& args : usage) EXPECT_EQ(Copy(args).exitCode, 2) << args[1];

  // Without --map the checks pass and nothing is copied.
  const auto r = Copy({"--region", "1,2,3,4", "--to", "0,0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadBytes(dest) == *tokuno);
}

TEST_F(CliCopy, CustomHeightMaps) {
  // A map the recognition does not know, 2 block columns of 8 blocks: height 64.
  const auto custom = PatternMap(2, 8, 9);
  WriteBytes(dir.File("custom.mul"), custom);
  // The last four rows of the custom map, 16 cells wide, land at 1000,1440, so they end at row
  // 1443, inside the destination's 1447; 8 is the custom map's blocks per column.
  const PlainRegion region{0, 60, 15, 63, 1000, 1440, 8, 181};
  const auto expected = ExpectedCopy(custom, *tokuno, region);
  const auto r =
      RunCli({"copy", "--src-map", dir.File("custom.mul"), "--dst-map", dest, "--src-height", "64",
              "--region", "0,60,15,63", "--to", "1000,1440", "--map", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dest) == expected);
}

}  // namespace
}  // namespace quorvane::test
