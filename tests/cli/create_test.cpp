#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "support/fixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

const std::vector<std::string> ItemTexts = {
    "(map0) 7168x4096 - Mondain's Legacy",
    "(map1) 7168x4096 - Mondain's Legacy (Patch 6.0.x.x)",
    "(map0) 6144x4096 - Felucca+Trammel",
    "(map2) 2304x1600 - Ilshenar",
    "(map3) 2560x2048 - Malas",
    "(map4) 1448x1448 - Tokuno",
};

TEST(CliCreate, MakesTheFilesOfTheItemInBothModes) {
  struct Case {
    const char* size;
    const char* number;
    const char* mapFile;
    const char* indexFile;
    const char* staticsFile;
  };
  for (const Case c : {Case{"1448x1448", "4", "map4.mul", "staidx4.mul", "statics4.mul"},
                       Case{"2304x1600", "2", "map2.mul", "staidx2.mul", "statics2.mul"}}) {
    const MapGeometry& g = *FindGeometry(c.size);
    const auto expected = CellByCellEmptyMap(g, 9999, -1);
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(c.size) + (direct ? " direct" : " memory"));
      TempDir dir;
      std::vector<std::string> args{
          "create", "--size", c.size,  "--number",  c.number, "--tile",           "9999",
          "--z",    "-1",     "--map", "--statics", "--out",  dir.Path().string()};
      if (direct) args.push_back("--direct");
      const auto r = RunCli(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(FolderEntries(dir.Path().string()),
                (std::vector<std::string>{c.mapFile, c.indexFile, c.staticsFile}));
      const auto map = LoadWholeFile(dir.File(c.mapFile));
      EXPECT_EQ(Difference(map, expected), "");
      EXPECT_EQ(map[4], std::byte{0x0F});
      EXPECT_EQ(map[5], std::byte{0x27});
      EXPECT_EQ(map[6], std::byte{0xFF});
      const auto index = LoadWholeFile(dir.File(c.indexFile));
      EXPECT_EQ(static_cast<std::int64_t>(index.size()), g.staticIndexBytes);
      EXPECT_TRUE(AllBytesAre(index, std::byte{0xFF}));
      EXPECT_EQ(std::filesystem::file_size(dir.File(c.staticsFile)), 0u);
    }
  }
}

TEST(CliCreate, OnlyWhatIsAsked) {
  TempDir dir;
  auto r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--statics", "--out",
                   dir.Path().string(), "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"staidx4.mul", "statics4.mul"}));

  r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--out", dir.Path().string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--map"), std::string::npos) << r.err;
}

TEST(CliCreate, RefusalsComeBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--size", "7168x4096", "--number", "3"}, "There is no map 7168x4096 with number 3."},
      {{"--size", "1448x1448", "--number", "0"}, "There is no map 1448x1448 with number 0."},
      {{"--size", "1448x1448", "--number", "4", "--z", "200"},
       "Z altitude must be between -128 and 127!"},
      {{"--size", "1448x1448", "--number", "4", "--z", "200", "--tile", "99999"},
       "Z altitude must be between -128 and 127!"},
      {{"--size", "1448x1448", "--number", "4", "--tile", "16383"},
       "Tile ID must be between 0 and 16382!"},
      {{"--size", "1448x1448", "--number", "4", "--tile", "-1"},
       "Tile ID must be between 0 and 16382!"},
      {{"--size", "1448x1448", "--number", "4", "--z", "abc"},
       "'abc' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    std::vector<std::string> args{"create", "--map", "--statics", "--out", dir.Path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_TRUE(FolderEntries(dir.Path().string()).empty());
    if (c.message.rfind("There is no map", 0) == 0) {
      for (const auto& text : ItemTexts) EXPECT_NE(r.err.find(text), std::string::npos) << text;
    }
  }
}

TEST(CliCreate, FolderThatCannotBeWrittenIsAFileError) {
  TempDir dir;
  const auto r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--map", "--direct",
                         "--out", dir.File("missing")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Write map"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.File("missing") + "/map4.mul"), std::string::npos) << r.err;
}

TEST(CliEnlarge, MakesTheLargeMapInBothModes) {
  for (const auto& [name, size] : {std::pair{"map4.mul", "1448x1448"}, {"map2.mul", "2304x1600"}}) {
    const MapGeometry& g = *FindGeometry(size);
    TempDir dir;
    const auto source = PatternMap(g.blocksAcross, g.blocksPerColumn, 11);
    WriteBytes(dir.File(name), source);
    const auto expected = CellByCellEnlargement(source, g);
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(size) + (direct ? " direct" : " memory"));
      std::vector<std::string> args{"enlarge", dir.File(name), dir.File("map0.mul")};
      if (direct) args.push_back("--direct");
      const auto r = RunCli(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Difference(LoadWholeFile(dir.File("map0.mul")), expected), "");
      EXPECT_EQ(LoadWholeFile(dir.File(name)), source);
      EXPECT_EQ(FolderEntries(dir.Path().string()),
                (std::vector<std::string>{"map0.mul", std::string(name)}));
    }
  }
}

TEST(CliEnlarge, Refusals) {
  TempDir dir;
  MakeSparseFile(dir.File("map0.mul"), 89'915'392);
  MakeSparseFile(dir.File("map1.mul"), 6'421'156);
  MakeSparseFile(dir.File("map4.mul"), 6'421'156);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{dir.File("map0.mul"), dir.File("new.mul")}, "Source map have Mondain's Legacy size!"},
      {{dir.File("map1.mul"), dir.File("new.mul")}, "Source map is not recognised!"},
      {{dir.File("none.mul"), dir.File("new.mul")}, "Source map is not recognised!"},
      {{dir.File("map4.mul"), dir.File("map4.mul"), "--direct"},
       "The new map cannot replace its own source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{"enlarge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"map0.mul", "map1.mul", "map4.mul"}));
  EXPECT_EQ(std::filesystem::file_size(dir.File("map4.mul")), 6'421'156u);
}

}  // namespace
}  // namespace quorvane::test
