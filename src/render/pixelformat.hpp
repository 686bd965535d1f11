#pragma once

#include <cstddef>

namespace quorvane {

// 8-bit channels, red first; RGBA adds an alpha byte after blue.
enum class PixelFormat { Rgb, Rgba };

constexpr std::size_t BytesPerPixel(PixelFormat format) {
  return format == PixelFormat::Rgba ? 4 : 3;
}

}  // namespace quorvane
