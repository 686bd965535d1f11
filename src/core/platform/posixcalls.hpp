#pragma once

// What platform_posix.cpp and platform_linux.cpp share.

#include <cerrno>
#include <system_error>

#include "core/platform/platform.hpp"

namespace quorvane::platform {

inline std::error_code LastError() noexcept { return {errno, std::system_category()}; }

inline int Descriptor(FileHandle file) noexcept { return static_cast<int>(file); }

}  // namespace quorvane::platform
