/*
 * Runs the render command through RunCli on small temporary map folders and checks the PNG it
 * writes, pixel for pixel, against ReferencePicture fed the same map, statics, palette, region and
 * scale. CustomMapFolder builds a fresh folder for each case, and each test swaps placeholder
 * arguments for that folder's paths. The refusal cases also check that a failing run leaves the
 * old picture, the map, the statics and the folder's list of files as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/runcli.hpp"
#include "core/errors.hpp"
#include "core/layout.hpp"
#include "render/radarfixtures.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

// A map of 6 x 5 blocks that no table knows, with statics, in a folder of its own.
struct CustomMapFolder {
  // 6 x 5 blocks of 8 x 8 cells give 48 x 40 cells, which is why the cases pass --height 40 and
  // the whole-map region is 0,0,47,39.
  static constexpr MapShape shape{6, 5};
  TempDir dir;
  std::vector<std::byte> map = PatternMap(shape.blocksAcross, shape.blocksPerColumn, 31);
  StaticsFiles statics = RandomStatics(shape, 32);
  std::string mapPath = dir.File("custom.mul");
  std::string indexPath = dir.File("staidx.mul");
  std::string staticsPath = dir.File("statics.mul");
  std::string out = dir.File("out.png");

  // All three input files are on disk before any test body runs, so every case starts from the
  // same folder.
  CustomMapFolder() {
    WriteBytes(mapPath, map);
    WriteBytes(indexPath, statics.index);
    WriteBytes(staticsPath, statics.statics);
  }

  // Sorted file names, so a test can compare them with a fixed list and catch any extra file a run
  // leaves behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(RenderCommand, DrawsTheMapByTheRule) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool statics;
    const char* palette;  // "beside", "given" or "" for grey
    CellRegion region;
    int scale;
  };
  const Case cases[] = {
      {"whole map, grey", {}, false, "", {0, 0, 47, 39}, 1},
      {"statics and the palette beside the map",
       {"--staidx", "STAIDX", "--statics", "STATICS"},
       true,
       "beside",
       {0, 0, 47, 39},
       1},
      {"a region at scale 2, palette given",
       {"--staidx", "STAIDX", "--statics", "STATICS", "--radarcol", "GIVEN", "--region",
        "3,9,44,30", "--scale", "2"},
       true,
       "given",
       {3, 9, 44, 30},
       2},
      {"scale 16", {"--scale", "16", "--radarcol", "GIVEN"}, false, "given", {0, 0, 47, 39}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CustomMapFolder f;
    // The first argument counts two-byte colours: 0x14000 gives 163840 bytes, the full size named
    // in the refusal messages, and 0x8000 gives the older 65536.
    const auto beside = RandomRadarColours(0x14000, 33);
    // An older client's file: static ids from 0x4000 on have no colour and are drawn black.
    const auto given = RandomRadarColours(0x8000, 34);
    // No --radarcol is passed in this case, so the picture depends on the program finding
    // RadarCol.mul beside the map by itself.
    if (std::string(c.palette) == "beside") WriteBytes(f.dir.File("RadarCol.mul"), beside);
    if (std::string(c.palette) == "given") {
      WriteBytes(f.dir.File("RADARCOL.MUL"), beside);  // the one given wins over this
      WriteBytes(f.dir.File("palette.bin"), given);
    }
    // The map's size is not a known one, so the column height in cells must be given; without it
    // the run is refused, as a case below shows.
    std::vector<std::string> args{"render", f.mapPath, "--out", f.out, "--height", "40"};
    // Each argument is taken by value so that a placeholder can be overwritten before it is
    // pushed.
    for (std::string arg : c.extra) {
      if (arg == "STAIDX") arg = f.indexPath;
      if (arg == "STATICS") arg = f.staticsPath;
      if (arg == "GIVEN") arg = f.dir.File("palette.bin");
      args.push_back(arg);
    }
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without --quiet, progress text goes to stderr even when the run succeeds.
    EXPECT_NE(r.err.find("Drawing custom.mul into out.png"), std::string::npos) << r.err;

    const std::string palette(c.palette);
    // The reference starts with no index, statics or palette; a null palette gives the grey
    // picture.
    ReferenceInput reference{&f.map, f.shape, nullptr, nullptr, nullptr, c.region, c.scale};
    if (c.statics) {
      reference.index = &f.statics.index;
      reference.statics = &f.statics.statics;
    }
    if (palette == "beside") reference.radarcol = &beside;
    if (palette == "given") reference.radarcol = &given;
    const DecodedPng png = ReadPng(f.out);
    // For example, region 3..44 at scale 2 gives 41 / 2 = 20, plus 1, so 21 pixels across, and
    // 9..30 gives 11 down; scale 16 over 0..47 gives 3.
    EXPECT_EQ(png.width, (c.region.x2 - c.region.x1) / c.scale + 1);
    EXPECT_EQ(png.height, (c.region.y2 - c.region.y1) / c.scale + 1);
    // With no alpha channel, each pixel is three bytes, which is what the at() lambda in the next
    // test relies on.
    EXPECT_FALSE(png.alpha);
    EXPECT_EQ(png.pixels, ReferencePicture(reference));
  }
}

TEST(RenderCommand, AKnownMapNeedsNoHeight) {
  TempDir dir;
  const std::string mapPath = dir.File("map4.mul");
  // 1448 x 1448 cells are 181 x 181 blocks, and 181 * 181 * 196 is 6,421,156, so the file size
  // alone must identify the map and no --height is given.
  MakeSparseFile(mapPath, 6'421'156);  // Tokuno, 1448 x 1448
  std::vector<std::byte> map = ReadBytes(mapPath);
  // The 181 is the map's blocks per column; the second member of the pair is the z that the checks
  // below read back.
  SetCell(map, 0, 0, 181, {0, 40});
  SetCell(map, 8, 1440, 181, {0, -100});
  SetCell(map, 1447, 1447, 181, {0, 1});  // not shown: no pixel's square starts there
  SetCell(map, 1440, 1440, 181, {0, 100});
  WriteBytes(mapPath, map);

  // At scale 8, 1447 / 8 + 1 gives 181 pixels each way, and pixel (x, y) starts at cell (x * 8, y
  // * 8), so only cells on multiples of 8 are shown.
  const CliResult r =
      RunCli({"render", mapPath, "--out", dir.File("t.png"), "--scale", "8", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const DecodedPng png = ReadPng(dir.File("t.png"));
  EXPECT_EQ(png.width, 181);
  EXPECT_EQ(png.height, 181);
  EXPECT_EQ(png.pixels,
            ReferencePicture({&map, {181, 181}, nullptr, nullptr, nullptr, {0, 0, 1447, 1447}, 8}));
  // Reads the first of the pixel's three bytes.
  const auto at = [&](int x, int y) {
    return png.pixels[static_cast<std::size_t>(y * 181 + x) * 3];
  };
  // Here the byte is z + 128: z 40 gives 168; cell (8, 1440) is pixel (1, 180) with z -100, giving
  // 28; (1440, 1440) is pixel (180, 180) with z 100, giving 228; an untouched cell with z 0 gives
  // 128.
  EXPECT_EQ(at(0, 0), 168);
  EXPECT_EQ(at(1, 180), 28);
  EXPECT_EQ(at(180, 180), 228);
  EXPECT_EQ(at(5, 5), 128);
}

TEST(RenderCommand, RefusesAndChangesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after "render"; MAP, OUT, STAIDX, STATICS are replaced
    int exitCode;
    const char* message;  // the start of stderr
  };
  const Case cases[] = {
      {"unknown map without a height", {"MAP", "--out", "OUT"}, 1, "Cannot render unknown map!\n"},
      // A usage error, as in every command (it was refused with exit 1 once the map was open).
      {"height that is no number",
       {"MAP", "--out", "OUT", "--height", "4o"},
       2,
       "'4o' is not a valid integer value (--height)\n"},
      {"corners the wrong way round",
       {"MAP", "--out", "OUT", "--height", "40", "--region", "5,0,4,9"},
       1,
       "X1 and Y1 cannot be bigger than X2 and Y2!\n"},
      {"region past the map",
       {"MAP", "--out", "OUT", "--height", "40", "--region", "0,0,48,39"},
       1,
       "Some coordinates are wrong!\n"},
      {"negative corner",
       {"MAP", "--out", "OUT", "--height", "40", "--region", "-1,0,8,8"},
       1,
       "Some coordinates are wrong!\n"},
      {"picture over the map",
       {"MAP", "--out", "MAP", "--height", "40"},
       1,
       "The map and the picture name the same file \"MAP\"; a file can play only one role in a "
       "command.\n"},
      {"picture over the statics",
       {"MAP", "--out", "STATICS", "--height", "40", "--staidx", "STAIDX", "--statics", "STATICS"},
       1,
       "The statics and the picture name the same file \"STATICS\"; a file can play only one "
       "role in a command.\n"},
      {"three numbers for a region", {"MAP", "--out", "OUT", "--region", "1,2,3"}, 2, "--region"},
      {"a scale not offered", {"MAP", "--out", "OUT", "--scale", "3"}, 2, "--scale"},
      // Found only once the map was open, as a refusal.
      {"a corner past the integers",
       {"MAP", "--out", "OUT", "--height", "40", "--region", "0,0,99999999999,7"},
       2,
       "--region"},
      // Read as a number, an empty scale became 0 and failed the drawing with exit 3.
      {"an empty scale", {"MAP", "--out", "OUT", "--height", "40", "--scale", ""}, 2, "--scale"},
      {"an empty scale after =",
       {"MAP", "--out", "OUT", "--height", "40", "--scale="},
       2,
       "--scale"},
      // Colours a file does not hold were drawn black without a word.
      {"radar colours of 100 bytes",
       {"MAP", "--out", "OUT", "--height", "40", "--radarcol", "SHORTCOLOURS"},
       1,
       "The radar colours \"SHORTCOLOURS\" hold 100 bytes, where a radarcol.mul holds 163840 "
       "(65536 from older clients): the colours it lacks would be drawn black.\n"},
      {"empty radar colours",
       {"MAP", "--out", "OUT", "--height", "40", "--radarcol", "EMPTYCOLOURS"},
       1,
       "The radar colours \"EMPTYCOLOURS\" hold 0 bytes, where a radarcol.mul holds 163840 "
       "(65536 from older clients): the colours it lacks would be drawn black.\n"},
      {"index without statics", {"MAP", "--out", "OUT", "--staidx", "STAIDX"}, 2, "--staidx"},
      {"no --out", {"MAP"}, 2, "--out"},
      {"map that is not there",
       {"MISSING", "--out", "OUT", "--height", "40"},
       3,
       "Error detected :\nRead map\nFile : "},
      {"statics that are not there",
       {"MAP", "--out", "OUT", "--height", "40", "--staidx", "STAIDX", "--statics", "MISSING"},
       3,
       "Error detected :\nRead statics\nFile : "},
      {"radar colours that are not there",
       {"MAP", "--out", "OUT", "--height", "40", "--radarcol", "MISSING"},
       3,
       "Error detected :\nRead radar colours\nFile : "},
      {"a folder to write into that is not there",
       {"MAP", "--out", "MISSING/out.png", "--height", "40"},
       3,
       "Error detected :\nWrite picture\nFile : "},
  };
  // Outside the map's folder, whose names are checked.
  TempDir palettes;
  // 100 and 0 bytes, short of both sizes the refusal message names.
  WriteBytes(palettes.File("short.mul"), std::vector<std::byte>(100));
  WriteBytes(palettes.File("empty.mul"), {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CustomMapFolder f;
    // The picture is given old contents first, so that a refused run can be shown to leave it as
    // it was.
    const std::vector<std::byte> old{std::byte{'o'}, std::byte{'l'}, std::byte{'d'}};
    WriteBytes(f.out, old);
    std::vector<std::string> args{"render"};
    for (std::string arg : c.args) {
      if (arg == "MAP") arg = f.mapPath;
      if (arg == "OUT") arg = f.out;
      if (arg == "STAIDX") arg = f.indexPath;
      if (arg == "STATICS") arg = f.staticsPath;
      // "MISSING" is seven characters long, so "MISSING" becomes "none" in the folder and
      // "MISSING/out.png" becomes none/out.png, under a folder that does not exist.
      if (arg.starts_with("MISSING")) arg = f.dir.File("none" + arg.substr(7));
      if (arg == "SHORTCOLOURS") arg = palettes.File("short.mul");
      if (arg == "EMPTYCOLOURS") arg = palettes.File("empty.mul");
      args.push_back(arg);
    }
    // Quoted placeholders in the expected message are swapped for the real path as Quoted writes
    // it; only the first occurrence of each is replaced.
    std::string message = c.message;
    for (const auto& [name, path] : {std::pair{"\"MAP\"", f.mapPath},
                                     {"\"STATICS\"", f.staticsPath},
                                     {"\"SHORTCOLOURS\"", palettes.File("short.mul")},
                                     {"\"EMPTYCOLOURS\"", palettes.File("empty.mul")}}) {
      if (const auto at = message.find(name); at != std::string::npos) {
        message.replace(at, std::string(name).size(), Quoted(path));
      }
    }
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // A usage error with exit code 2 may print other text first, so for those cases only the next
    // check applies: that the message appears somewhere in stderr.
    EXPECT_TRUE(r.err.starts_with(message) || c.exitCode == 2) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // Refusals and failures alike must leave the picture, the inputs and the folder's names
    // untouched, so no part-written file may remain.
    EXPECT_EQ(ReadBytes(f.out), old);
    EXPECT_EQ(ReadBytes(f.mapPath), f.map);
    EXPECT_EQ(ReadBytes(f.staticsPath), f.statics.statics);
    EXPECT_EQ(f.Names(),
              (std::vector<std::string>{"custom.mul", "out.png", "staidx.mul", "statics.mul"}));
  }
}

// The region 8..15 at scale 1 gives an 8 x 8 picture that takes the place of the three-byte file,
// and the list of names shows that no other file appeared.
TEST(RenderCommand, ReplacesAnExistingPicture) {
  CustomMapFolder f;
  WriteBytes(f.out, {std::byte{'o'}, std::byte{'l'}, std::byte{'d'}});
  const CliResult r = RunCli(
      {"render", f.mapPath, "--out", f.out, "--height", "40", "--region", "8,8,15,15", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadPng(f.out).pixels,
            ReferencePicture({&f.map, f.shape, nullptr, nullptr, nullptr, {8, 8, 15, 15}, 1}));
  EXPECT_EQ(f.Names(),
            (std::vector<std::string>{"custom.mul", "out.png", "staidx.mul", "statics.mul"}));
}

}  // namespace
}  // namespace quorvane::test
