/*
 * Asks the platform how much space is free at a path and refuses work that needs more than that.
 */
#include "core/freespace.hpp"

#include "core/errors.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) {
  return platform::FreeBytes(path);
}

void RequireFreeSpace(const std::string& path, std::uint64_t bytes) {
  // Work that needs no bytes never asks the system at all.
  if (bytes == 0) return;
  const std::optional<std::uint64_t> free = FreeBytesAt(path);
  // An unknown amount of free space lets the work go on.
  if (free && *free < bytes) {
    throw IoError("Not enough free space for " + Quoted(path) + ": the work needs " +
                  std::to_string(bytes) + " more bytes and " + std::to_string(*free) +
                  " are free on its disk. Nothing was written.");
  }
}

}  // namespace quorvane
