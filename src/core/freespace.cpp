#include "core/freespace.hpp"

#include <filesystem>
#include <system_error>

#include "core/errors.hpp"

namespace quorvane {

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) {
  std::error_code error;
  // Paths are UTF-8 on every system.
  const std::filesystem::path where(reinterpret_cast<const char8_t*>(path.c_str()));
  const std::filesystem::space_info space = std::filesystem::space(where, error);
  // The library reports a value it could not find as the largest one.
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<std::uint64_t>(space.available);
}

void RequireFreeSpace(const std::string& path, std::uint64_t bytes) {
  if (bytes == 0) return;
  const std::optional<std::uint64_t> free = FreeBytesAt(path);
  if (free && *free < bytes) {
    throw IoError("Not enough free space for " + Quoted(path) + ": the work needs " +
                  std::to_string(bytes) + " more bytes and " + std::to_string(*free) +
                  " are free on its disk. Nothing was written.");
  }
}

}  // namespace quorvane
