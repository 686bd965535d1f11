#pragma once

// The plain copy that every system falls back on, shared by the platform implementations.

#include <cstdint>
#include <system_error>

#include "core/platform/platform.hpp"

namespace quorvane::platform {

// Copies the bytes [offset, size) of `from` to the same place in `to` through a buffer in
// memory, with ReadAt and WriteAt: what is left where the system can neither clone nor copy
// itself. The two errors are the caller's system's own, so that the user reads the same reason
// as from its other calls: `noMemory` where the buffer cannot be had, `shortened` where the file
// ends before `size` (it got shorter while it was copied).
[[nodiscard]] std::error_code CopyInChunks(FileHandle from, FileHandle to, std::uint64_t offset,
                                           std::uint64_t size, std::error_code noMemory,
                                           std::error_code shortened) noexcept;

}  // namespace quorvane::platform
