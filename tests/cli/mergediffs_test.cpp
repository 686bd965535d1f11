/*
 * Runs the merge-diffs command on a custom map whose map diffs replace its block 1, and checks the
 * printed outcome, the patched bytes, the backup and the exit codes. The fixture writes the map
 * and the diff list and data once. Each test calls Merge, which always passes the map and a height
 * of 16, so only the options under test differ between runs.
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

// A custom map 16 cells high, 2 block columns wide, with diffs of map 3 for block 1.
class CliMergeDiffs : public ::testing::Test {
 protected:
  // The diff list holds one 32-bit block number, 1, so the single block of sevens in mapdif3.mul
  // lands on block 1, the second block of the file.
  CliMergeDiffs() {
    WriteBytes(map, original);
    std::vector<std::byte> list(4);
    WriteI32LE(list.data(), 1);
    WriteBytes(dir.File("mapdifl3.mul"), list);
    WriteBytes(dir.File("mapdif3.mul"), std::vector<std::byte>(MapBlockLayout::Size, std::byte{7}));
  }

  // Extra options follow the fixed ones; a test that needs another map calls RunCli itself.
  CliResult Merge(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"merge-diffs", "--map", map, "--height", "16"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }

  TempDir dir;
  std::string map = dir.File("map3.mul");
  std::vector<std::byte> original = PatternMap(2, 2, 3);
};

TEST_F(CliMergeDiffs, PrintsTheOutcomeInEitherMode) {
  for (const char* mode : {"", "--direct"}) {
    SCOPED_TRACE(mode);
    // Rewritten on each pass, because the first mode has already patched the map.
    WriteBytes(map, original);
    const CliResult r = Merge(std::string(mode).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{mode});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Patched 1 map block and 0 statics blocks.\n");
    std::vector<std::byte> expected = original;
    // Block 0 stays as written, and bytes Size up to 2*Size, which are block 1, become sevens.
    std::fill_n(expected.begin() + MapBlockLayout::Size, MapBlockLayout::Size, std::byte{7});
    EXPECT_EQ(ReadBytes(map), expected);
  }
}

// Empty statics diff files are present, but without --staidx and --statics the command leaves them
// out and says so instead of failing.
TEST_F(CliMergeDiffs, SaysWhenStaticsDiffsWereLeftOut) {
  for (const char* name : {"stadifl3.mul", "stadifi3.mul", "stadif3.mul"}) {
    WriteBytes(dir.File(name), {});
  }
  const CliResult r = Merge({"--backup"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Patched 1 map block and 0 statics blocks.\nThe statics diffs were not merged: give "
            "--staidx and --statics.\n");
  // --backup keeps the map's bytes from before the merge under the map's name plus ".bak".
  EXPECT_EQ(ReadBytes(map + ".bak"), original);
}

TEST_F(CliMergeDiffs, ExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // part of stderr
  };
  const std::vector<Case> cases = {
      {"no diff files of that number", {"--number", "4"}, 1, "no diff file of map 4 is in"},
      {"a number that is no number",
       {"--number", "four"},
       2,
       "'four' is not a valid integer value"},
      {"a negative number", {"--number", "-1"}, 2, "--number"},
      {"an index without statics", {"--staidx", dir.File("staidx3.mul")}, 2, "--statics"},
      {"a diff folder that is not there", {"--diff-dir", dir.File("none")}, 1, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = Merge(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // A refused run must leave the map exactly as it was.
    EXPECT_EQ(ReadBytes(map), original);
  }

  // A map that is not there ends with 3, while missing diffs or a missing diff folder above end
  // with 1.
  const CliResult missing = RunCli({"merge-diffs", "--map", dir.File("map5.mul"), "--number", "3",
                                    "--diff-dir", dir.Path().string()});
  EXPECT_EQ(missing.exitCode, 3) << missing.err;
  EXPECT_NE(missing.err.find("map5.mul"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace quorvane::test
