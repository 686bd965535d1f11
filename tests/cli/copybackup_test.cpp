// The command line's copy with --backup: each destination file the copy changes keeps its
// previous bytes as NAME.bak, in memory and in the files themselves alike, and renaming the
// backups back undoes the copy; a refused copy keeps no backup.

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

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

// Maps of 4 x 4 blocks that no table knows, given by their height; their statics beside them.
constexpr int Blocks = 4;
constexpr const char* Height = "32";

class CliCopyBackup : public ::testing::Test {
 protected:
  CliCopyBackup() {
    source.Fill(1, 1, 3, 10);
    source.Fill(2, 2, 2, 11);
    source.Fill(1, 2, 1, 12);
    dest.Fill(0, 0, 2, 20);
    dest.Fill(0, 1, 4, 21);
  }

  void SetUp() override { WriteFiles(); }

  void WriteFiles() const {
    WriteBytes(sourceMap, PatternMap(Blocks, Blocks, 5));
    WriteBytes(destMap, PatternMap(Blocks, Blocks, 6));
    source.Write(sourceIndex, sourceStatics);
    dest.Write(destIndex, destStatics);
    // An unusual mode, which a backup must keep as the file had it.
    for (const std::string& file : DestFiles()) {
      fs::permissions(file,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    }
  }

  std::vector<std::string> DestFiles() const { return {destMap, destIndex, destStatics}; }

  // By default the copy of block columns 1 and 2, rows 1 and 2, one block column to the left.
  CliResult Copy(bool map, bool statics, bool direct, const std::string& region = "8,8,23,23",
                 const std::string& to = "0,8") const {
    std::vector<std::string> args = {"copy",  "--src-map",    sourceMap, "--dst-map",
                                     destMap, "--src-height", Height,    "--dst-height",
                                     Height,  "--region",     region,    "--to",
                                     to,      "--backup",     "--quiet"};
    if (map) args.push_back("--map");
    if (statics) {
      args.insert(args.end(),
                  {"--statics", "--src-staidx", sourceIndex, "--src-statics", sourceStatics,
                   "--dst-staidx", destIndex, "--dst-statics", destStatics});
    }
    if (direct) args.push_back("--direct");
    return RunCli(args);
  }

  std::vector<std::string> BackupsInFolder() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      if (entry.path().extension() == ".bak") found.push_back(entry.path().filename().string());
    }
    return found;
  }

  TempDir dir;
  std::string sourceMap = dir.File("src.mul"), destMap = dir.File("dst.mul");
  std::string sourceIndex = dir.File("srcidx.mul"), sourceStatics = dir.File("srcstatics.mul");
  std::string destIndex = dir.File("dstidx.mul"), destStatics = dir.File("dststatics.mul");
  StaticsPair source{Blocks, Blocks};
  StaticsPair dest{Blocks, Blocks};
};

TEST_F(CliCopyBackup, KeepsThePreviousBytesOfWhatItChangesAndTheBackupsUndoIt) {
  struct Case {
    const char* name;
    bool map;
    bool statics;
    bool mapOntoItself;  // the source map is the destination map
  };
  const Case cases[] = {
      {"map and statics", true, true, false},
      {"map alone", true, false, false},
      {"statics alone", false, true, false},
      {"map cells within one file", true, false, true},
  };
  const Bytes older = RandomBytes(9, 3);
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (direct ? ", direct" : ", whole-file"));
      WriteFiles();
      if (c.mapOntoItself) sourceMap = destMap;
      std::vector<Bytes> before;
      std::vector<fs::perms> modes;
      for (const std::string& file : DestFiles()) {
        before.push_back(ReadBytes(file));
        modes.push_back(fs::status(file).permissions());
        WriteBytes(file + ".bak", older);
      }
      const CliResult r = Copy(c.map, c.statics, direct);
      ASSERT_EQ(r.exitCode, 0) << r.err;

      const bool changes[] = {c.map, c.statics, c.statics};
      for (std::size_t i = 0; i < before.size(); ++i) {
        const std::string file = DestFiles()[i];
        SCOPED_TRACE(file);
        if (!changes[i]) {
          EXPECT_EQ(ReadBytes(file), before[i]);
          EXPECT_EQ(ReadBytes(file + ".bak"), older);
          continue;
        }
        EXPECT_NE(ReadBytes(file), before[i]);
        EXPECT_EQ(ReadBytes(file + ".bak"), before[i]);
        EXPECT_EQ(fs::status(file + ".bak").permissions(), modes[i]);
        // Undone by hand.
        fs::rename(file + ".bak", file);
        EXPECT_EQ(ReadBytes(file), before[i]);
        EXPECT_EQ(fs::status(file).permissions(), modes[i]);
      }
      sourceMap = dir.File("src.mul");
      for (const std::string& file : DestFiles()) fs::remove(file + ".bak");
    }
  }
}

// Refused after the checks of the map stage have passed (the statics' checks follow them), or
// before any: either way no file changes and no backup is kept, in either mode.
TEST_F(CliCopyBackup, ARefusedCopyKeepsNoBackup) {
  struct Case {
    const char* name;
    const char* region;
    const char* to;
    bool brokenSourceEntry;
    bool destinationInUse;
    int exitCode;
  };
  const Case cases[] = {
      {"statics off the 8x8 grid", "9,8,23,23", "0,8", false, false, 1},
      {"a source entry of a Length that is no multiple of 7", "8,8,23,23", "0,8", true, false, 3},
      {"region past the destination map", "8,8,23,23", "24,8", false, false, 1},
      {"destination in use by another command", "8,8,23,23", "0,8", false, true, 3},
  };
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (direct ? ", direct" : ", whole-file"));
      if (c.brokenSourceEntry) {
        StaticsPair broken = source;
        StaticIndexEntry entry = broken.Entry(2, 2);
        entry.length = 13;
        broken.SetEntry(2, 2, entry);
        broken.Write(sourceIndex, sourceStatics);
      }
      std::vector<Bytes> before;
      for (const std::string& file : DestFiles()) before.push_back(ReadBytes(file));
      CliResult r{};
      {
        CommandLocks other;
        if (c.destinationInUse) other.ForWriting(destStatics);
        r = Copy(true, true, direct, c.region, c.to);
      }
      EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
      EXPECT_EQ(BackupsInFolder(), std::vector<std::string>());
      for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ReadBytes(DestFiles()[i]), before[i]) << DestFiles()[i];
      }
      // Each case on its own: a backup one left must not fail the next.
      for (const std::string& name : BackupsInFolder()) fs::remove(dir.File(name));
      source.Write(sourceIndex, sourceStatics);
    }
  }
}

}  // namespace
}  // namespace quorvane::test
