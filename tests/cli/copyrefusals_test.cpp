#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"

// The address sanitizer reserves far more address space than a limit can leave it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_HAS_ASAN 1
#endif
#endif
#ifndef QUORVANE_HAS_ASAN
#define QUORVANE_HAS_ASAN 0
#endif

namespace quorvane::test {
namespace {

std::vector<std::byte> Text(const std::string& text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

// The three bytes of one cell, read or written in place: the maps here are sparse full-size
// files, too big to hold in every test.
void PokeCell(const std::string& path, int x, int y, int blocksPerColumn, std::uint16_t tile,
              std::int8_t z) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(CellOffset(x, y, blocksPerColumn));
  const char bytes[] = {static_cast<char>(tile & 0xFF), static_cast<char>(tile >> 8),
                        static_cast<char>(z)};
  file.write(bytes, 3);
  ASSERT_TRUE(file.good()) << path;
}

Cell PeekCell(const std::string& path, int x, int y, int blocksPerColumn) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(CellOffset(x, y, blocksPerColumn));
  unsigned char bytes[3] = {};
  file.read(reinterpret_cast<char*>(bytes), 3);
  return {static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)),
          static_cast<std::int8_t>(bytes[2])};
}

// The largest map (7168x4096) as the source, an Ilshenar-sized one (2304x1600) as the
// destination; both recognised by name and size.
class CliCopyRefusals : public ::testing::Test {
 protected:
  static constexpr int SourceBlocks = 512;
  static constexpr int DestBlocks = 200;

  void SetUp() override {
    MakeSparseFile(source, 89'915'392);
    MakeSparseFile(dest, 11'289'600);
  }

  // The fixture's maps unless the arguments name others.
  CliResult Copy(const std::vector<std::string>& extra) const {
    const auto given = [&](const char* option) {
      return std::find(extra.begin(), extra.end(), option) != extra.end();
    };
    std::vector<std::string> args = {"copy", "--quiet"};
    if (!given("--src-map")) args.insert(args.end(), {"--src-map", source});
    if (!given("--dst-map")) args.insert(args.end(), {"--dst-map", dest});
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  TempDir dir;
  std::string source = dir.File("map0.mul");
  std::string dest = dir.File("map2.mul");
};

// The command line refuses what the window refuses once X1, Y1, X2, Y2, X and Y were typed in
// that order: a destination field that an early corner turned red is cleared by its own check.
// What the fields let through but the files cannot hold stays refused by the copy itself.
TEST_F(CliCopyRefusals, FieldsAsTheWindowLeavesThem) {
  MakeSparseFile(dir.File("custom.mul"), 2 * 8 * 196);  // 16 x 64 cells
  const std::string Wrong = "Some coordinates are wrong! ";
  struct Case {
    const char* what;
    std::string region, to;
    std::array<int, 2> cell;  // a source cell that the copy must carry to `landing`
    std::array<int, 2> landing;
    std::string err;  // empty: accepted
    std::vector<std::string> extra = {};
  };
  const Case cases[] = {
      // All six checks at once refused this: X1 alone lies past Ilshenar's last column.
      {"a region at X >= 2304 copied to (5,0)", "2304,0,2311,7", "5,0", {2310, 3}, {11, 3}, ""},
      {"a region at Y >= 1600 copied to (0,0)", "8,1600,15,1607", "0,0", {8, 1607}, {0, 7}, ""},
      {"right up to the last column", "2304,0,4607,7", "0,0", {4607, 0}, {2303, 0}, ""},
      {"one column too wide",
       "2304,0,4607,7",
       "1,0",
       {},
       {},
       Wrong + "X is wrong: X + X2 - X1 = 2304 lies past the destination map's last column, "
               "2303.\n"},
      {"the far corner outside the source",
       "7000,4000,7168,4096",
       "0,0",
       {},
       {},
       Wrong + "X2 = 7168 lies outside the source map, whose columns are 0 to 7167. Y2 = 4096 "
               "lies outside the source map, whose rows are 0 to 4095.\n"},
      {"a negative destination shows no red field",
       "0,0,7,7",
       "-8,0",
       {},
       {},
       "Coordinates cannot be negative: X is -8.\n"},
      {"a region past a custom destination's file",
       "0,0,7,7",
       "12,0",
       {},
       {},
       "Region does not fit into the destination map file.\n",
       {"--dst-map", dir.File("custom.mul"), "--dst-height", "64"}},
  };
  for (const Case& c : cases) {
    MakeSparseFile(dest, 11'289'600);
    if (c.err.empty()) PokeCell(source, c.cell[0], c.cell[1], SourceBlocks, 0xBEEF, -7);
    std::vector<std::string> args = {"--region", c.region, "--to", c.to, "--map", "--direct"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = Copy(args);
    if (c.err.empty()) {
      EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
      EXPECT_EQ(PeekCell(dest, c.landing[0], c.landing[1], DestBlocks), (Cell{0xBEEF, -7}))
          << c.what;
      PokeCell(source, c.cell[0], c.cell[1], SourceBlocks, 0, 0);
    } else {
      EXPECT_EQ(r.exitCode, 1) << c.what;
      EXPECT_EQ(r.err, c.err) << c.what;
    }
  }
}

// A number that is not one names its option and field; the first one given is the one reported.
// It is a usage error, as a missing option is.
TEST_F(CliCopyRefusals, NumbersNameTheirOption) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--region", "1,x,3,y", "--to", "0,0"}, "'x' is not a valid integer value (Y1 of --region)"},
      {{"--region", "-2147483649,0,3,4", "--to", "0,0"},
       "'-2147483649' is not a valid integer value (X1 of --region)"},
      {{"--region", "0,0,3,4", "--to", "2147483648,0"},
       "'2147483648' is not a valid integer value (X of --to)"},
      {{"--region", "1,2,3,4", "--to", "0,q", "--z", "a,0"},
       "'q' is not a valid integer value (Y of --to)"},
      {{"--region", "1,2,3,4", "--to", "0,0", "--z", "0,$"},
       "'$' is not a valid integer value (Z2 of --z)"},
      {{"--region", "1,2,3,4", "--to", "0,0", "--src-height", "8o", "--dst-height", "9o"},
       "'8o' is not a valid integer value (--src-height)"},
      // A bad number is reported before a map path that is no file.
      {{"--region", "1,2,3,4", "--to", "0,0", "--dst-height", "", "--src-map",
        dir.File("none.mul")},
       "'' is not a valid integer value (--dst-height)"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    args.push_back("--map");
    const auto r = Copy(args);
    EXPECT_EQ(r.exitCode, 2) << c.err;
    EXPECT_EQ(r.err, c.err + "\nRun with --help for more information.\n");
  }
}

#ifndef _WIN32  // FIFOs and symbolic links are POSIX things
// A map path that is no map file says so, where the window only shows the path red; a FIFO is
// told without waiting for a writer.
TEST_F(CliCopyRefusals, MapPathsThatAreNoFile) {
  std::filesystem::create_directory(dir.File("folder.mul"));
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.File("gone.mul"), dir.File("dangling.mul"));
  struct Case {
    const char* option;
    const char* role;
    std::string name;
    std::string why;
  };
  const Case cases[] = {
      {"--src-map", "source", "none.mul", "does not exist"},
      {"--dst-map", "destination", "none.mul", "does not exist"},
      {"--src-map", "source", "folder.mul", "is a folder"},
      {"--dst-map", "destination", "fifo.mul", "is a FIFO"},
      {"--dst-map", "destination", "dangling.mul", "is a symbolic link to nothing"},
  };
  for (const Case& c : cases) {
    const auto r =
        Copy({c.option, dir.File(c.name), "--region", "0,0,7,7", "--to", "0,0", "--map"});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.err, std::string("The ") + c.role + " map \"" + dir.File(c.name) + "\" " + c.why +
                         " (" + c.option + ").\n");
  }
}
#endif

// "--name=" with nothing after the sign is an empty value; it never takes the next argument.
TEST_F(CliCopyRefusals, EmptyValueAfterTheSign) {
  PokeCell(source, 3, 4, SourceBlocks, 0x1234, 5);
  auto r = Copy({"--region", "0,0,7,7", "--to", "16,16", "--skip-list=", "--map", "--direct"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PeekCell(dest, 19, 20, DestBlocks), (Cell{0x1234, 5}));

  r = Copy({"--region", "0,0,7,7", "--to", "16,16", "--dst-height=", "--map"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(
      r.err,
      "'' is not a valid integer value (--dst-height)\nRun with --help for more information.\n");

  r = Copy({"--region=", "--to", "0,0", "--map"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
}

// A container that cannot be read is refused with its own fault, naming the file, on either
// side, and nothing is written.
TEST_F(CliCopyRefusals, DamagedContainersSayWhatIsWrong) {
  const std::string damaged = dir.File("map2LegacyMUL.uop");
  std::vector<std::byte> bytes = Text("MYP");
  bytes.resize(600, std::byte{0xEE});
  bytes[3] = std::byte{0};
  WriteBytes(damaged, bytes);
  const std::vector<std::byte> destBefore = ReadBytes(dest);
  for (const char* option : {"--src-map", "--dst-map"}) {
    SCOPED_TRACE(option);
    const auto r = Copy({option, damaged, "--region", "0,0,7,7", "--to", "0,0", "--map"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "\"" + damaged +
                         "\" is not a usable UOP map container: the table at offset "
                         "17216961135462248174 reaches past the end of the file.\n");
  }
  EXPECT_EQ(ReadBytes(damaged), bytes);
  EXPECT_TRUE(ReadBytes(dest) == destBefore);
}

// A skip list that cannot be had is refused before the destination is touched.
TEST_F(CliCopyRefusals, SkipListsThatCannotBeHad) {
  WriteBytes(dir.File("defs.ini"), Text("[Water]\nMap=2\n"));
  std::vector<std::byte> binary = Text("[Water]\nMap=2\n");
  binary.push_back(std::byte{0});
  WriteBytes(dir.File("binary.ini"), binary);
  struct Case {
    std::string list, file, why;
  };
  const Case cases[] = {
      {"Lava", dir.File("defs.ini"), "holds no section of that name"},
      {"Water", dir.File("none.ini"), "does not exist"},
      {"Water", dir.File("binary.ini"), "is not a text file"},
  };
  PokeCell(source, 0, 0, SourceBlocks, 0x1234, 5);
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      std::vector<std::string> args = {"--region",    "0,0,7,7", "--to",          "0,0", "--map",
                                       "--skip-list", c.list,    "--definitions", c.file};
      if (direct) args.push_back("--direct");
      const auto r = Copy(args);
      EXPECT_EQ(r.exitCode, 1) << c.why;
      EXPECT_EQ(r.err, "Cannot use the skip list \"" + c.list + "\": the definitions file \"" +
                           c.file + "\" " + c.why + ".\n");
      EXPECT_EQ(PeekCell(dest, 0, 0, DestBlocks), (Cell{0, 0})) << c.why << " " << direct;
    }
  }
}

// A custom height that is not whole blocks, or that does not cut the file into whole block
// columns, is refused and names its option.
TEST_F(CliCopyRefusals, CustomHeights) {
  MakeSparseFile(dir.File("custom.mul"), 3 * 8 * 196);  // 3 columns of 8 blocks
  struct Case {
    const char* option;
    const char* height;
    std::string err;
  };
  const Case cases[] = {
      {"--dst-height", "0",
       "Cannot copy from unknown destination map! Give the height of the destination map in "
       "cells with --dst-height."},
      {"--dst-height", "60",
       "The height of the destination map must be a positive multiple of 8, not 60 "
       "(--dst-height)."},
      {"--dst-height", "-64",
       "The height of the destination map must be a positive multiple of 8, not -64 "
       "(--dst-height)."},
      {"--dst-height", "128",
       "The height of the destination map, 128, does not match its file \"" +
           dir.File("custom.mul") +
           "\": 4704 bytes are no whole number of block columns of 3136 bytes (--dst-height)."},
  };
  for (const Case& c : cases) {
    const auto r = Copy({"--dst-map", dir.File("custom.mul"), c.option, c.height, "--region",
                         "0,0,7,7", "--to", "0,0", "--map"});
    EXPECT_EQ(r.exitCode, 1) << c.height;
    EXPECT_EQ(r.err, c.err + "\n");
  }
  const auto r = Copy({"--dst-map", dir.File("custom.mul"), "--dst-height", "192", "--region",
                       "0,0,7,7", "--to", "0,0", "--map", "--direct"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A copy in memory streams the destination instead of holding either map whole: in 60 MiB of
// address space, less than the larger map needs, it copies in both roles, the larger map as
// source and as destination, and the region's cells arrive.
TEST_F(CliCopyRefusals, CopyInMemoryHoldsNoMapWhole) {
#if defined(__SANITIZE_ADDRESS__) || QUORVANE_HAS_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
#ifdef _WIN32
  GTEST_SKIP() << "no address-space limit for one process here";
#else
  struct Case {
    std::string from, to;
    int fromBlocks, toBlocks;
  };
  const std::vector<Case> cases = {{source, dest, SourceBlocks, DestBlocks},
                                   {dest, source, DestBlocks, SourceBlocks}};
  const Cell cell{0x1234, 7};
  for (const Case& c : cases) {
    std::vector<std::byte> map = ReadBytes(c.from);
    SetCell(map, 3, 5, c.fromBlocks, cell);
    WriteBytes(c.from, map);
    const auto r =
        RunCliWithAddressSpace({"copy", "--src-map", c.from, "--dst-map", c.to, "--region",
                                "0,0,7,7", "--to", "8,16", "--map", "--quiet"},
                               60 * 1024);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CellAt(ReadBytes(c.to), 11, 21, c.toBlocks), cell) << c.to;
  }
#endif
}

}  // namespace
}  // namespace quorvane::test
