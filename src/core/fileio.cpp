#include "core/fileio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/outputs.hpp"

namespace quorvane {
namespace {

std::string Reason(int error) { return std::system_category().message(error); }

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Never waits: a FIFO opened without O_NONBLOCK blocks until its other end is opened. The flag
// is dropped again once the file is known to be a regular one.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, const std::string& operation) {
  const int fd = OpenRetrying(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) throw FileOpenError(operation, path, Reason(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileOpenError(operation, path, Reason(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileOpenError(operation, path, NotAFileReason(KindOfMode(st.st_mode)));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

DirectFile OpenForLoad(const std::string& path) {
  try {
    return DirectFile::Open(path, OpenMode::ReadOnly, "Load");
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot open file");
  }
}

}  // namespace

LargeBuffer LoadLargeFile(const std::string& path) {
  DirectFile file = OpenForLoad(path);
  const std::uint64_t size = file.Size();
  LargeBuffer data;
  try {
    data = LargeBuffer(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw IoError("Out of memory: " + std::to_string(size) + " bytes to load " + Quoted(path) +
                  " cannot be had.");
  }
  file.ReadAt(0, data.Bytes());
  file.Close();
  return data;
}

std::vector<std::byte> LoadWholeFile(const std::string& path) {
  DirectFile file = OpenForLoad(path);
  std::vector<std::byte> data(static_cast<std::size_t>(file.Size()));
  file.ReadAt(0, data);
  file.Close();
  return data;
}

void SaveWholeFile(const std::string& path, std::span<const std::byte> data) {
  try {
    CommandOutputs outputs;
    outputs.Add(path, "Save", OutputMode::ToFile).WriteAt(0, data);
    outputs.Commit();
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
  return DirectFile(
      OpenRegularFile(path, mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR, 0, operation), path);
}

DirectFile DirectFile::Create(const std::string& path, const std::string& operation) {
  // Emptied only once known to be a regular file: O_TRUNC at the open would reach further.
  DirectFile file(OpenRegularFile(path, O_RDWR | O_CREAT, 0666, operation), path);
  file.Truncate(0);
  return file;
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
    : outputs_(std::make_unique<CommandOutputs>()),
      output_(&outputs_->Add(target, operation, OutputMode::ToFile)) {}

AtomicFile::~AtomicFile() = default;

DirectFile& AtomicFile::File() noexcept { return output_->File(); }

void AtomicFile::Commit() { outputs_->Commit(); }

}  // namespace quorvane
