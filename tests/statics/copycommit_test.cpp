// A COPY as one command: every file it replaces put in place together at its end, its files
// locked while it runs, and the checks that refuse a file before anything is written.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "copy/copycommand.hpp"
#include "copy/expectedcopy.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/freespace.hpp"
#include "support/copyfolder.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/recordingprogress.hpp"
#include "support/staticspair.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

// A custom map of 6 x 4 blocks, map and statics, copied into one of 5 x 6 blocks whose statics
// and index are larger than its map.
class CopyCommand : public ::testing::Test, public CopyFolder {
 protected:
  void SetUp() override {
    WriteGrowingOutputs();
    before = Snapshot();
  }

  CopyRequest Request(bool wholeFile) const { return RequestFor(true, true, wholeFile); }

  std::vector<std::vector<std::byte>> Snapshot() const {
    std::vector<std::vector<std::byte>> files;
    for (const std::string* path : {&destMapPath, &destIndexPath, &destStaticsPath}) {
      files.push_back(ReadBytes(*path));
    }
    return files;
  }

  // Every file in the folder whose name starts with a dot: the temporary files of the outputs.
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with('.')) names.push_back(name);
    }
    return names;
  }

  std::vector<std::vector<std::byte>> before;
};

// What a test throws from a progress window to stop a stage, like a signal or a closed window.
struct Stopped : std::exception {};

// The last information line shown before the engine let events through.
std::string LastInfo(const RecordingProgress& progress) {
  const auto& calls = progress.Calls();
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    const auto at = it->find(" ", it->find(' ') + 1);
    if (it->starts_with("info ") && at != std::string::npos) return it->substr(at + 1);
  }
  return {};
}

// Runs the copy with the user's stop (or a signal) turned into an exception the first time the
// progress shows `stop`; true when the copy got that far and ended with the stop.
bool StoppedAt(const char* stop, const CopyRequest& request) {
  RecordingProgress progress;
  bool stopped = false;
  progress.onMessages = [&] {
    if (!stopped && LastInfo(progress) == stop) {
      stopped = true;
      throw Stopped();
    }
  };
  EXPECT_THROW(RunCopy(request, progress), Stopped);
  return stopped;
}

TEST_F(CopyCommand, AStopAtAnyStageOfAWholeFileCopyChangesNoFile) {
  // Each stage's last chance to stop: a window closed by the user or a signal turned into an
  // exception between two steps.
  const char* const stops[] = {
      "Loading source map into memory ...",
      "Copying map ...",
      "Saving destination map ...",
      "Loading source statics into memory ...",
      "Copying statics (8/8)-(24/24)",
      "Saving destination statics ...",
      "Saving staidx file",
      "Writing destination file: Staidx.mul",
      "Repairing staidx file for CentrED",
  };
  for (const char* stop : stops) {
    SCOPED_TRACE(stop);
    EXPECT_TRUE(StoppedAt(stop, Request(true)));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

// A full disk at any of these outputs is in the table of failed saves.
TEST_F(CopyCommand, ACopyWritesTheMapAndKeepsTheIndexBytesPastItsBlocks) {
  RecordingProgress progress;
  RunCopy(Request(true), progress);
  EXPECT_EQ(ReadBytes(destMapPath), ExpectedCopy(sourceMap, destMap, {0, 0, 15, 15, 16, 16, 4, 6}));
  const std::vector<std::byte> index = ReadBytes(destIndexPath);
  ASSERT_EQ(index.size(), destStatics.index.size() + IndexTail);
  EXPECT_EQ(index.back(), std::byte{0x33});
}

TEST_F(CopyCommand, StaticsTooLargeToPointAtStopTheCopyBeforeTheMapIsWritten) {
  // Past what a signed 32-bit Lookup can point at once the blocks are appended; sparse, so
  // nothing of it is written.
  MakeSparseFile(destStaticsPath, 0x7FFFFFF0);
  const std::vector<std::byte> mapBefore = ReadBytes(destMapPath);
  const std::vector<std::byte> indexBefore = ReadBytes(destIndexPath);
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile);
    RecordingProgress progress;
    EXPECT_THROW(RunCopy(Request(wholeFile), progress), InputRefused);
    EXPECT_EQ(progress.WindowsOpened(), 0);
    EXPECT_EQ(ReadBytes(destMapPath), mapBefore);
    EXPECT_EQ(ReadBytes(destIndexPath), indexBefore);
    EXPECT_EQ(std::filesystem::file_size(destStaticsPath), 0x7FFFFFF0u);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

TEST_F(CopyCommand, AStopInDirectModeLeavesTheOldIndexPointingAtSoundData) {
  // The map and the statics are changed in place; the index is the one output, and it is put
  // in place only at the end, so a stop leaves every old entry pointing where it pointed.
  for (const char* stop : {"Copying statics (8/8)-(24/24)", "Writing destination file: Staidx.mul",
                           "Repairing staidx file for CentrED"}) {
    SCOPED_TRACE(stop);
    EXPECT_TRUE(StoppedAt(stop, Request(false)));
    EXPECT_EQ(ReadBytes(destIndexPath), before[1]);
    const std::vector<std::byte> statics = ReadBytes(destStaticsPath);
    ASSERT_GE(statics.size(), before[2].size());
    EXPECT_TRUE(std::equal(before[2].begin(), before[2].end(), statics.begin()));
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
  }
}

TEST_F(CopyCommand, DirectModeRefusesAppendsTheDiskHasNoRoomFor) {
  EXPECT_NO_THROW(RequireFreeSpace(destStaticsPath, 1));
  try {
    RequireFreeSpace(destStaticsPath, std::uint64_t{1} << 62);
    ADD_FAILURE() << "no refusal";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(destStaticsPath), std::string::npos) << e.what();
  }
}

TEST_F(CopyCommand, ASecondCommandOnLockedFilesIsRefusedNamingTheFile) {
  // Another command of this process counts as one of another process: its locks are its own.
  struct Case {
    const char* what;
    std::string path;
    bool writing;
  };
  const Case cases[] = {
      {"a copy into the same map", destMapPath, true},
      {"a command reading the destination", destIndexPath, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLocks other;
    c.writing ? other.ForWriting(c.path) : other.ForReading(c.path);
    for (const bool wholeFile : {true, false}) {
      RecordingProgress progress;
      try {
        RunCopy(Request(wholeFile), progress);
        ADD_FAILURE() << "copied while another command held the files";
      } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("is in use by another command"), std::string::npos)
            << e.what();
      }
      EXPECT_EQ(progress.WindowsOpened(), 0);
      EXPECT_EQ(Snapshot(), before);
    }
  }
  // Once the holder is gone, the copy runs.
  RecordingProgress progress;
  EXPECT_NO_THROW(RunCopy(Request(true), progress));
  EXPECT_NE(Snapshot(), before);
}

TEST_F(CopyCommand, TemporaryFilesOfAKilledRunAreRemovedByTheNextOne) {
  // Named as the outputs name them; an unrelated hidden file stays.
  const std::vector<std::string> stale = {".dest.mul.123456.tmp", ".staidx-dst.mul.000001.tmp",
                                          ".statics-dst.mul.999999.tmp"};
  for (const std::string& name : stale) WriteBytes(dir.File(name), {std::byte{1}});
  WriteBytes(dir.File(".dest.mul.notes"), {std::byte{2}});
  for (const bool wholeFile : {true, false}) {
    RecordingProgress progress;
    RunCopy(Request(wholeFile), progress);
    EXPECT_EQ(Hidden(), std::vector<std::string>{".dest.mul.notes"});
  }
}

#ifndef _WIN32  // FIFOs and devices are POSIX things
TEST_F(CopyCommand, ThingsThatAreNoRegularFileAreRefusedWithoutOpeningThem) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  struct Case {
    const char* what;
    std::string CopyRequest::*role;
    std::string path;
  };
  // A FIFO opened to be read blocks until someone writes into it: each of these would hang.
  const Case cases[] = {
      {"a FIFO as the source index", &CopyRequest::sourceStaidxPath, fifo},
      {"a FIFO as the source statics", &CopyRequest::sourceStaticsPath, fifo},
      {"a FIFO as the definitions", &CopyRequest::definitionsPath, fifo},
      {"a FIFO as the destination map", &CopyRequest::destMapPath, fifo},
      {"a folder as the source map", &CopyRequest::sourceMapPath, folder},
      {"a folder as the destination statics", &CopyRequest::destStaticsPath, folder},
      {"a device as the destination index", &CopyRequest::destStaidxPath, "/dev/null"},
  };
  for (const Case& c : cases) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (wholeFile ? ", whole file" : ", direct"));
      CopyRequest r = Request(wholeFile);
      r.*c.role = c.path;
      r.skipListName = "Water";
      RecordingProgress progress;
      EXPECT_THROW(RunCopy(r, progress), QuorvaneError);
      EXPECT_EQ(progress.WindowsOpened(), 0);
      EXPECT_EQ(Snapshot(), before);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

TEST_F(CopyCommand, ADestinationTheUserMayNotWriteIsRefused) {
  for (const std::string* path : {&destMapPath, &destIndexPath, &destStaticsPath}) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(*path + (wholeFile ? ", whole file" : ", direct"));
      namespace fs = std::filesystem;
      fs::permissions(*path,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      RecordingProgress progress;
      try {
        RunCopy(Request(wholeFile), progress);
        ADD_FAILURE() << "a write-protected file was replaced";
      } catch (const QuorvaneError& e) {
        EXPECT_NE(std::string(e.what()).find(*path), std::string::npos) << e.what();
      }
      fs::permissions(*path, fs::perms::owner_write, fs::perm_options::add);
      EXPECT_EQ(progress.WindowsOpened(), 0);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// The map stage on containers: a container source is read through its entries, a container
// destination stays a container, and the cells are those of the copy between MUL files.
class ContainerCopy : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr int Facet = 4;

  CopyRequest Request(const std::string& source, const std::string& dest) const {
    CopyRequest r;
    r.sourceMapPath = source;
    r.destMapPath = dest;
    r.x1 = 3, r.y1 = 5, r.x2 = 14, r.y2 = 30, r.destX = 9, r.destY = 13;
    r.copyMap = true;
    r.wholeFile = GetParam();
    r.sourceSizeText = r.destSizeText = "???";
    r.sourceBlocksPerColumn = 4;
    r.destBlocksPerColumn = 6;
    return r;
  }

  void WriteContainer(const std::string& path, const std::vector<std::byte>& mul) const {
    ContainerSpec layout;
    layout.capacity = 7;
    layout.entries = MapEntriesOf(Facet, mul);
    layout.entries.push_back(OtherEntry(0x1234567890ABCDEFULL, 300, 9));
    WriteBytes(path, BuildContainer(layout).bytes);
  }

  TempDir dir;
  std::vector<std::byte> sourceMap = PatternMap(4, 4, 11), destMap = PatternMap(3, 6, 22);
  std::vector<std::byte> expected = ExpectedCopy(sourceMap, destMap, {3, 5, 14, 30, 9, 13, 4, 6});
};

TEST_P(ContainerCopy, GivesTheCellsOfTheMulCopyInEitherDirection) {
  const std::string sourceMul = dir.File("source.mul"), destMul = dir.File("dest.mul");
  const std::string sourceUop = dir.File("map4LegacyMUL.uop"), destUop = dir.File("dest.uop");
  struct Case {
    const char* what;
    bool sourceIsContainer, destIsContainer;
  };
  for (const Case c : {Case{"MUL to UOP", false, true}, Case{"UOP to MUL", true, false},
                       Case{"UOP to UOP", true, true}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(sourceMul, sourceMap);
    WriteBytes(destMul, destMap);
    WriteContainer(sourceUop, sourceMap);
    WriteContainer(destUop, destMap);
    const std::string& source = c.sourceIsContainer ? sourceUop : sourceMul;
    const std::string& dest = c.destIsContainer ? destUop : destMul;
    RecordingProgress progress;
    RunCopy(Request(source, dest), progress);

    const std::vector<std::byte> written = ReadBytes(dest);
    if (!c.destIsContainer) {
      EXPECT_EQ(written, expected);
      continue;
    }
    // Still a container that a strict reader takes, with the other entry kept.
    const ReadContainer read = ReadContainerStrictly(written);
    EXPECT_EQ(MulOf(read, Facet), expected);
    ASSERT_EQ(read.entries.count(0x1234567890ABCDEFULL), 1u);
    EXPECT_TRUE(read.entries.at(0x1234567890ABCDEFULL).adlerMatches);
    for (const auto& [hash, entry] : read.entries) {
      EXPECT_TRUE(entry.adlerMatches) << std::hex << hash;
    }
  }
}

TEST_P(ContainerCopy, ARegionPastTheMapImageIsRefused) {
  const std::string sourceUop = dir.File("map4LegacyMUL.uop"), destMul = dir.File("dest.mul");
  WriteContainer(sourceUop, sourceMap);
  WriteBytes(destMul, destMap);
  CopyRequest r = Request(sourceUop, destMul);
  r.y2 = 32;  // the source has 4 blocks per column: rows 0 to 31
  RecordingProgress progress;
  EXPECT_THROW(RunCopy(r, progress), InputRefused);
  EXPECT_EQ(ReadBytes(destMul), destMap);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ContainerCopy, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace quorvane::test
