/*
 * Copies a byte range between two open files through a one-megabyte buffer, reading with ReadAt
 * and writing back at the same offsets with WriteAt. It turns a failed allocation or an early end
 * of file into error codes the caller supplies.
 */
#include "core/platform/chunkcopy.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace quorvane::platform {

std::error_code CopyInChunks(FileHandle from, FileHandle to, std::uint64_t offset,
                             std::uint64_t size, std::error_code noMemory,
                             std::error_code shortened) noexcept {
  std::vector<std::byte> buffer;
  try {
    buffer.resize(std::size_t{1} << 20);
  } catch (...) {
    return noMemory;
  }
  // Starts at offset, not zero, so a caller that already moved the bytes before it can go on from
  // there.
  std::uint64_t copied = offset;
  while (copied < size) {
    std::size_t read = 0;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied));
    if (const auto error = ReadAt(from, copied, std::span(buffer.data(), want), read)) {
      return error;
    }
    if (read == 0) return shortened;
    // WriteAt may take only part of the span, so this repeats until every byte read has gone out.
    for (std::size_t done = 0; done < read;) {
      std::size_t written = 0;
      if (const auto error =
              WriteAt(to, copied + done,
                      std::span<const std::byte>(buffer.data() + done, read - done), written)) {
        return error;
      }
      done += written;
    }
    copied += read;
  }
  return {};
}

}  // namespace quorvane::platform
