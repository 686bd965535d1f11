/*
 * Drives the export-terrain and import-terrain commands of the built program against a small map
 * in a temporary folder. Each test builds a Folder, whose constructor writes the map file, runs
 * the program through RunCli, and checks the exit code, stdout, stderr and the bytes left on disk.
 * The round-trip test edits the exported altitude picture and works out the exact map bytes the
 * import must produce. The other tests check that failures and held locks leave the map and the
 * folder exactly as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/filelock.hpp"
#include "support/fixtures.hpp"
#include "support/terrainpng.hpp"

namespace quorvane::test {
namespace {

// Blocks per column: PatternMap(6, PerColumn, 3) gives 6 x 5 blocks, which the loops below treat
// as 48 x 40 cells at 8 per block, and which the commands read with --height 40.
constexpr int PerColumn = 5;

// Members initialise in declaration order, so dir exists before the File calls that name paths in
// it, and original is filled before the constructor body edits and writes it.
struct Folder {
  TempDir dir;
  std::string map = dir.File("map.mul");
  std::string altitude = dir.File("alt.png");
  std::string tiles = dir.File("tiles.png");
  std::vector<std::byte> original = PatternMap(6, PerColumn, 3);
  Folder() {
    // Land tiles only, so that the tiles picture goes back in.
    for (int x = 0; x < 48; ++x) {
      for (int y = 0; y < 40; ++y) {
        Cell c = CellAt(original, x, y, PerColumn);
        // The mask keeps every id at or below 0x3FFF, the limit that verify reports for land ids.
        c.tile &= 0x3FFF;
        SetCell(original, x, y, PerColumn, c);
      }
    }
    WriteBytes(map, original);
  }
};

TEST(TerrainCommands, ExportThenImportWithBackupAndOutcome) {
  // Runs once rewriting the whole file and once with --direct; both must leave the same bytes.
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "--direct" : "whole file");
    Folder f;
    const CliResult exported =
        RunCli({"export-terrain", f.map, "--region", "2,3,12,9", "--altitude", f.altitude,
                "--tiles", f.tiles, "--height", "40", "-q"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "");
    TestPicture alt = ReadTestPng(f.altitude);
    // The region is stored in the picture as a text entry, and the import below reads it back from
    // there, since it is given no --to.
    EXPECT_EQ(alt.texts.at("Region"), "2,3,12,9");
    // Two cells painted: one raised by one step, one made the lowest.
    alt.samples[0] = static_cast<std::uint16_t>(alt.samples[0] == 255 ? 254 : alt.samples[0] + 1);
    // With the region 11 cells wide, sample 0 is cell (2, 3) and sample 12 is row 1, column 1,
    // that is cell (3, 4).
    alt.samples[12] = alt.samples[12] == 0 ? 1 : 0;
    WriteTestPng(f.altitude, alt);

    std::vector<std::string> args{"import-terrain", f.map,      "--altitude", f.altitude, "--tiles",
                                  f.tiles,          "--height", "40",         "--backup"};
    if (direct) args.push_back("--direct");
    const CliResult imported = RunCli(args);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The region 2,3 to 12,9 is inclusive: 12 - 2 + 1 = 11 columns and 9 - 3 + 1 = 7 rows. Without
    // -q the import prints this summary.
    EXPECT_EQ(imported.out, "Terrain imported at 2,3 (11x7 cells): 2 cells changed.\n");
    // --backup copies the map before it is changed, so the .bak file holds the untouched original.
    EXPECT_EQ(ReadBytes(f.map + ".bak"), f.original);
    std::vector<std::byte> expected = f.original;
    const auto paint = [&](int x, int y, std::uint16_t grey) {
      Cell c = CellAt(expected, x, y, PerColumn);
      // Grey 128 means z 0: grey 130 gives z 2, and grey 0 gives z -128.
      c.z = static_cast<std::int8_t>(grey - 128);
      SetCell(expected, x, y, PerColumn, c);
    };
    paint(2, 3, alt.samples[0]);
    paint(3, 4, alt.samples[12]);
    EXPECT_EQ(ReadBytes(f.map), expected);
  }
}

TEST(TerrainCommands, ExitCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // MAP, ALT, TILES and DIR stand for the folder's paths
    int exitCode;
    std::string err;  // part of stderr
  };
  // Exit code 2 marks a usage error, 1 a refusal by the command, and 3 a file that cannot be
  // opened. A 48 x 40 map is of no known size, so an export without --height is refused.
  const Case cases[] = {
      {"export without a picture",
       {"export-terrain", "MAP", "--region", "0,0,1,1"},
       2,
       "--altitude, --tiles or both"},
      {"export with three numbers",
       {"export-terrain", "MAP", "--region", "0,0,1", "--altitude", "ALT"},
       2,
       "X1,Y1,X2,Y2"},
      {"export with a word for a number",
       {"export-terrain", "MAP", "--region", "0,zero,1,1", "--altitude", "ALT", "--height", "40"},
       2,
       "Y1 of --region"},
      {"export of a map of unknown size",
       {"export-terrain", "MAP", "--region", "0,0,1,1", "--altitude", "ALT"},
       1,
       "give its height"},
      {"import with --to of one number",
       {"import-terrain", "MAP", "--altitude", "ALT", "--to", "5"},
       2,
       "X,Y"},
      {"import with a bad --statics-z",
       {"import-terrain", "MAP", "--altitude", "ALT", "--staidx", "DIR/i", "--statics", "DIR/s",
        "--statics-z", "up"},
       2,
       "--statics-z"},
      {"import of a missing picture",
       {"import-terrain", "MAP", "--altitude", "DIR/none.png", "--to", "0,0", "--height", "40"},
       3,
       "none.png"},
      {"import of a map that is not there",
       {"import-terrain", "DIR/none.mul", "--altitude", "ALT", "--to", "0,0", "--height", "40"},
       3,
       "none.mul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    TestPicture p;
    p.width = 4;
    p.height = 4;
    p.samples.assign(16, 128);
    // A 4 x 4 picture of grey 128 exists at ALT, so the cases that name it fail on their arguments
    // or on the map, not on a missing picture.
    WriteTestPng(f.altitude, p);
    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (a == "MAP") a = f.map;
      if (a == "ALT") a = f.altitude;
      if (a.starts_with("DIR/")) a = f.dir.File(a.substr(4));
      args.push_back(a);
    }
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Every failure must leave the map untouched and must create no tiles picture, backup or other
    // file.
    EXPECT_EQ(ReadBytes(f.map), f.original);
    EXPECT_EQ(Names(f.dir), (std::vector<std::string>{"alt.png", "map.mul"}));
  }
}

// Both commands lock as every command does, before anything is read: a map whose folder another
// command holds is neither imported into (held for reading) nor exported (held for writing).
TEST(TerrainCommands, WaitForNoOtherCommand) {
  // Export is stopped by a lock held for writing, and import by one held for reading; each pass
  // holds the lock that must stop it.
  for (const bool exporting : {true, false}) {
    SCOPED_TRACE(exporting ? "export" : "import");
    Folder f;
    // A separate folder, so that Names(pictures) shows whether the blocked export created out.png.
    TempDir pictures;
    const std::string altitude = pictures.File("alt.png");
    TestPicture p;
    p.width = 2;
    p.height = 2;
    p.samples.assign(4, 0);
    WriteTestPng(altitude, p);
    CommandLocks held;
    if (exporting) {
      held.ForWriting(f.map);
    } else {
      held.ForReading(f.map);
    }
    const CliResult r = exporting
                            ? RunCli({"export-terrain", f.map, "--region", "0,0,1,1", "--altitude",
                                      pictures.File("out.png"), "--height", "40", "-q"})
                            : RunCli({"import-terrain", f.map, "--altitude", altitude, "--to",
                                      "0,0", "--height", "40", "-q"});
    // A held lock gives exit 3, the same code as a file that cannot be opened, and the message
    // names the map.
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("map.mul"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(f.map), f.original);
    EXPECT_EQ(Names(pictures), (std::vector<std::string>{"alt.png"}));
  }
}

}  // namespace
}  // namespace quorvane::test
