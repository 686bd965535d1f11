#include "core/filelock.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

enum class Use { Reads, Writes };

void Take(CommandLocks& locks, Use use, const std::string& path) {
  if (use == Use::Reads) {
    locks.ForReading(path);
  } else {
    locks.ForWriting(path);
  }
}

// Two commands on one folder: readers side by side, a writer alone. The second command is
// refused at once, with a message that names its file.
TEST(CommandLocks, OneWriterPerFolderReadersTogether) {
  struct Case {
    Use first;
    Use second;
    bool secondRefused;
  };
  for (const Case c : {Case{Use::Reads, Use::Reads, false}, Case{Use::Reads, Use::Writes, true},
                       Case{Use::Writes, Use::Reads, true}, Case{Use::Writes, Use::Writes, true}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.first)) +
                 std::to_string(static_cast<int>(c.second)));
    TempDir dir;
    CommandLocks first;
    Take(first, c.first, dir.File("map0.mul"));
    CommandLocks second;
    // Another file of the same folder: the lock is the folder's.
    const std::string other = dir.File("staidx0.mul");
    if (!c.secondRefused) {
      EXPECT_NO_THROW(Take(second, c.second, other));
      continue;
    }
    try {
      Take(second, c.second, other);
      ADD_FAILURE() << "not refused";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), InUseMessage(other));
      EXPECT_NE(std::string(e.what()).find("in use by another command"), std::string::npos);
    }
    first.Release();
    EXPECT_NO_THROW(Take(second, c.second, other));
  }
}

// One command merges its locks per folder, and a read lock grows into a write lock.
TEST(CommandLocks, OneCommandHoldsOneLockPerFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  CommandLocks locks;
  locks.ForReading(dir.File("map0.mul"));
  EXPECT_FALSE(locks.HoldsForWriting(dir.File("map0.mul")));
  locks.ForReading(dir.File("map2.mul"));
  locks.ForWriting(dir.File("staidx0.mul"));
  locks.ForReading(dir.File("map0.mul"));
  EXPECT_TRUE(locks.HoldsForWriting(dir.File("statics0.mul")));
  locks.ForReading(dir.File("sub/map0.mul"));
  EXPECT_FALSE(locks.HoldsForWriting(dir.File("sub/map0.mul")));

  CommandLocks reader;
  EXPECT_THROW(reader.ForReading(dir.File("map0.mul")), IoError);
  EXPECT_NO_THROW(reader.ForReading(dir.File("sub/x.mul")));
  // A folder that cannot be opened is left to the open of the file to report.
  EXPECT_NO_THROW(reader.ForWriting(dir.File("missing/map0.mul")));
}

// The lock stays with the name: a save renames a new file over the locked one.
TEST(CommandLocks, SurviveTheRenameOfTheFile) {
  TempDir dir;
  WriteBytes(dir.File("map0.mul"), std::vector<std::byte>(4));
  CommandLocks holder;
  holder.ForWriting(dir.File("map0.mul"));
  WriteBytes(dir.File("new"), std::vector<std::byte>(8));
  std::filesystem::rename(dir.File("new"), dir.File("map0.mul"));
  CommandLocks second;
  EXPECT_THROW(second.ForReading(dir.File("map0.mul")), IoError);
}

// Another process holding the folder: this one is refused, and may go on once it has let go.
#ifndef _WIN32  // fork
TEST(CommandLocks, ASecondProcessIsRefused) {
  TempDir dir;
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    CommandLocks locks;
    locks.ForWriting(dir.File("map0.mul"));
    char c = 'x';
    [[maybe_unused]] auto w = ::write(toParent[1], &c, 1);
    [[maybe_unused]] auto r = ::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  CommandLocks mine;
  EXPECT_THROW(mine.ForReading(dir.File("map0.mul")), IoError);
  ASSERT_EQ(::write(toChild[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_NO_THROW(mine.ForWriting(dir.File("map0.mul")));
  for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

#endif

}  // namespace
}  // namespace quorvane::test
