// The calls of the file layer that Linux offers beyond POSIX, beside platform_posix.cpp: another
// POSIX system needs its own file of these.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "core/platform/chunkcopy.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/posixcalls.hpp"

namespace quorvane::platform {

// SYNC_FILE_RANGE_WRITE only starts writeback of the range and returns without waiting. Its result
// is dropped because this is a hint; without the macro the arguments are only marked as used.
void StartFlush(FileHandle file, std::uint64_t offset, std::uint64_t size) noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  [[maybe_unused]] const int ignored =
      ::sync_file_range(Descriptor(file), static_cast<off64_t>(offset), static_cast<off64_t>(size),
                        SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(file);
  static_cast<void>(offset);
  static_cast<void>(size);
#endif
}

MappedView MapForReading(FileHandle file, std::uint64_t size) noexcept {
  // Zero bytes cannot be mapped, and a size past SIZE_MAX would be cut short by the cast to
  // size_t.
  if (size == 0 || size > SIZE_MAX)
    return {nullptr, std::make_error_code(std::errc::invalid_argument)};
  // Populated at once: one call sets up every page instead of a fault for each run of them.
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED | MAP_POPULATE,
                   Descriptor(file), 0);
  if (p == MAP_FAILED) return {nullptr, LastError()};
  // Read-ahead advice only: if it fails, the view is still good.
  [[maybe_unused]] const int ignored =
      ::madvise(p, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
  return {static_cast<const std::byte*>(p), {}};
}

std::error_code CopyContents(FileHandle from, FileHandle to, std::uint64_t size) noexcept {
  // FICLONE shares blocks at once where the file system can. On any failure, such as a file system
  // without clones, the whole range from zero is copied instead.
  if (::ioctl(Descriptor(to), FICLONE, Descriptor(from)) == 0) return {};
  return CopyRange(from, to, 0, size);
}

std::error_code CopyRange(FileHandle from, FileHandle to, std::uint64_t begin,
                          std::uint64_t end) noexcept {
  const int in = Descriptor(from);
  const int out = Descriptor(to);
  std::uint64_t copied = begin;
  while (copied < end) {
    // Fresh offsets on each pass keep the descriptors' own file positions untouched and both sides
    // in step: with begin 4096, both start at 4096.
    auto inAt = static_cast<off64_t>(copied);
    auto outAt = static_cast<off64_t>(copied);
    const ssize_t n =
        ::copy_file_range(in, &inAt, out, &outAt, static_cast<std::size_t>(end - copied), 0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    // The file got shorter while it was copied.
    if (n == 0) return {EIO, std::system_category()};
    if (errno == EINTR) continue;
    // File systems and kernels without the call say so before the first byte moves.
    if (copied == begin && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                            errno == EOPNOTSUPP || errno == EPERM)) {
      break;
    }
    return LastError();
  }
  // Only the break gets past here with bytes left, and then copied still equals begin, so the
  // chunk copy takes the whole range.
  if (copied == end) return {};
  return CopyInChunks(from, to, copied, end, {ENOMEM, std::system_category()},
                      {EIO, std::system_category()});
}

std::optional<std::string> ProgramPath() {
  // readlink adds no terminating null and cuts a long name; a result that fills the buffer may
  // have been cut, so it counts as failure.
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

void AdviseLargePages(std::byte* data, std::size_t bytes) noexcept {
  const std::uintptr_t pageSize = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // madvise wants page-aligned bounds, so only whole pages inside the block are advised: with
  // 4096-byte pages, 10000 bytes at address 5000 give first 8192 and end 12288, one page.
  const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end = (start + bytes) / pageSize * pageSize;
  if (end > first) {
    [[maybe_unused]] const int ignored =
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

}  // namespace quorvane::platform
