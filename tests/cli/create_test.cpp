/*
 * Runs the create and enlarge subcommands through RunCli, and on POSIX also through a forked
 * process. It checks their output files against reference builders, the exit codes and messages of
 * their refusals, and that failures and SIGTERM leave the old files in place with no temporary
 * file left. As the tests assert, exit code 0 is success, 1 a refused request, 2 a usage error and
 * 3 a file error. Each case gets its own TempDir, so FolderEntries shows exactly what a run left.
 * The POSIX tests set an alarm so that a blocking FIFO ends the run instead of stalling it.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/runcli.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/geometry.hpp"
#include "support/fixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// The item texts that each "There is no map" refusal is checked to contain.
const std::vector<std::string> ItemTexts = {
    "(map0) 7168x4096 - Mondain's Legacy",
    "(map1) 7168x4096 - Mondain's Legacy (Patch 6.0.x.x)",
    "(map0) 6144x4096 - Felucca+Trammel",
    "(map2) 2304x1600 - Ilshenar",
    "(map3) 2560x2048 - Malas",
    "(map4) 1448x1448 - Tokuno",
    "(map5) 1280x4096 - Ter Mur",
};

// Creates map, index and statics for two sizes in memory and in direct mode, with tile 9999 and
// altitude -1 in every cell, and compares the map cell by cell with CellByCellEmptyMap.
TEST(CliCreate, MakesTheFilesOfTheItemInBothModes) {
  struct Case {
    const char* size;
    const char* number;
    const char* mapFile;
    const char* indexFile;
    const char* staticsFile;
  };
  // The file names follow the number: 4 gives map4.mul, staidx4.mul and statics4.mul.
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
      // Only the three outputs may remain, so no temporary file stays.
      EXPECT_EQ(FolderEntries(dir.Path().string()),
                (std::vector<std::string>{c.mapFile, c.indexFile, c.staticsFile}));
      const auto map = LoadWholeFile(dir.File(c.mapFile));
      EXPECT_EQ(Difference(map, expected), "");
      // The first cell's tile 9999 is 0x270F, found low byte first at offsets 4 and 5, and its
      // altitude -1 is 0xFF at offset 6.
      EXPECT_EQ(map[4], std::byte{0x0F});
      EXPECT_EQ(map[5], std::byte{0x27});
      EXPECT_EQ(map[6], std::byte{0xFF});
      const auto index = LoadWholeFile(dir.File(c.indexFile));
      // The index has the geometry's full size with every byte 0xFF, and the statics file is
      // empty.
      EXPECT_EQ(static_cast<std::int64_t>(index.size()), g.staticIndexBytes);
      EXPECT_TRUE(AllBytesAre(index, std::byte{0xFF}));
      EXPECT_EQ(std::filesystem::file_size(dir.File(c.staticsFile)), 0u);
    }
  }
}

// With --statics alone, only the index and statics are written; -q keeps stderr empty.
TEST(CliCreate, OnlyWhatIsAsked) {
  TempDir dir;
  auto r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--statics", "--out",
                   dir.Path().string(), "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"staidx4.mul", "statics4.mul"}));

  // Asking for neither --map nor --statics is a usage error, exit code 2, and its message mentions
  // --map.
  r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--out", dir.Path().string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--map"), std::string::npos) << r.err;
}

// Each refused request exits with code 1 and leaves the output folder empty.
TEST(CliCreate, RefusalsComeBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The case with both altitude 200 and tile 99999 reports the altitude, so the altitude is
  // checked before the tile. 16382 is the largest tile accepted and 16383 the first refused.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    std::vector<std::string> args{"create", "--map", "--statics", "--out", dir.Path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1);
    // rfind at position 0 is a prefix test: stderr must begin with the message.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_TRUE(FolderEntries(dir.Path().string()).empty());
    // For an unknown size and number, stderr must also hold every item text.
    if (c.message.rfind("There is no map", 0) == 0) {
      for (const auto& text : ItemTexts) EXPECT_NE(r.err.find(text), std::string::npos) << text;
    }
  }
}

// A number that is not one is a usage error, as a missing option is, and comes before the
// range checks; the altitude is checked first.
TEST(CliCreate, NumbersThatAreNoneAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is the whole of stderr, followed by the help hint. The last two cases show a
  // single message: the --z one when both values are unparsable, and the --tile one ahead of the
  // out-of-range altitude.
  const std::vector<Case> cases = {
      {{"--z", "abc"}, "'abc' is not a valid integer value (--z)"},
      {{"--z", "99999999999"}, "'99999999999' is not a valid integer value (--z)"},
      {{"--tile", "1e3"}, "'1e3' is not a valid integer value (--tile)"},
      {{"--tile", "x", "--z", "y"}, "'y' is not a valid integer value (--z)"},
      {{"--tile", "", "--z", "200"}, "'' is not a valid integer value (--tile)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    std::vector<std::string> args{"create", "--map",     "--statics", "--out", dir.Path().string(),
                                  "--size", "1448x1448", "--number",  "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.message + "\nRun with --help for more information.\n");
    EXPECT_TRUE(FolderEntries(dir.Path().string()).empty());
  }
}

// The --out folder does not exist, so writing map4.mul in direct mode fails with exit code 3 and
// the message names the full path.
TEST(CliCreate, FolderThatCannotBeWrittenIsAFileError) {
  TempDir dir;
  const auto r = RunCli({"create", "--size", "1448x1448", "--number", "4", "--map", "--direct",
                         "--out", dir.File("missing")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Write map"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.File("missing") + "/map4.mul"), std::string::npos) << r.err;
}

// The engine's tests run the sizes in both modes on small targets; here each mode and each
// source size once, at the full size every front end makes.
TEST(CliEnlarge, MakesTheLargeMapInBothModes) {
  struct Case {
    const char* name;
    const char* size;
    bool direct;
  };
  // Tokuno size runs in direct mode and Ilshenar size in memory; each source is a PatternMap of
  // its geometry's blocks, written under its item's file name.
  for (const Case& c :
       {Case{"map4.mul", "1448x1448", true}, Case{"map2.mul", "2304x1600", false}}) {
    SCOPED_TRACE(std::string(c.size) + (c.direct ? " direct" : " memory"));
    const MapGeometry& g = *FindGeometry(c.size);
    TempDir dir;
    const auto source = PatternMap(g.blocksAcross, g.blocksPerColumn, 11);
    WriteBytes(dir.File(c.name), source);
    std::vector<std::string> args{"enlarge", dir.File(c.name), dir.File("map0.mul")};
    if (c.direct) args.push_back("--direct");
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The new map0.mul must match the reference enlargement, the source must be unchanged, and the
    // folder must hold only the two maps.
    EXPECT_EQ(Difference(LoadWholeFile(dir.File("map0.mul")), CellByCellEnlargement(source, g)),
              "");
    EXPECT_EQ(LoadWholeFile(dir.File(c.name)), source);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"map0.mul", std::string(c.name)}));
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
  // map1.mul has map4.mul's size yet is not recognised, a missing file is not recognised either,
  // and a new map at its source's own path is refused.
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

#ifndef _WIN32  // FIFOs, devices, alarm, fork and signals are POSIX things
// True when any name in the folder is longer than four characters and ends in ".tmp".
bool HasTemporaryFile(const TempDir& dir) {
  for (const auto& name : FolderEntries(dir.Path().string())) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
  }
  return false;
}

// create --map --statics writes its three files as one: whatever is in the way of any of them,
// none changes, no temporary file stays, and the message names the file and its cause. A full
// disk is in the table of failed saves.
TEST(CliCreate, AllThreeFilesOrNone) {
  enum Condition { Normal, InUse };
  struct Case {
    const char* name;
    InTheWay inTheWay;
    Condition condition;
    const char* file;  // named in the message
    const char* says;
  };
  const Case cases[] = {
      {"statics4.mul is a folder", InTheWay::StaticsIsAFolder, Normal, "statics4.mul",
       "Is a directory"},
      {"map4.mul is a FIFO", InTheWay::MapIsAFifo, Normal, "map4.mul",
       "Not a regular file (a FIFO)"},
      {"map4.mul is write-protected", InTheWay::MapIsWriteProtected, Normal, "map4.mul",
       "write-protected"},
      {"another command holds the folder", InTheWay::Nothing, InUse, "map4.mul",
       "in use by another command"},
  };
  ::alarm(60);  // a FIFO that blocks fails the run instead of stalling it
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (direct ? " direct" : " memory"));
      TempDir dir;
      MakeOldTokunoFiles(dir.Path().string(), c.inTheWay);
      const auto before = FolderEntries(dir.Path().string());
      CommandLocks other;
      // This process holds a read lock on staidx4.mul, which makes the folder in use; the message
      // is still expected to name map4.mul.
      if (c.condition == InUse) other.ForReading(dir.File("staidx4.mul"));
      std::vector<std::string> args{
          "create", "--size",    "1448x1448", "--number", "4",
          "--map",  "--statics", "-q",        "--out",    dir.Path().string()};
      if (direct) args.push_back("--direct");
      const auto r = RunCli(args);
      EXPECT_EQ(r.exitCode, 3) << r.err;
      EXPECT_NE(r.err.find(dir.File(c.file)), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
      EXPECT_EQ(ChangedTokunoFile(dir.Path().string()), "");
      EXPECT_EQ(FolderEntries(dir.Path().string()), before);
    }
  }
  ::alarm(0);
}

// SIGTERM in the middle of a create: the process ends as killed, its temporary files go with it
// and the old files stay as they were.
TEST(CliCreate, StoppedBySigtermLeavesTheOldFilesAndNoTemporaryFile) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "memory");
    TempDir dir;
    const std::vector<std::byte> old(1000, std::byte{0x42});
    for (const char* name : {"map0.mul", "staidx0.mul", "statics0.mul"}) {
      WriteBytes(dir.File(name), old);
    }
    // QUORVANE_CLI_PATH is both argv[0] and the program execv runs; the largest size keeps the
    // work going long enough to be interrupted.
    std::vector<std::string> args{
        QUORVANE_CLI_PATH, "create",    "--size", "7168x4096", "--number",         "0",
        "--map",           "--statics", "-q",     "--out",     dir.Path().string()};
    if (direct) args.push_back("--direct");
    // The child replaces itself with the command-line tool; if execv fails it exits with 127,
    // which the WIFSIGNALED assertion then reports.
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> argv;
      // args is not const, so data() gives the writable char* that execv's argv needs; the list
      // must end with a null pointer.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // The temporary map exists from the start of the work, which takes a good while at this size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls each millisecond, for up to 20 seconds, for the temporary file that shows the work has
    // begun, so the signal lands mid-run.
    while (!HasTemporaryFile(dir) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(HasTemporaryFile(dir));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // If the run finished before the signal, status holds an exit code instead and the test fails
    // with it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal: " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // No temporary file remains after the kill, only the three names.
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"map0.mul", "staidx0.mul", "statics0.mul"}));
    // A signal that lands while the outputs are being put in place waits for them all: the three
    // files are either all old or all new, never a mix.
    int unchanged = 0;
    for (const char* name : {"map0.mul", "staidx0.mul", "statics0.mul"}) {
      if (ReadBytes(dir.File(name)) == old) ++unchanged;
    }
    // 3 unchanged files means the signal came before the outputs were put in place, 0 means after.
    EXPECT_TRUE(unchanged == 3 || unchanged == 0) << unchanged << " of 3 files unchanged";
  }
}

// enlarge map4.mul /dev/null must not replace the device (as root, the rename alone could). Shown
// on a null device of the test's own, made where the system allows it, and on a FIFO.
TEST(CliEnlarge, NewMapThatIsNoFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const MapGeometry& g = *FindGeometry("1448x1448");
  WriteBytes(dir.File("map4.mul"), PatternMap(g.blocksAcross, g.blocksPerColumn, 3));
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  struct Case {
    std::string path;
    PathKind kind;
    const char* reason;
  };
  std::vector<Case> cases = {{dir.File("fifo.mul"), PathKind::Fifo, "Not a regular file (a FIFO)"}};
  // mknod of a character device can fail without privilege; then only the FIFO case runs.
  if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({dir.File("null"), PathKind::Device, "Not a regular file (a device)"});
  }
  ::alarm(60);
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(c.path + (direct ? " direct" : " memory"));
      std::vector<std::string> args{"enlarge", dir.File("map4.mul"), c.path};
      if (direct) args.push_back("--direct");
      const auto r = RunCli(args);
      // Both kinds must fail with exit code 3, the quoted path and the reason, and still be a FIFO
      // or a device afterwards.
      EXPECT_EQ(r.exitCode, 3) << r.err;
      EXPECT_NE(r.err.find(Quoted(c.path)), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_EQ(KindOf(c.path), c.kind);
    }
  }
  ::alarm(0);
  // The folder holds map4.mul, the FIFO and, where it was made, the device; the runs added
  // nothing.
  EXPECT_EQ(FolderEntries(dir.Path().string()).size(), 1 + cases.size());
}

#endif

}  // namespace
}  // namespace quorvane::test
