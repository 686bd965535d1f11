#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/runcli.hpp"
#include "core/version.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

TEST(CliInfo, PrintsBothTables) {
  TempDir dir;
  MakeSparseFile(dir.File("map4.mul"), 6'421'156);
  MakeSparseFile(dir.File("MAP0.MUL"), 77'108'927);

  auto r = RunCli({"info", dir.File("map4.mul"), dir.File("MAP0.MUL")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("map4.mul") + ": Tokuno, 1448x1448\n" + dir.File("MAP0.MUL") +
                       ": Unknown (Custom), ???\n");

  r = RunCli({"info", "--enlarge-table", dir.File("MAP0.MUL")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("MAP0.MUL") + ": Felucca+Trammel (Unknown version), 6144x4096\n");
}

// Arguments reach the engine as UTF-8 and the output gives the path back as it came, on every
// system (Windows hands a program its arguments in UTF-16).
TEST(CliInfo, APathInAnyScriptComesBackAsGiven) {
  TempDir dir;
  const auto folder = dir.Path() / std::filesystem::path(u8"mapy \u017E \u5730\u56F3");
  std::filesystem::create_directory(folder);
  const auto file = folder / "map4.mul";
  std::ofstream(file, std::ios::binary).close();
  std::filesystem::resize_file(file, 6'421'156);
  const std::u8string utf8 = file.u8string();
  const std::string path(utf8.begin(), utf8.end());

  const auto r = RunCli({"info", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, path + ": Tokuno, 1448x1448\n");
}

TEST(CliInfo, VersionAndUsage) {
  auto r = RunCli({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(VersionText) + "\n");
  EXPECT_EQ(RunCli({"info"}).exitCode, 2);
  EXPECT_EQ(RunCli({"no-such-command"}).exitCode, 2);
  EXPECT_EQ(RunCli({}).exitCode, 2);
}

}  // namespace
}  // namespace quorvane::test
