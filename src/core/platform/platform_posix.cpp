#include <fcntl.h>
#include <glob.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/platform/platform.hpp"

namespace quorvane::platform {
namespace {

std::error_code LastError() noexcept { return {errno, std::system_category()}; }

std::error_code Result(bool ok) noexcept { return ok ? std::error_code() : LastError(); }

int Descriptor(FileHandle file) noexcept { return static_cast<int>(file); }

}  // namespace

std::error_code OpenFile(const std::string& path, Access access, Creation creation,
                         FileHandle& file) {
  int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (creation == Creation::CreateOrTruncate) flags |= O_CREAT | O_TRUNC;
  if (creation == Creation::CreateNew) flags |= O_CREAT | O_EXCL;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::make_error_code(std::errc::is_a_directory);
  }
  file = fd;
  return {};
}

std::error_code CloseFile(FileHandle file) noexcept {
  // After EINTR the descriptor is gone all the same on Linux; closing again could hit another.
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
  if (n == 0 && !data.empty()) return std::make_error_code(std::errc::io_error);
  done = static_cast<std::size_t>(n);
  return {};
}

std::error_code Resize(FileHandle file, std::uint64_t size) noexcept {
  return Result(::ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0);
}

std::error_code Flush(FileHandle file) noexcept {
  return Result(::fdatasync(Descriptor(file)) == 0);
}

PathInfo Inspect(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  PathInfo info;
  info.exists = true;
  info.regular = S_ISREG(st.st_mode);
  info.folder = S_ISDIR(st.st_mode);
  if (info.regular) info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

std::optional<std::string> ProgramPath() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

std::byte* AllocatePages(std::size_t bytes) noexcept {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p);
}

void FreePages(std::byte* pages, std::size_t bytes) noexcept {
  if (pages != nullptr) ::munmap(pages, bytes);
}

std::size_t PageSize() noexcept { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void AdviseLargePages(std::byte* data, std::size_t bytes) noexcept {
  const std::uintptr_t pageSize = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end = (start + bytes) / pageSize * pageSize;
  if (end > first) {
    [[maybe_unused]] const int ignored =
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareStandardStreams() noexcept {}

bool StandardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace quorvane::platform
