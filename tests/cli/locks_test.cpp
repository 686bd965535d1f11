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

// A killed run leaves its temporary files beside the files it was making; the next run that
// writes those files removes them, and nothing else: not a temporary file of another name, nor
// one without a run's number. Convert and render used to leave them for good.
TEST(CliLocks, EveryCommandRemovesTheTemporaryFilesAKilledRunLeft) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // MAP and OUT/<name> stand for the paths, OUT for the folder
    std::vector<std::string> left;  // in the folder of the new files before the run
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"create",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics", "--out", "OUT"},
       {".map4.mul.004711.tmp", ".staidx4.mul.123456.tmp", ".statics4.mul.000001.tmp",
        ".map2.mul.004711.tmp", "notes.txt"},
       {".map2.mul.004711.tmp", "map4.mul", "notes.txt", "staidx4.mul", "statics4.mul"}},
      {"convert",
       {"convert", "MAP", "OUT/map4LegacyMUL.uop"},
       {".map4LegacyMUL.uop.123456.tmp", ".pic.png.tmp", "notes.txt"},
       {".pic.png.tmp", "map4LegacyMUL.uop", "notes.txt"}},
      {"render",
       {"render", "MAP", "--out", "OUT/pic.png", "--scale", "8"},
       {".pic.png.004711.tmp", ".other.png.123456.tmp", ".pic.png.tmp", "notes.txt"},
       {".other.png.123456.tmp", ".pic.png.tmp", "notes.txt", "pic.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFolders f;
    for (const std::string& name : c.left) {
      WriteBytes(f.out.File(name), std::vector<std::byte>(10));
    }
    std::vector<std::string> args;
    for (const std::string& word : c.args) {
      if (word == "MAP") {
        args.push_back(f.map);
      } else if (word == "OUT") {
        args.push_back(f.out.Path().string());
      } else if (word.rfind("OUT/", 0) == 0) {
        args.push_back(f.out.File(word.substr(4)));
      } else {
        args.push_back(word);
      }
    }
    args.emplace_back("-q");
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FolderEntries(f.out.Path().string()), c.after);
  }
}

}  // namespace
}  // namespace quorvane::test
