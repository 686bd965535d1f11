// Folder locks on a file system where flock fails for a reason other than another holder. This
// program defines flock itself, so that the file layer's calls reach the failure chosen here;
// it is a program of its own so that no other test meets it.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/outputs.hpp"
#include "core/platform/platform.hpp"
#include "support/fixtures.hpp"

namespace {
// 0: the system's own flock.
int failWith = 0;
}  // namespace

extern "C" int flock(int fd, int operation) {
  if (failWith != 0) {
    errno = failWith;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace quorvane::test {
namespace {

struct FailingFlock {
  explicit FailingFlock(int error) { failWith = error; }
  ~FailingFlock() { failWith = 0; }
  FailingFlock(const FailingFlock&) = delete;
  FailingFlock& operator=(const FailingFlock&) = delete;
};

struct Failure {
  int error;
  platform::LockResult result;
};
// Only "would block" is another holder; the rest lock nothing.
constexpr Failure Failures[] = {
    {EWOULDBLOCK, platform::LockResult::InUse}, {ENOLCK, platform::LockResult::NotLocked},
    {EINVAL, platform::LockResult::NotLocked},  {EOPNOTSUPP, platform::LockResult::NotLocked},
    {EIO, platform::LockResult::NotLocked},
};

TEST(LockFailure, OnlyWouldBlockIsAnotherHolder) {
  TempDir dir;
  for (const Failure& f : Failures) {
    SCOPED_TRACE(f.error);
    for (const bool exclusive : {false, true}) {
      platform::FileHandle lock = platform::NoFile;
      {
        const FailingFlock failing(f.error);
        EXPECT_EQ(platform::LockFolder(dir.Path().string(), exclusive, lock), f.result);
      }
      EXPECT_EQ(lock, platform::NoFile);
    }
    // From shared to exclusive, the same.
    platform::FileHandle lock = platform::NoFile;
    ASSERT_EQ(platform::LockFolder(dir.Path().string(), false, lock), platform::LockResult::Held);
    {
      const FailingFlock failing(f.error);
      EXPECT_EQ(platform::RelockFolderExclusive(dir.Path().string(), lock), f.result);
    }
    platform::UnlockFolder(lock);
  }
}

// A command that could not lock its folder runs unlocked, and so leaves the temporary files it
// finds there alone: on a file system without flock they may be another run's live files.
TEST(LockFailure, UnlockedCommandKeepsTemporariesItDoesNotOwn) {
  const std::vector<std::string> before = {".map0.mul.000123.tmp", "map0.mul"};
  for (const int error : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    TempDir dir;
    for (const auto& name : before) WriteBytes(dir.File(name), std::vector<std::byte>(3));
    for (const bool readFirst : {false, true}) {
      SCOPED_TRACE(readFirst ? "held for reading, then for writing" : "for writing");
      CommandLocks locks;
      // The shared lock is had; the upgrade fails, and flock has let go of the shared one.
      if (readFirst) locks.ForReading(dir.File("map0.mul"));
      CommandOutputs outputs(locks);
      {
        const FailingFlock failing(error);
        outputs.Add(dir.File("map0.mul"), "Write map", OutputMode::ToFile);
        EXPECT_FALSE(locks.HoldsForWriting(dir.File("map0.mul")));
      }
      outputs.Commit();
      EXPECT_EQ(Names(dir), before);
    }
  }
  // Another holder still refuses the command.
  TempDir dir;
  CommandLocks locks;
  const FailingFlock failing(EWOULDBLOCK);
  EXPECT_THROW(locks.ForWriting(dir.File("map0.mul")), IoError);
}

}  // namespace
}  // namespace quorvane::test
#endif
