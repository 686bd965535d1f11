#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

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

#ifndef _WIN32  // FIFOs, devices, links and mode bits are POSIX things
// What is no map file is refused with the path and the reason: exit 1 for a path under which
// no file stands, 3 for a file that may not be read. The other paths are still told about.
// Recognition alone called each of them "Unknown (Custom), ???" and the command ended with 0.
TEST(CliInfo, RefusesWhatIsNoFile) {
  TempDir dir;
  const std::string map = dir.File("map4.mul");
  MakeSparseFile(map, 6'421'156);
  std::filesystem::create_directory(dir.File("folder.mul"));
  std::filesystem::create_symlink(dir.File("gone.mul"), dir.File("dangling.mul"));
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  MakeSparseFile(dir.File("locked.mul"), 6'421'156);
  ASSERT_EQ(::chmod(dir.File("locked.mul").c_str(), 0), 0);
  struct Case {
    std::string path;
    std::string reason;
    int exitCode;
  };
  std::vector<Case> cases = {
      {dir.File("folder.mul"), "Is a directory", 1},
      {dir.File("none.mul"), "No such file or directory", 1},
      {dir.File("dangling.mul"), "No such file or directory", 1},
      {dir.File("map4.mul/x.mul"), "Not a directory", 1},
      {dir.File("fifo.mul"), "Not a regular file (a FIFO)", 1},
      {"/dev/zero", "Not a regular file (a device)", 1},
  };
  // The superuser reads every file.
  if (::geteuid() != 0) cases.push_back({dir.File("locked.mul"), "Permission denied", 3});
  ::alarm(30);  // opening the FIFO would wait for a writer: a hang fails the run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = RunCli({"info", c.path, map});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, map + ": Tokuno, 1448x1448\n");
    EXPECT_EQ(r.err, "Cannot recognise \"" + c.path + "\": " + c.reason + ".\n");
  }
  ::alarm(0);
  // The worst of several.
  const auto r = RunCli({"info", dir.File("none.mul"), dir.File("folder.mul"), map});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, map + ": Tokuno, 1448x1448\n");
}
#endif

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
