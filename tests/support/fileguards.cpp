#include "support/fileguards.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <stdexcept>

namespace quorvane::test {

#ifdef _WIN32

// Every open that asks to write, rename or delete fails with a sharing violation while the
// handle lives, whoever asks: the read-only attribute would not bind an administrator, nor Wine
// run by root.
ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
  const HANDLE handle =
      ::CreateFileW(std::filesystem::path(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  ok_ = true;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) { static_cast<void>(bytes); }

FileSizeLimit::~FileSizeLimit() = default;

#else

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
  if (::chmod(path_.c_str(), 0444) != 0) return;
  if (::geteuid() != 0) {
    ok_ = true;
    return;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  ok_ = immutable_;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (immutable_) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      int flags = 0;
      if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd);
    }
  }
  ::chmod(path_.c_str(), 0644);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  previous_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  // Without this the process would be killed instead of seeing the write fail.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  ok_ = true;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previous_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

#endif

}  // namespace quorvane::test
