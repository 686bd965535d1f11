#include "core/filelock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/filepaths.hpp"

namespace quorvane {
namespace {

// Waits for nobody: a command is refused rather than left hanging behind another.
bool TryLock(int fd, bool exclusive) {
  int result;
  do {
    result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  // A file system that does not lock (some network ones): run as without locks.
  return errno != EWOULDBLOCK;
}

}  // namespace

std::string InUseMessage(const std::string& path) {
  return Quoted(path) + " is in use by another command, which holds its folder " +
         Quoted(FolderOf(path)) + ". Try again when it has finished.";
}

CommandLocks::~CommandLocks() { Release(); }

void CommandLocks::Release() noexcept {
  for (const Held& held : held_) ::close(held.fd);
  held_.clear();
}

void CommandLocks::ForReading(const std::string& path) { Lock(path, false); }

void CommandLocks::ForWriting(const std::string& path) { Lock(path, true); }

void CommandLocks::Lock(const std::string& path, bool exclusive) {
  const std::string folder = FolderOf(ResolveWriteTarget(path));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  const auto device = static_cast<std::uint64_t>(st.st_dev);
  const auto inode = static_cast<std::uint64_t>(st.st_ino);
  for (Held& held : held_) {
    if (held.device != device || held.inode != inode) continue;
    ::close(fd);
    if (held.exclusive || !exclusive) return;
    // From shared to exclusive: flock may drop the shared lock on the way, so a refusal here
    // ends the command like any other.
    if (!TryLock(held.fd, true)) throw IoError(InUseMessage(path));
    held.exclusive = true;
    return;
  }
  if (!TryLock(fd, exclusive)) {
    ::close(fd);
    throw IoError(InUseMessage(path));
  }
  held_.push_back({device, inode, fd, exclusive});
}

bool CommandLocks::HoldsForWriting(const std::string& path) const {
  struct stat st {};
  if (::stat(FolderOf(ResolveWriteTarget(path)).c_str(), &st) != 0) return false;
  for (const Held& held : held_) {
    if (held.device == static_cast<std::uint64_t>(st.st_dev) &&
        held.inode == static_cast<std::uint64_t>(st.st_ino)) {
      return held.exclusive;
    }
  }
  return false;
}

}  // namespace quorvane
