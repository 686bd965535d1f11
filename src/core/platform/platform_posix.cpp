// The calls of the file layer that every POSIX system has (and flock, which POSIX leaves out but
// the systems of interest all have). Those this program takes from Linux alone (clones and
// kernel copies, flush hints, populated views, large pages, the program's own path) are in
// platform_linux.cpp.

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/platform/platform.hpp"
#include "core/platform/posixcalls.hpp"

namespace quorvane::platform {
namespace {

std::error_code Result(bool ok) noexcept { return ok ? std::error_code() : LastError(); }

PathKind KindOfMode(mode_t mode) noexcept {
  if (S_ISREG(mode)) return PathKind::RegularFile;
  if (S_ISDIR(mode)) return PathKind::Folder;
  if (S_ISFIFO(mode)) return PathKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::Device;
  return PathKind::Other;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) noexcept {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// flock without waiting. Only "would block" means another holder; any other failure (a file
// system without flock, the kernel out of lock records) holds nothing and stops nobody, and must
// never pass for a lock, or the command would treat other runs' files as its own.
LockResult TryLock(int fd, bool exclusive) noexcept {
  int result;
  do {
    result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return LockResult::Held;
  return errno == EWOULDBLOCK ? LockResult::InUse : LockResult::NotLocked;
}

constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

void (*stopHandler)() noexcept = nullptr;

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (stopHandler != nullptr) stopHandler();
  errno = savedErrno;
  // The handler was installed to reset itself: raised again, the signal ends the process with
  // its usual status once this handler returns.
  ::raise(signal);
}

sigset_t StopSignalSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : StopSignals) sigaddset(&set, s);
  return set;
}

// The signals a program with an event loop ends by its own close, the pipe they write into, and
// what each did before, which a second signal gets.
constexpr std::array<int, 2> QuitSignals = {SIGTERM, SIGHUP};
int quitPipe[2] = {-1, -1};
struct sigaction beforeQuitRoute[QuitSignals.size()];

extern "C" void OnQuitSignal(int signal) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
  for (std::size_t i = 0; i < QuitSignals.size(); ++i) {
    if (QuitSignals[i] == signal) ::sigaction(signal, &beforeQuitRoute[i], nullptr);
  }
  errno = savedErrno;
}

thread_local int stopsHeld = 0;
thread_local sigset_t maskBeforeHold;

}  // namespace

Opened OpenFile(const std::string& path, Access access, Creation creation) {
  int flags = access == Access::Read ? O_RDONLY : O_RDWR;
  if (creation == Creation::OpenOrCreate) flags |= O_CREAT;
  if (creation == Creation::CreateNew) flags |= O_CREAT | O_EXCL;
  // Never waits: a FIFO opened without O_NONBLOCK blocks until its other end is opened. The
  // flag is dropped again once the file is known to be a regular one.
  Opened opened;
  const int fd = OpenRetrying(path.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    opened.error = LastError();
    return opened;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    opened.error = LastError();
    ::close(fd);
    return opened;
  }
  opened.kind = KindOfMode(st.st_mode);
  if (opened.kind != PathKind::RegularFile) {
    ::close(fd);
    return opened;
  }
  // Left non-blocking, a read could fail with EAGAIN where the engine expects it to wait (on
  // some network file systems, or behind another program's lock); a file that cannot be set
  // back is not used.
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    opened.error = LastError();
    ::close(fd);
    return opened;
  }
  opened.file = fd;
  return opened;
}

std::error_code CloseFile(FileHandle file) noexcept {
  // After EINTR the descriptor is gone all the same on Linux, and unspecified by POSIX; closing
  // again could hit another.
  if (::close(Descriptor(file)) != 0 && errno != EINTR) return LastError();
  return {};
}

std::error_code FileSize(FileHandle file, std::uint64_t& size) noexcept {
  struct stat st {};
  if (::fstat(Descriptor(file), &st) != 0) return LastError();
  size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

std::error_code ReadAt(FileHandle file, std::uint64_t offset, std::span<std::byte> out,
                       std::size_t& done) noexcept {
  ssize_t n;
  do {
    n = ::pread(Descriptor(file), out.data(), out.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  done = static_cast<std::size_t>(n);
  return {};
}

std::error_code WriteAt(FileHandle file, std::uint64_t offset, std::span<const std::byte> data,
                        std::size_t& done) noexcept {
  ssize_t n;
  do {
    n = ::pwrite(Descriptor(file), data.data(), data.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  // A write that takes nothing would be tried forever.
  if (n == 0 && !data.empty()) return {EIO, std::system_category()};
  done = static_cast<std::size_t>(n);
  return {};
}

std::error_code Resize(FileHandle file, std::uint64_t size) noexcept {
  return Result(::ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0);
}

std::error_code Flush(FileHandle file) noexcept {
  return Result(::fdatasync(Descriptor(file)) == 0);
}

void UnmapFile(const std::byte* data, std::uint64_t size) noexcept {
  if (data != nullptr) {
    ::munmap(const_cast<std::byte*>(data), static_cast<std::size_t>(size));
  }
}

PathInfo Inspect(const std::string& path) {
  PathInfo info;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    info.error = LastError();
    return info;
  }
  info.kind = KindOfMode(st.st_mode);
  if (info.kind == PathKind::RegularFile) info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string FollowLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> FirstMatch(const std::string& pattern) {
  // glob's other specials are taken literally.
  std::string escaped;
  for (char c : pattern) {
    if (c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  glob_t found{};
  const int rc = ::glob(escaped.c_str(), GLOB_NOSORT, nullptr, &found);
  std::unique_ptr<glob_t, void (*)(glob_t*)> release(&found, ::globfree);
  if (rc != 0 || found.gl_pathc == 0) return std::nullopt;
  return std::string(found.gl_pathv[0]);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::error_code MayRead(const std::string& path) {
  return Result(::access(path.c_str(), R_OK) == 0);
}

std::error_code MayWrite(const std::string& path) {
  return Result(::access(path.c_str(), W_OK) == 0);
}

std::error_code MayAddTo(const std::string& folder) {
  return Result(::access(folder.c_str(), W_OK | X_OK) == 0);
}

bool IsWriteProtected(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

std::error_code MoveOver(const std::string& from, const std::string& to) {
  return Result(::rename(from.c_str(), to.c_str()) == 0);
}

std::error_code RemoveFile(const std::string& path) { return Result(::unlink(path.c_str()) == 0); }

std::error_code CopyAccessRights(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return LastError();
  if (::chmod(to.c_str(), st.st_mode & 07777) != 0) return LastError();
  // Keeping the owner only works with the right to do so; the data matters more than that.
  [[maybe_unused]] const int ignored = ::chown(to.c_str(), st.st_uid, st.st_gid);
  return {};
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

std::error_code FlushFolder(const std::string& folder) {
  const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return LastError();
  // Some file systems cannot flush a folder and say so with EINVAL; their renames are as safe
  // as they get.
  std::error_code error;
  if (::fsync(fd) != 0 && errno != EINVAL) error = LastError();
  ::close(fd);
  return error;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::error_code AddName(const std::string& existing, const std::string& name) {
  return Result(::link(existing.c_str(), name.c_str()) == 0);
}

LockResult LockFolder(const std::string& folder, bool exclusive, FileHandle& lock) {
  const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return LockResult::NotLocked;
  const LockResult result = TryLock(fd, exclusive);
  if (result == LockResult::Held) {
    lock = fd;
  } else {
    ::close(fd);
  }
  return result;
}

LockResult RelockFolderExclusive(const std::string& folder, FileHandle& lock) {
  static_cast<void>(folder);
  return TryLock(Descriptor(lock), true);
}

void UnlockFolder(FileHandle lock) noexcept {
  if (lock != NoFile) ::close(Descriptor(lock));
}

void InstallStopHandler(void (*onStop)() noexcept) {
  stopHandler = onStop;
  for (const int s : StopSignals) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int other : StopSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(s, &action, nullptr);
  }
  // A file-size limit (ulimit -f) would end the process in the middle of a write and leave its
  // temporary file; ignored, the write fails like one on a full disk and the command reports
  // it, naming the file.
  struct sigaction previous {};
  if (::sigaction(SIGXFSZ, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
}

void HoldStops() noexcept {
  if (stopsHeld++ > 0) return;
  const sigset_t set = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &maskBeforeHold);
}

void ReleaseStops() noexcept {
  if (--stopsHeld > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

bool StopPending() noexcept {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const int s : StopSignals) {
    if (::sigismember(&pending, s) == 1) return true;
  }
  return false;
}

void RemoveFileWhileStopping(const char* path) noexcept { ::unlink(path); }

int RouteQuitSignalsToPipe() noexcept {
  if (quitPipe[0] < 0) {
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) return -1;
    for (const int end : ends) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    quitPipe[0] = ends[0];
    quitPipe[1] = ends[1];
  }
  for (std::size_t i = 0; i < QuitSignals.size(); ++i) {
    struct sigaction previous {};
    if (::sigaction(QuitSignals[i], nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    // Routed again (a second window, a test): what came before the first routing stays the one
    // a second signal gets.
    if (previous.sa_handler != OnQuitSignal) beforeQuitRoute[i] = previous;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(QuitSignals[i], &action, nullptr);
  }
  return quitPipe[0];
}

void DrainQuitPipe(int fd) noexcept {
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

std::byte* AllocatePages(std::size_t bytes) noexcept {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p);
}

void FreePages(std::byte* pages, std::size_t bytes) noexcept {
  if (pages != nullptr) ::munmap(pages, bytes);
}

std::size_t PageSize() noexcept { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareStandardStreams() noexcept {}

bool StandardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace quorvane::platform
