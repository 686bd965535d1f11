// The command line's copy as one command: a second run on locked files ends with its exit code
// and changes nothing; a map in a UOP container is copied as one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/filelock.hpp"
#include "support/fixtures.hpp"
#include "support/staticspair.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

class CliCopyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // 6,421,156 bytes are 181 x 181 blocks of 196 bytes each, matching the StaticsPairs. Together
    // with the name map4.mul this size lets the maps be recognised, which is why Copy passes no
    // height.
    MakeSparseFile(sourceMap, 6'421'156);
    MakeSparseFile(destMap, 6'421'156);
    source.Fill(1, 1, 3, 1);
    dest.Fill(2, 2, 4, 2);
    source.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
  }

  CliResult Copy(bool direct) const {
    std::vector<std::string> args = {"copy",        "--src-map",    sourceMap,   "--dst-map",
                                     destMap,       "--src-staidx", sourceIndex, "--src-statics",
                                     sourceStatics, "--dst-staidx", destIndex,   "--dst-statics",
                                     destStatics,   "--region",     "8,8,23,23", "--to",
                                     "16,16",       "--map",        "--statics", "--quiet"};
    if (direct) args.push_back("--direct");
    return RunCli(args);
  }

  TempDir dir;
  // The destination uses the source's file names in a folder of its own, so both are recognised by
  // name.
  std::string sourceMap = dir.File("map4.mul"), destMap = dir.File("other/map4.mul");
  std::string sourceIndex = dir.File("staidx4.mul"), sourceStatics = dir.File("statics4.mul");
  std::string destIndex = dir.File("other/staidx4.mul");
  std::string destStatics = dir.File("other/statics4.mul");
  StaticsPair source{181, 181};
  StaticsPair dest{181, 181};

 public:
  // Runs before SetUp, which writes into this folder; dir is a member, so it is already
  // initialised here.
  CliCopyCommand() { std::filesystem::create_directory(dir.File("other")); }
};

TEST_F(CliCopyCommand, ARunOnFilesAnotherCommandHoldsIsRefusedWithExitThree) {
  {
    // This test's process holds the destination's folder as another command would.
    CommandLocks other;
    // Only the map path is locked, yet the checks below also expect both destination statics files
    // to be unchanged.
    other.ForWriting(destMap);
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(direct ? "direct" : "whole-file");
      const CliResult r = Copy(direct);
      EXPECT_EQ(r.exitCode, 3) << r.err;
      EXPECT_NE(r.err.find(destMap), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("is in use by another command"), std::string::npos) << r.err;
      // dest.index and dest.statics hold the bytes SetUp wrote, so equality means the refused run
      // wrote nothing.
      EXPECT_EQ(ReadBytes(destIndex), dest.index);
      EXPECT_EQ(ReadBytes(destStatics), dest.statics);
    }
  }
  // Once other is destroyed at the end of the scope, the same copy succeeds and changes the index,
  // so exit code 3 came from the lock alone.
  const CliResult done = Copy(false);
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_NE(ReadBytes(destIndex), dest.index);
}

// Tokuno's container is recognised by its name and facet like its MUL file: no height is given.
TEST(CliCopyContainers, CopyIntoAndOutOfAContainerGivesTheCellsOfTheMulCopy) {
  TempDir dir;
  const std::vector<std::byte> sourceMap = PatternMap(181, 181, 3);
  const std::vector<std::byte> destMap = PatternMap(181, 181, 4);
  const auto container = [](const std::vector<std::byte>& mul) {
    ContainerSpec layout;
    layout.capacity = 5;  // its eight entries in two chained tables, the second partly empty
    layout.entries = MapEntriesOf(4, mul);
    return BuildContainer(layout).bytes;
  };
  const auto copy = [&](const std::string& from, const std::string& to, bool direct) {
    // Neither the region nor the target lies on block corners. Columns 3 to 1000 and rows 5 to 900
    // copied to 40,7 end at column 1037 and row 902, inside the 181 x 8 = 1448 cells.
    std::vector<std::string> args = {"copy", "--src-map", from,           "--dst-map",
                                     to,     "--region",  "3,5,1000,900", "--to",
                                     "40,7", "--map",     "--quiet"};
    if (direct) args.push_back("--direct");
    return RunCli(args);
  };
  // MUL files are recognised by their names.
  for (const char* folder : {"source", "reference", "dest"}) {
    std::filesystem::create_directory(dir.File(folder));
  }
  const std::string source = dir.File("source/map4.mul"), dest = dir.File("dest/map4.mul");
  WriteBytes(source, sourceMap);
  WriteBytes(dir.File("reference/map4.mul"), destMap);
  // A MUL-to-MUL copy gives the expected bytes. ASSERT_NE makes sure that copy changed something,
  // so the comparisons below can tell a copy from no copy.
  CliResult r = copy(source, dir.File("reference/map4.mul"), false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::byte> expected = ReadBytes(dir.File("reference/map4.mul"));
  ASSERT_NE(expected, destMap);

  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "whole-file");
    // Rebuilt for each mode, since the previous mode's copy rewrote it.
    WriteBytes(dir.File("map4LegacyMUL.uop"), container(destMap));
    r = copy(source, dir.File("map4LegacyMUL.uop"), direct);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const ReadContainer read = ReadContainerStrictly(ReadBytes(dir.File("map4LegacyMUL.uop")));
    EXPECT_EQ(MulOf(read, 4), expected);
    // Every entry's Adler checksum must match its contents after the copy has rewritten the
    // container.
    for (const auto& [hash, entry] : read.entries) EXPECT_TRUE(entry.adlerMatches);

    WriteBytes(dir.File("map4LegacyMUL.uop"), container(sourceMap));
    WriteBytes(dest, destMap);
    // The same copy with the container as the source; dest was reset to destMap just before.
    r = copy(dir.File("map4LegacyMUL.uop"), dest, direct);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dest), expected);
  }
}

}  // namespace
}  // namespace quorvane::test
