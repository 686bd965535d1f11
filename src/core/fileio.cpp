#include "core/fileio.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <system_error>

#include "core/errors.hpp"

namespace quorvane {
namespace {

std::string Reason(int error) { return std::system_category().message(error); }

// Writes follow a symbolic link: the file it points at is replaced, the link stays.
std::string ResolveTarget(const std::string& path) {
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

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A whole map is tens of megabytes: touched page by page, the fresh buffer's zero-fill costs
// several times the read itself, while large pages make it nearly free. Only a hint.
void AdviseLargePages(std::byte* data, std::size_t bytes) {
  constexpr std::size_t Worthwhile = std::size_t{4} << 20;
  if (bytes < Worthwhile) return;
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end = (start + bytes) / pageSize * pageSize;
  if (end > first) {
    [[maybe_unused]] const int ignored =
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

}  // namespace

std::vector<std::byte> LoadWholeFile(const std::string& path) {
  DirectFile file = [&] {
    try {
      return DirectFile::Open(path, OpenMode::ReadOnly, "Load");
    } catch (const FileOpenError& e) {
      ThrowAsIoError(e, "Cannot open file");
    }
  }();
  const auto size = static_cast<std::size_t>(file.Size());
  std::vector<std::byte> data;
  data.reserve(size);
  AdviseLargePages(data.data(), data.capacity());
  data.resize(size);
  file.ReadAt(0, data);
  file.Close();
  return data;
}

void SaveWholeFile(const std::string& path, std::span<const std::byte> data) {
  try {
    AtomicFile out(path, "Save");
    out.File().WriteAt(0, data);
    out.Commit();
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot create file");
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DirectFile DirectFile::Open(const std::string& path, OpenMode mode, const std::string& operation) {
  const int fd = OpenRetrying(path.c_str(), mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) throw FileOpenError(operation, path, Reason(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FileOpenError(operation, path, Reason(EISDIR));
  }
  return DirectFile(fd, path);
}

DirectFile DirectFile::Create(const std::string& path, const std::string& operation) {
  const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) throw FileOpenError(operation, path, Reason(errno));
  return DirectFile(fd, path);
}

DirectFile::DirectFile(DirectFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

DirectFile& DirectFile::operator=(DirectFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

DirectFile::~DirectFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DirectFile::Fail(const char* what) const {
  throw IoError(std::string(what) + " " + Quoted(path_) + " failed. " + Reason(errno));
}

std::uint64_t DirectFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail("Reading the size of");
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t DirectFile::ReadUpToAt(std::uint64_t offset, std::span<std::byte> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Reading from");
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void DirectFile::ReadAt(std::uint64_t offset, std::span<std::byte> out) const {
  if (ReadUpToAt(offset, out) != out.size()) {
    throw IoError("Reading from " + Quoted(path_) + " failed. Read beyond end of file (offset " +
                  std::to_string(offset) + ", " + std::to_string(out.size()) + " bytes)");
  }
}

void DirectFile::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Writing to");
    }
    if (n == 0) {
      errno = EIO;
      Fail("Writing to");
    }
    done += static_cast<std::size_t>(n);
  }
}

void DirectFile::Truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("Resizing");
}

void DirectFile::Sync() {
  if (::fdatasync(fd_) != 0) Fail("Flushing");
}

void DirectFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail("Closing");
}

AtomicFile::AtomicFile(const std::string& target, const std::string& operation)
    : target_(ResolveTarget(target)) {
  const std::string prefix = FolderOf(target_) + "/." + NameOf(target_) + ".";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0;; ++attempt) {
    temporary_ = prefix + std::to_string(random() % 1000000) + ".tmp";
    const int fd = OpenRetrying(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      file_ = DirectFile(fd, temporary_);
      return;
    }
    if (errno != EEXIST || attempt > 100) {
      const int error = errno;
      temporary_.clear();
      throw FileOpenError(operation, target, Reason(error));
    }
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::Commit() {
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    const std::string temp = temporary_;
    if (::chmod(temp.c_str(), st.st_mode & 07777) != 0) {
      throw IoError("Setting the permissions of " + Quoted(temp) + " failed. " + Reason(errno));
    }
    // Keeping the owner only works with the right to do so; the data matters more than that.
    [[maybe_unused]] const int ignored = ::chown(temp.c_str(), st.st_uid, st.st_gid);
  }
  file_.Sync();
  file_.Close();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw IoError("Replacing " + Quoted(target_) + " failed. " + Reason(errno));
  }
  committed_ = true;
}

}  // namespace quorvane
