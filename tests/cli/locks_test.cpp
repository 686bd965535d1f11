#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/filelock.hpp"
#include "support/fixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// A Tokuno map in one folder; what the commands make goes into another.
struct TwoFolders {
  TempDir in;
  TempDir out;
  std::string map = in.File("map4.mul");
  std::vector<std::byte> mapBytes = PatternMap(181, 181, 7);

  TwoFolders() { WriteBytes(map, mapBytes); }
};

// convert, render and info lock as copy does: shared on what they read, exclusive on what they
// write, before they read anything. Another command holding a folder (this test's process, as a
// copy --direct into the map would) refuses them at once, with nothing written; readers of one
// folder run side by side. They used to run regardless, and read a map half copied.
TEST(CliLocks, ConvertRenderAndInfoAreRefusedWhileAnotherCommandHoldsTheirFolders) {
  enum class Held { InForWriting, OutForReading, InForReading };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // MAP and OUT/<name> stand for the paths
    Held held;
    const char* named;  // the file the refusal names, empty when the command runs
  };
  const Case cases[] = {
      {"convert, its source changing",
       {"convert", "MAP", "OUT/map4LegacyMUL.uop"},
       Held::InForWriting,
       "MAP"},
      {"convert, its new file's folder read",
       {"convert", "MAP", "OUT/map4LegacyMUL.uop"},
       Held::OutForReading,
       "OUT/map4LegacyMUL.uop"},
      {"convert beside another reader",
       {"convert", "MAP", "OUT/map4LegacyMUL.uop"},
       Held::InForReading,
       ""},
      {"render, its map changing",
       {"render", "MAP", "--out", "OUT/pic.png", "--scale", "8"},
       Held::InForWriting,
       "MAP"},
      {"render, its picture's folder read",
       {"render", "MAP", "--out", "OUT/pic.png", "--scale", "8"},
       Held::OutForReading,
       "OUT/pic.png"},
      {"render beside another reader",
       {"render", "MAP", "--out", "OUT/pic.png", "--scale", "8"},
       Held::InForReading,
       ""},
      {"info, its map changing", {"info", "MAP"}, Held::InForWriting, "MAP"},
      {"info beside another reader", {"info", "MAP"}, Held::InForReading, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFolders f;
    const auto path = [&](const std::string& word) {
      if (word == "MAP") return f.map;
      if (word.starts_with("OUT/")) return f.out.File(word.substr(4));
      return word;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(path(arg));
    args.push_back("-q");
    if (c.args.front() == "info") args.pop_back();

    CommandLocks other;
    switch (c.held) {
      case Held::InForWriting:
        other.ForWriting(f.in.File("other.mul"));
        break;
      case Held::OutForReading:
        other.ForReading(f.out.File("other.mul"));
        break;
      case Held::InForReading:
        other.ForReading(f.in.File("other.mul"));
        break;
    }
    const CliResult r = RunCli(args);
    if (std::string(c.named).empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.err, InUseMessage(path(c.named)) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(FolderEntries(f.out.Path().string()).empty());
    EXPECT_EQ(ReadBytes(f.map), f.mapBytes);
  }
}

// A killed convert or render leaves its temporary file beside the new file; the next run that
// writes that file removes it, and nothing else. They used to stay for good.
TEST(CliLocks, ConvertAndRenderRemoveTheTemporaryFilesAKilledRunLeft) {
  TwoFolders f;
  for (const char* name : {".map4LegacyMUL.uop.123456.tmp", ".pic.png.004711.tmp",
                           ".other.png.123456.tmp", ".pic.png.tmp", "notes.txt"}) {
    WriteBytes(f.out.File(name), std::vector<std::byte>(10));
  }
  CliResult r = RunCli({"convert", f.map, f.out.File("map4LegacyMUL.uop"), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCli({"render", f.map, "--out", f.out.File("pic.png"), "--scale", "8", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FolderEntries(f.out.Path().string()),
            (std::vector<std::string>{".other.png.123456.tmp", ".pic.png.tmp", "map4LegacyMUL.uop",
                                      "notes.txt", "pic.png"}));
}

}  // namespace
}  // namespace quorvane::test
