/*
 * Exercises the commit and checksum journals end to end: a journal left by a command, or written
 * here by hand, is finished by the next CommandLocks that locks any folder the journal names.
 * Notices swaps in a handler that records what finishing reports, and StoppedCommit builds the
 * state a kill between renames leaves. Each test then takes a lock and checks the files, the
 * journals and the notices. Other cases cover a journal cut short, a folder another command holds
 * and a rename that fails; off Windows, a forked child gets a stop signal during an in-place
 * container write.
 */
#include "core/journal.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/interrupt.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/platform/platform.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// Copies the characters of a string into a byte vector, so file contents can be compared with
// plain text.
std::vector<std::byte> Text(const std::string& text) {
  const auto bytes = std::as_bytes(std::span<const char>(text));
  return {bytes.begin(), bytes.end()};
}

bool Exists(const std::string& path) { return fs::exists(path); }

// Collects what finishing a journal tells the user, for as long as it lives.
class Notices {
 public:
  // The replaced handler is kept so the destructor can put it back. The lambda captures this, so
  // the object must stay where it is while its handler is installed.
  Notices() {
    previous_ = SetJournalNoticeHandler([this](const std::string& text) { said.push_back(text); });
  }
  ~Notices() { SetJournalNoticeHandler(previous_); }
  std::vector<std::string> said;

 private:
  JournalNotice previous_;
};

// A command stopped between its renames: every temporary file complete, the journal on the disk,
// the map already in place and its statics not yet. Each folder the journal names holds a copy.
struct StoppedCommit {
  TempDir a;
  TempDir b;
  std::string map = a.File("map0.mul");
  std::string statics = b.File("statics0.mul");
  // Only the statics still have a temporary to move; the map's temporary, though named in the
  // journal, no longer exists, as if already renamed over map0.mul.
  std::string staticsTemporary = b.File(".statics0.mul.123456.tmp");

  StoppedCommit() {
    WriteBytes(map, Text("new map"));
    WriteBytes(statics, Text("old statics"));
    WriteBytes(staticsTemporary, Text("new statics"));
    JournalContents contents;
    contents.moves.push_back({a.File(".map0.mul.654321.tmp"), map});
    contents.moves.push_back({staticsTemporary, statics});
    // Left standing, as a kill leaves it.
    Journal journal(JournalKind::Commit, contents);
  }
  // Each folder's journal has this fixed name, so a lock on either folder finds the copy kept
  // there.
  std::string JournalIn(const TempDir& dir) const { return dir.File(".quorvane-commit.journal"); }
};

TEST(Journal, TheNextCommandToLockEitherFolderFinishesTheCommit) {
  // Runs once through each folder, to show that either copy of the journal alone finishes the
  // commit and removes both copies.
  for (const bool throughA : {true, false}) {
    SCOPED_TRACE(throughA ? "folder of the map" : "folder of the statics");
    StoppedCommit stopped;
    ASSERT_TRUE(Exists(stopped.JournalIn(stopped.a)));
    ASSERT_TRUE(Exists(stopped.JournalIn(stopped.b)));
    Notices notices;
    {
      CommandLocks locks;
      // A reader too: it must not read a half-old set.
      locks.ForReading(throughA ? stopped.map : stopped.statics);
    }
    EXPECT_EQ(ReadBytes(stopped.map), Text("new map"));
    EXPECT_EQ(ReadBytes(stopped.statics), Text("new statics"));
    EXPECT_FALSE(Exists(stopped.staticsTemporary));
    EXPECT_FALSE(Exists(stopped.JournalIn(stopped.a)));
    EXPECT_FALSE(Exists(stopped.JournalIn(stopped.b)));
    ASSERT_EQ(notices.said.size(), 1u);
    // Exactly one notice, and it names the statics, the one file this finishing actually moved.
    EXPECT_NE(notices.said[0].find(stopped.statics), std::string::npos) << notices.said[0];
  }
}

TEST(Journal, OneCutShortWhileWrittenIsRemovedAndMovesNothing) {
  StoppedCommit stopped;
  for (const TempDir* dir : {&stopped.a, &stopped.b}) {
    std::vector<std::byte> bytes = ReadBytes(stopped.JournalIn(*dir));
    // Dropping the last three bytes leaves a journal that cannot be read whole; it is then
    // removed, nothing is renamed and no notice is given.
    bytes.resize(bytes.size() - 3);
    WriteBytes(stopped.JournalIn(*dir), bytes);
  }
  Notices notices;
  {
    CommandLocks locks;
    locks.ForWriting(stopped.statics);
  }
  EXPECT_EQ(ReadBytes(stopped.statics), Text("old statics"));
  EXPECT_FALSE(Exists(stopped.JournalIn(stopped.b)));
  EXPECT_TRUE(notices.said.empty());
}

TEST(Journal, AFolderHeldByAnotherCommandIsRefusedAndTheJournalStays) {
  StoppedCommit stopped;
  // Another command holds the folder of the statics.
  platform::FileHandle other = platform::NoFile;
  // The false argument asks for a shared lock. Even that hold makes finishing the journal from
  // folder a fail, so the lock throws and both the journal and the old statics stay.
  ASSERT_EQ(platform::LockFolder(stopped.b.Path().string(), false, other),
            platform::LockResult::Held);
  CommandLocks locks;
  EXPECT_THROW(locks.ForReading(stopped.map), IoError);
  platform::UnlockFolder(other);
  EXPECT_TRUE(Exists(stopped.JournalIn(stopped.a)));
  EXPECT_EQ(ReadBytes(stopped.statics), Text("old statics"));
}

TEST(Journal, ARenameThatFailsLeavesTheRestToTheNextCommand) {
  TempDir dir;
  const std::string map = dir.File("map0.mul");
  const std::string index = dir.File("staidx0.mul");
  WriteBytes(map, Text("old map"));
  WriteBytes(index, Text("old index"));
  {
    CommandLocks locks;
    CommandOutputs outputs(locks);
    outputs.Add(map, "Write map", OutputMode::InMemory).WriteAt(0, Text("new map"));
    outputs.Add(index, "Write index", OutputMode::InMemory).WriteAt(0, Text("new index"));
    // Something takes the index's name after the checks: a folder with a file in it, which no
    // rename replaces.
    fs::remove(index);
    fs::create_directory(index);
    WriteBytes(index + "/inside", Text("x"));
    try {
      outputs.Commit();
      FAIL() << "the rename over a folder succeeded";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("puts the rest of them in place"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(map), Text("new map"));
  ASSERT_TRUE(Exists(dir.File(".quorvane-commit.journal")));
  // With the folder gone, the next lock on the same folder finishes the leftover rename from the
  // journal and reports it once.
  fs::remove_all(index);
  Notices notices;
  {
    CommandLocks locks;
    locks.ForReading(map);
  }
  EXPECT_EQ(ReadBytes(index), Text("new index"));
  EXPECT_FALSE(Exists(dir.File(".quorvane-commit.journal")));
  EXPECT_EQ(notices.said.size(), 1u);
}

TEST(Journal, ACommitOfOneFileOrOfManyLeavesNoJournal) {
  for (const int files : {1, 3}) {
    TempDir dir;
    {
      CommandLocks locks;
      CommandOutputs outputs(locks);
      for (int i = 0; i < files; ++i) {
        outputs.Add(dir.File("f" + std::to_string(i)), "Write", OutputMode::InMemory)
            .WriteAt(0, Text("bytes"));
      }
      outputs.Commit();
    }
    std::vector<std::string> names;
    // Counts every entry in the folder, so a leftover journal or temporary would push the count
    // past the number of files.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(files));
  }
}

TEST(Journal, PendingChecksumsOfAContainerAreBroughtUpToDate) {
  TempDir dir;
  const std::string path = dir.File("map1LegacyMUL.uop");
  const std::vector<std::byte> mul = RandomBytes(3 * MapEntryBytes, 7);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(1, mul);
  BuiltContainer built = BuildContainer(layout);
  // Entries 1 and 2 changed in place by a command killed before their checksums.
  for (const std::size_t entry : {std::size_t{1}, std::size_t{2}}) {
    const std::uint64_t at = built.dataOffsets[entry] + 100;
    built.bytes[at] = ~built.bytes[at];
  }
  WriteBytes(path, built.bytes);
  auto adlerMatches = [&](std::size_t entry) {
    return ReadContainerStrictly(ReadBytes(path))
        .entries.at(layout.entries[entry].hash)
        .adlerMatches;
  };
  ASSERT_FALSE(adlerMatches(1));
  {
    JournalContents contents;
    contents.checksums.push_back({path, 1, 1, 2});
    Journal journal(JournalKind::Checksums, contents);
  }
  Notices notices;
  {
    CommandLocks locks;
    locks.ForReading(path);
  }
  // Entry 0 was never changed; it is checked too, to show that mending entries 1 and 2 leaves it
  // right.
  for (std::size_t entry = 0; entry < 3; ++entry) EXPECT_TRUE(adlerMatches(entry)) << entry;
  EXPECT_FALSE(Exists(dir.File(".quorvane-checksums.journal")));
  EXPECT_EQ(notices.said.size(), 1u);
}

#ifndef _WIN32
// Ctrl-C or a polite kill in the middle of a copy into a container in place: the write that
// finds the stop waiting ends the copy, and the checksums are up to date before the program ends.
TEST(Journal, AStopDuringAnInPlaceChangeOfAContainerLeavesMatchingChecksums) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string path = dir.File("map1LegacyMUL.uop");
    const std::vector<std::byte> mul = RandomBytes(3 * MapEntryBytes, 3);
    ContainerSpec layout;
    layout.entries = MapEntriesOf(1, mul);
    WriteBytes(path, BuildContainer(layout).bytes);
    const std::vector<std::byte> patch(500, std::byte{0x5A});
    // The write runs in a forked child so the signal ends that process only; the parent then reads
    // what the child left on the disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallStopSignalHandlers();
      DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadWrite, "Write map");
      map.WriteAt(100, patch);
      ::raise(signal);
      // With a stop pending, this write throws instead of writing, and the process then ends by
      // the same signal once unwinding has brought the checksums up to date.
      map.WriteAt(MapEntryBytes + 100, patch);
      ::_exit(7);  // not reached: the write refuses, the unwinding lets the stop through
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED with the raised signal shows the child died by the stop itself and never reached
    // _exit(7).
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    const ReadContainer read = ReadContainerStrictly(ReadBytes(path));
    std::vector<std::byte> expected = mul;
    std::copy(patch.begin(), patch.end(), expected.begin() + 100);
    EXPECT_EQ(MulOf(read, 1), expected) << "the first write only";
    for (const auto& [hash, entry] : read.entries) EXPECT_TRUE(entry.adlerMatches) << hash;
    EXPECT_FALSE(Exists(dir.File(".quorvane-checksums.journal")));
  }
}
#endif

}  // namespace
}  // namespace quorvane::test
