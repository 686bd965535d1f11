#pragma once

#include <cstddef>

namespace quorvane {

// 8-bit channels, red first; RGBA adds an alpha byte after blue. Grey is one 8-bit channel,
// Grey16 one 16-bit channel, most significant byte first as a PNG stores it.
enum class PixelFormat { Rgb, Rgba, Grey, Grey16 };

constexpr std::size_t BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgba:
      return 4;
    case PixelFormat::Grey:
      return 1;
    case PixelFormat::Grey16:
      return 2;
    case PixelFormat::Rgb:
      break;
  }
  return 3;
}

}  // namespace quorvane
