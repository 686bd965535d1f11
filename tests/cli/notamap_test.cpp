#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// A file that holds no whole number of map blocks is refused by every command that reads or
// changes a map, also where a height is given that would make some columns of it: drawn,
// exported or patched, it would be taken for a map. Nothing is written.
TEST(CliNotAMap, EveryCommandThatTakesAMapRefusesAFileOfNoWholeBlocks) {
  TempDir dir;
  // Diffs that patch block 0, so that merging has something to do.
  std::vector<std::byte> list(4, std::byte{0});
  WriteBytes(dir.File("mapdifl0.mul"), list);
  WriteBytes(dir.File("mapdif0.mul"), RandomBytes(196, 5));
  struct File {
    const char* name;
    std::vector<std::byte> bytes;
  };
  std::vector<std::byte> cut = RandomBytes(100 * 196, 6);
  cut.resize(cut.size() + 3, std::byte{1});
  const File files[] = {{"text.mul", RandomBytes(24, 4)}, {"cut.mul", cut}};
  for (const File& f : files) {
    const std::string map = dir.File(f.name);
    WriteBytes(map, f.bytes);
    const std::vector<std::vector<std::string>> commands = {
        {"render", map, "--out", dir.File("radar.png"), "--height", "80"},
        {"export-terrain", map, "--region", "0,0,1,1", "--altitude", dir.File("alt.png"),
         "--height", "80"},
        {"merge-diffs", "--map", map, "--diff-dir", dir.Path().string(), "--number", "0",
         "--height", "80"},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(std::string(f.name) + " " + args.front());
      const auto r = RunCli(args);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("Not a map: \"" + map + "\" holds " + std::to_string(f.bytes.size()) +
                           " bytes, no whole number of 196-byte blocks."),
                std::string::npos)
          << r.err;
      EXPECT_EQ(ReadBytes(map), f.bytes);
    }
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"cut.mul", "mapdif0.mul", "mapdifl0.mul", "text.mul"}));
}

}  // namespace
}  // namespace quorvane::test
