#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

// The bytes an unprivileged user may still write on the file system that holds the path (an
// existing file or folder); nothing when the system cannot say.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path);

// Refuses, with IoError naming the file, work that would need more room on its file system than
// is free: checked before the first byte of a change made in place, so that a full disk cannot
// stop it halfway. When the system cannot say how much is free, the work goes on.
void RequireFreeSpace(const std::string& path, std::uint64_t bytes);

}  // namespace quorvane
