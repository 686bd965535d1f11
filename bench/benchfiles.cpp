/*
 * Whole-file POSIX helpers for the benchmark programs. Each one opens, reads or writes a path in a
 * single call and turns any failure into a std::runtime_error naming the action, the quoted path
 * and the system's message for errno. ReadFile and WriteFile loop on read() and write() until
 * every byte has moved, retrying calls a signal interrupted.
 */
#include "benchfiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/layout.hpp"

namespace quorvane::bench {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path +
                           "\" failed: " + std::system_category().message(errno));
}

}  // namespace

// Puts exactly one slash between the parts without looking for one already there, so Join("a/",
// "b") gives "a//b".
std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::vector<std::byte> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("Opening", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    Fail("Reading", path);
  }
  // Sized once from fstat, so the read stops at the size the file had when it was opened.
  std::vector<std::byte> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      // A read of 0 before the vector is full means the file ended early; errno then holds no
      // error, so EIO gives Fail something to report.
      if (n == 0) errno = EIO;
      Fail("Reading", path);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

void WriteFile(const std::string& path, std::span<const std::byte> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("Creating", path);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      if (n == 0) errno = EIO;
      Fail("Writing", path);
    }
    done += static_cast<std::size_t>(n);
  }
  // The close result is checked for writes because the system may first report a failed write when
  // the file is closed.
  if (::close(fd) != 0) Fail("Closing", path);
}

std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail("Reading the size of", path);
  return static_cast<std::uint64_t>(st.st_size);
}

// Any stat failure counts as absent, not only a missing path.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) {
  // A folder that already exists is no error, so repeated runs can call this freely.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("Creating the folder", path);
}

}  // namespace quorvane::bench
