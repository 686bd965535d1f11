/*
 * Runs the verify and compact commands on a small custom map with a static index and a statics
 * file, and on a 1448 x 1448 map whose size is known. The fixture writes a 12-block map of zero
 * bytes and keeps an IndexedStatics in memory. Verify writes that index and statics to disk before
 * every run, so a test edits files and then calls Verify; Compact runs on whatever is already on
 * disk. The tests check the text and JSON reports and the exit codes: 0 with only warnings and
 * notes, 1 on errors or refusals, 2 on usage errors, 3 on files that cannot be read. They also
 * check that a refused compact leaves both files unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "tools/indexedstatics.hpp"

namespace quorvane::test {
namespace {

// A custom map 32 cells high and 3 block columns wide, with two blocks of statics.
class CliVerifyCompact : public ::testing::Test {
 protected:
  // Block 1 gets 3 records and block 5 gets 2, at 7 bytes each, which makes the 35-byte statics
  // file. Height 32 is 4 blocks of 8 cells, so 3 columns of 4 give 12 blocks and 12 x 196 = 2352
  // bytes of map.
  CliVerifyCompact() {
    files.Fill(1, 3, 1);
    files.Fill(5, 2, 2);
    WriteBytes(map, std::vector<std::byte>(12 * MapBlockLayout::Size));
  }

  // Writes files first, so that edits made since the last run reach disk. Height defaults to 32,
  // which this map needs, and extra options go last.
  CliResult Verify(std::vector<std::string> extra = {}, const std::string& height = "32") const {
    files.Write(index, statics);
    std::vector<std::string> args = {"verify",   "--map", map,         "--height", height,
                                     "--staidx", index,   "--statics", statics,    "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  // Unlike Verify, writes nothing first: it compacts the files as they already are on disk.
  CliResult Compact(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"compact", "--staidx", index,      "--statics", statics,
                                     "--map",   map,        "--height", "32"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  TempDir dir;
  std::string map = dir.File("custom.mul");
  std::string index = dir.File("staidx.mul");
  std::string statics = dir.File("statics.mul");
  // 12 blocks with a 12-byte index entry each: the 144-byte index that verify reports.
  IndexedStatics files{12};
};

TEST_F(CliVerifyCompact, VerifyExitsWithOneOnlyForErrors) {
  CliResult r = Verify();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Map: " + map + ", ???, 3 x 4 blocks, 2352 bytes\nStatic index: " + index +
                       ", 144 bytes\nStatics: " + statics +
                       ", 35 bytes\n0 errors, 0 warnings, 0 notes.\n");

  // Warnings and notes are listed, but nothing in them is wrong.
  files.Set(9, files.Lookup(1), files.Length(1));
  // Three bytes past every entry make a 38-byte file with 3 bytes that no entry owns, which is a
  // note. Block 9 using block 1's records is a warning.
  files.statics.resize(files.statics.size() + 3);
  // Blocks run down each column of 4, so block 9 is (9 / 4, 9 % 4) = (2, 1) and block 10 is (2,
  // 2).
  r = Verify();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // What concerns a whole file comes first, then the blocks.
  EXPECT_NE(
      r.out.find("\nnote    3 of the 38 bytes of the statics file belong to no entry; compact "
                 "reclaims them.\nwarning block 9 (2, 1): It shares its records (Lookup 0, "
                 "Length 21) with block 1 (0, 1).\n0 errors, 1 warning, 1 note.\n"),
      std::string::npos)
      << r.out;

  // A Length of 8 is no whole number of 7-byte records. This is the first error, and it alone
  // turns the exit code to 1.
  files.Set(10, 0, 8);
  r = Verify();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\nerror   block 10 (2, 2): Length 8 is not a multiple of 7"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 error, 1 warning, 1 note."), std::string::npos) << r.out;
}

TEST_F(CliVerifyCompact, VerifyRefusesWhatItCannotCheck) {
  files.Write(index, statics);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the start of what it prints on stderr
  };
  // The first case is refused because 2352 bytes matches no known size and no height is given. The
  // last gives --staidx without --statics, which is a usage error.
  const std::vector<Case> cases = {
      {{"verify", "--map", map, "--quiet"},
       1,
       "The map \"" + map + "\" of 2352 bytes is not one the program knows: give its height."},
      // A usage error, as every option's text that is no number.
      {{"verify", "--map", map, "--height", "3x", "--quiet"}, 2, "'3x' is not a valid integer"},
      {{"verify", "--map", dir.File("none.mul"), "--height", "32", "--quiet"},
       3,
       "Error detected :\nRead map\nFile : " + dir.File("none.mul")},
      {{"verify", "--map", map, "--height", "32", "--staidx", index}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // None of these writes anything to stdout, not even the refusal without --quiet.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliVerifyCompact, VerifyPrintsJson) {
#ifdef _WIN32
  GTEST_SKIP() << "quotes and tabs cannot stand in a Windows file name";
#endif
  // A file name that JSON has to escape.
  map = dir.File("we\"ird\\name\t.mul");
  // map now names a file that does not exist yet, so it is written here; Verify itself writes only
  // the index and statics.
  WriteBytes(map, std::vector<std::byte>(12 * MapBlockLayout::Size));
  // Block 7 is (1, 3) with 4 blocks per column. A Lookup of -4 is an error, so the JSON report
  // comes with exit 1.
  files.Set(7, -4, 7);
  const CliResult r = Verify({"--json"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string folder = dir.Path().string();
  EXPECT_EQ(r.out,
            "{\"map\":{\"path\":\"" + folder +
                "/we\\\"ird\\\\name\\t.mul\",\"bytes\":2352,\"size\":\"???\","
                "\"columns\":3,\"rows\":4},"
                "\"staidx\":{\"path\":\"" +
                index + "\",\"bytes\":144},\"statics\":{\"path\":\"" + statics +
                "\",\"bytes\":35},\"errors\":1,\"warnings\":0,\"notes\":0,\"findings\":["
                "{\"severity\":\"error\",\"code\":\"negative-lookup\",\"block\":7,\"bx\":1,"
                "\"by\":3,\"text\":\"Lookup -4 is negative but not -1, with Length 7.\"}]}\n");

  // Without statics both files are null, and a finding of the whole map has no block.
  WriteBytes(map, std::vector<std::byte>(12 * MapBlockLayout::Size + 5));
  // Five bytes past the 12 whole blocks only give a warning, so the exit code stays 0.
  const CliResult mapOnly = RunCli({"verify", "--map", map, "--height", "32", "--json", "-q"});
  EXPECT_EQ(mapOnly.exitCode, 0) << mapOnly.err;
  EXPECT_NE(mapOnly.out.find("\"staidx\":null,\"statics\":null,\"errors\":0,\"warnings\":1,"
                             "\"notes\":0,\"findings\":[{\"severity\":\"warning\",\"code\":"
                             "\"map-past-geometry\",\"block\":null,\"bx\":null,\"by\":null,"),
            std::string::npos)
      << mapOnly.out;
}

TEST_F(CliVerifyCompact, VerifyListsAThousandOfAKindUnlessAskedForAll) {
  // Height 8 is one block per column, so the 1200 blocks form 1200 columns. Block 0 has one
  // record, and blocks 1 to 1199 have a Length of 3, which makes 1199 errors of one kind.
  files = IndexedStatics(1200);
  files.Fill(0, 1, 1);
  for (std::uint64_t b = 1; b < 1200; ++b) files.Set(b, 0, 3);
  WriteBytes(map, std::vector<std::byte>(1200 * MapBlockLayout::Size));
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  const CliResult some = Verify({}, "8");
  EXPECT_EQ(some.exitCode, 1);
  // The three file lines, a thousand findings, the line on the rest and the counts.
  EXPECT_EQ(lines(some.out), 3 + 1000 + 1 + 1) << some.out.substr(0, 400);
  // 1000 of the 1199 findings are listed, and the other 199 are counted in a single line.
  EXPECT_NE(some.out.find("199 more blocks with a Length that is not a multiple of 7 are not "
                          "listed.\n1199 errors, 0 warnings, 0 notes.\n"),
            std::string::npos);
  const CliResult all = Verify({"--all"}, "8");
  // With --all every one of the 1199 findings is listed, and the line on the rest is gone.
  EXPECT_EQ(lines(all.out), 3 + 1199 + 1);
}

TEST_F(CliVerifyCompact, CompactRewritesRefusesAndStaysQuietWhenAsked) {
  const auto leading = BlockRecords(2, 9);
  // Two records, 14 bytes, go before everything, and the lookups of blocks 1 and 5 move past them,
  // so the 49 bytes shrink to the 35 the records need.
  files.statics.insert(files.statics.begin(), leading.begin(), leading.end());
  files.Set(1, files.Lookup(1) + 14, files.Length(1));
  files.Set(5, files.Lookup(5) + 14, files.Length(5));
  files.Write(index, statics);

  CliResult r = Compact();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Statics: 49 bytes before, 35 after; 2 of 12 blocks have statics.\n");
  EXPECT_EQ(ReadBytes(statics).size(), 35u);
  // A second run finds nothing to move and writes nothing.
  r = Compact();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "The statics are already compact (35 bytes); nothing was written.\n");

  auto broken = IndexedStatics::Read(index, statics);
  // Block 6's records end at 35 + 14 = 49, but the file, padded by 7 bytes, ends at 42, so compact
  // refuses and leaves both files as they were.
  broken.Set(6, 35, 14);
  broken.statics.resize(broken.statics.size() + 7);
  broken.Write(index, statics);
  r = Compact({"--quiet"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Cannot compact the statics: block 6 (1, 2): Its records (Lookup 35, Length 14) end at "
            "byte 49, past the end of the statics file at 42.\n");
  EXPECT_EQ(ReadBytes(index), broken.index);
  EXPECT_EQ(ReadBytes(statics), broken.statics);

  // A Lookup of -1 with Length 0 gives block 6 no records. Compact then succeeds, and --quiet
  // keeps stdout and stderr empty.
  broken.Set(6, -1, 0);
  broken.Write(index, statics);
  r = Compact({"--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  // A missing index is a file error, exit 3, with the same message form as a missing map.
  r = RunCli({"compact", "--staidx", dir.File("none.mul"), "--statics", statics, "--map", map,
              "--height", "32", "-q"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err.rfind("Error detected :\nRead static index\nFile : " + dir.File("none.mul"), 0),
            0u)
      << r.err;
}

// What compact cannot show whole it refuses, saying what to give; with the map beside the index
// it needs nothing more.
TEST_F(CliVerifyCompact, CompactRefusesWithoutAMapOrWithAShortIndex) {
  files.Write(index, statics);
  const auto unchanged = [&] {
    EXPECT_EQ(ReadBytes(index), files.index);
    EXPECT_EQ(ReadBytes(statics), files.statics);
  };
  // The name staidx.mul holds no number, so no map can be looked up beside it.
  CliResult r = RunCli({"compact", "--staidx", index, "--statics", statics, "-q"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Cannot compact the statics: no map was given, and the name of \"" + index +
                       "\" has no number to find its map by. Only the map's size tells whether "
                       "the index has an entry for every block, without which their records "
                       "would be lost: give it with --map PATH (and --height H for a map of a "
                       "size the program does not know).\n");
  unchanged();
  // A height alone does not tell how many blocks the map has.
  r = RunCli({"compact", "--staidx", index, "--statics", statics, "--height", "32", "-q"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("Cannot compact the statics: no map was given", 0), 0u) << r.err;
  unchanged();
  // A map is given, but its 2352 bytes match no known size and no --height is given.
  r = RunCli({"compact", "--staidx", index, "--statics", statics, "--map", map, "-q"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "The map \"" + map +
                       "\" of 2352 bytes is not one the program knows: give its height.\n");
  unchanged();

  // An empty index, and one cut by 5 entries, of a map found beside it.
  const std::string tokunoIndex = dir.File("staidx4.mul");
  const std::string tokunoStatics = dir.File("statics4.mul");
  // The 4 in the name staidx4.mul finds map4.mul beside it. 6,421,156 bytes is the known 1448 x
  // 1448 size, 181 x 181 blocks.
  MakeSparseFile(dir.File("map4.mul"), 6'421'156);
  // Each index is shorter than 32,761 entries, so block number entries is the first without an
  // entry. At 12 bytes each, the map needs 32,761 x 12 = 393,132 bytes.
  for (const std::size_t entries : {std::size_t{0}, std::size_t{181 * 181 - 5}}) {
    IndexedStatics tokuno(181 * 181);
    // Records go to block 32,759, which lies past the end of both cut indexes; compacting would
    // lose them, so compact must refuse.
    tokuno.Fill(181 * 181 - 2, 12, 1);
    tokuno.index.resize(entries * 12);
    tokuno.Write(tokunoIndex, tokunoStatics);
    r = RunCli({"compact", "--staidx", tokunoIndex, "--statics", tokunoStatics, "-q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Cannot compact the statics: block " + std::to_string(entries) + " (", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("; the map's 1448x1448 (181 x 181 blocks) need 393132. This block and "
                         "every block after it have no entry.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(tokunoIndex), tokuno.index);
    EXPECT_EQ(ReadBytes(tokunoStatics), tokuno.statics);
  }
  IndexedStatics whole(181 * 181);
  // One 7-byte record comes before the 84 bytes of the 12 records that Fill adds, giving 91 bytes
  // before compacting and 84 after.
  whole.statics = BlockRecords(1, 3);
  whole.Fill(181 * 181 - 2, 12, 1);
  whole.Write(tokunoIndex, tokunoStatics);
  // Without -q the command prints its summary; this index has an entry for every block.
  r = RunCli({"compact", "--staidx", tokunoIndex, "--statics", tokunoStatics});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Statics: 91 bytes before, 84 after; 1 of 32761 blocks have statics.\n");
}

// A script that asked for JSON gets JSON also when verify stops on a file.
TEST_F(CliVerifyCompact, VerifyPrintsJsonWhenItStops) {
  files.Write(index, statics);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  };
  const std::string none = dir.File("none.mul");
  // Windows paths hold backslashes, which JSON escapes.
  const auto json = [](std::string text) {
    // Doubles each backslash. The search resumes two past the insertion so that it skips the pair
    // just made.
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
      text.insert(at, 1, '\\');
    }
    return text;
  };
  // A file that cannot be opened gives kind file-open, exit 3 and MissingFileReason() as its
  // reason. A refusal gives kind refused, exit 1 and a null reason.
  const std::vector<Case> cases = {
      {{"--map", none, "--height", "32"},
       3,
       "{\"error\":{\"kind\":\"file-open\",\"message\":\"Error detected :\\nRead map\\nFile : " +
           json(none) + "\",\"reason\":\"" + MissingFileReason() + "\",\"exitCode\":3}}\n"},
      {{"--map", map},
       1,
       "{\"error\":{\"kind\":\"refused\",\"message\":\"The map \\\"" + json(map) +
           "\\\" of 2352 bytes is not one the program knows: give its height.\",\"reason\":null,"
           "\"exitCode\":1}}\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"verify", "--json", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    // The message on stderr stays for a person watching.
    EXPECT_NE(r.err, "");
  }
}

// Land ids are always checked; the statics' ids against tile data given or found beside the map.
// Both are warnings, which leave the exit code; tile data of no layout is refused.
TEST_F(CliVerifyCompact, VerifyChecksTileIds) {
  std::vector<std::byte> land(12 * MapBlockLayout::Size);
  // Block 5's first cell gets land id 0x4001. Block 5 is (1, 1), so its first cell is (8, 8).
  WriteU16LE(land.data() + 5 * MapBlockLayout::Size + MapBlockLayout::CellsOffset, 0x4001);
  WriteBytes(map, land);
  // 64 items in the newer layout.
  const std::string tileData = dir.File("TILEDATA.MUL");
  // 512 x (4 + 32 x 30) + 2 x (4 + 32 x 41) = 493,568 + 2,632 = 496,200 bytes, which verify reads
  // as 64 items with 64-bit flags. The file is named TILEDATA.MUL beside the map, and it is found
  // without --tiledata.
  MakeSparseFile(tileData, 512 * (4 + 32 * 30) + 2 * (4 + 32 * 41));
  files = IndexedStatics(12);
  files.statics = std::vector<std::byte>(7);
  // The static's first two bytes are its id, 64, one past the last item. Its other bytes are zero,
  // so it sits at the block's first cell: (0, 16) for block 2 at (0, 2).
  WriteU16LE(files.statics.data(), 64);
  files.Set(2, 0, 7);

  CliResult r = Verify();
  // Both findings are warnings, so the exit code stays 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Tile data: " + tileData + ", 496200 bytes, 64 items (64-bit flags)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nwarning block 2 (0, 2): The static at cell (0, 16) has id 0x40 (64), "
                       "past the 64 items the tile data knows.\nwarning block 5 (1, 1): Cell "
                       "(8, 8) has land tile id 0x4001 (16385); land ids stop at 0x3FFF.\n"
                       "0 errors, 2 warnings, 0 notes.\n"),
            std::string::npos)
      << r.out;

  r = Verify({"--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"code\":\"static-id-out-of-range\",\"block\":2,\"bx\":0,\"by\":2"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"code\":\"land-id-out-of-range\",\"block\":5,\"bx\":1,\"by\":1"),
            std::string::npos)
      << r.out;
  std::string jsonPath = tileData;  // JSON doubles a backslash, as Windows paths have
  for (std::size_t at = 0; (at = jsonPath.find('\\', at)) != std::string::npos; at += 2) {
    jsonPath.insert(at, 1, '\\');
  }
  EXPECT_NE(r.out.find(",\"tiledata\":{\"path\":\"" + jsonPath +
                       "\",\"bytes\":496200,\"items\":64,\"flags\":64}}"),
            std::string::npos)
      << r.out;

  const std::string odd = dir.File("odd.mul");
  MakeSparseFile(odd, 1000);
  // 1000 bytes fits no tile data layout, so verify refuses with exit 1 and prints no report.
  r = Verify({"--tiledata", odd});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The tile data \"" + odd + "\" holds 1000 bytes, which fits neither"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace quorvane::test
