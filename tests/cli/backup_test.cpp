#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/geometry.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/indexedstatics.hpp"

namespace quorvane::test {
namespace {

using Bytes = std::vector<std::byte>;

// Every command that replaces a file, run over files that are there already: with --backup each
// keeps exactly the bytes from before it beside the file, without it none.
TEST(CliBackup, EveryCommandKeepsThePreviousBytesInBothModes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;   // "@" stands for the folder's path and a slash
    std::vector<std::string> files;  // the files it replaces
  };
  const std::vector<Case> cases = {
      {"create",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics", "--out", "@"},
       {"map4.mul", "staidx4.mul", "statics4.mul"}},
      {"create direct",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics", "--out", "@",
        "--direct"},
       {"map4.mul", "staidx4.mul", "statics4.mul"}},
      {"create a container",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--out", "@", "--uop"},
       {"map4LegacyMUL.uop"}},
      {"enlarge", {"enlarge", "@source/map4.mul", "@map0.mul"}, {"map0.mul"}},
      {"enlarge direct", {"enlarge", "@source/map4.mul", "@map0.mul", "--direct"}, {"map0.mul"}},
      {"convert", {"convert", "@source/map4.mul", "@map4LegacyMUL.uop"}, {"map4LegacyMUL.uop"}},
      {"compact",
       {"compact", "--staidx", "@staidx.mul", "--statics", "@statics.mul", "--map",
        "@source/custom.mul", "--height", "32"},
       {"statics.mul", "staidx.mul"}},
  };
  const MapGeometry& tokuno = *FindGeometry("1448x1448");
  for (const Case& c : cases) {
    for (const bool backup : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (backup ? " --backup" : ""));
      TempDir dir;
      std::filesystem::create_directory(dir.File("source"));
      WriteBytes(dir.File("source/map4.mul"),
                 PatternMap(tokuno.blocksAcross, tokuno.blocksPerColumn, 3));
      // Statics with leading garbage, so that compact has something to do.
      IndexedStatics statics(12);
      statics.statics = BlockRecords(2, 9);
      statics.Fill(1, 3, 1);
      statics.Fill(5, 2, 2);
      statics.Write(dir.File("staidx.mul"), dir.File("statics.mul"));
      // The map of those statics: 3 x 4 blocks.
      WriteBytes(dir.File("source/custom.mul"), Bytes(12 * 196));

      std::vector<Bytes> before;
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        const std::string path = dir.File(c.files[i]);
        if (c.files[i] != "staidx.mul" && c.files[i] != "statics.mul") {
          WriteBytes(path, RandomBytes(100 + i, static_cast<std::uint32_t>(i)));
        }
        // An older backup, which the new one replaces.
        WriteBytes(path + ".bak", RandomBytes(5, 77));
        before.push_back(ReadBytes(path));
      }
      std::vector<std::string> args;
      for (const std::string& arg : c.args) {
        args.push_back(arg.empty() || arg[0] != '@' ? arg
                                                    : dir.Path().string() + "/" + arg.substr(1));
      }
      args.push_back("--quiet");
      if (backup) args.push_back("--backup");
      const CliResult r = RunCli(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        const std::string path = dir.File(c.files[i]);
        EXPECT_NE(ReadBytes(path), before[i]) << c.files[i] << " was not replaced";
        EXPECT_EQ(ReadBytes(path + ".bak"), backup ? before[i] : RandomBytes(5, 77)) << c.files[i];
      }
    }
  }
}

TEST(CliBackup, ARefusedCommandLeavesTheOlderBackup) {
  TempDir dir;
  const Bytes old = RandomBytes(100, 1);
  const Bytes older = RandomBytes(5, 2);
  WriteBytes(dir.File("map0.mul"), old);
  WriteBytes(dir.File("map0.mul.bak"), older);
  // Not a map of a known size: refused before anything is written.
  WriteBytes(dir.File("map4.mul"), RandomBytes(10, 3));
  const CliResult r =
      RunCli({"enlarge", dir.File("map4.mul"), dir.File("map0.mul"), "--backup", "-q"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("map0.mul")), old);
  EXPECT_EQ(ReadBytes(dir.File("map0.mul.bak")), older);
}

}  // namespace
}  // namespace quorvane::test
