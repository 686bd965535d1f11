#pragma once

// PNG files read back for terrain: every colour type and interlacing a paint program may save,
// decoded over zlib (or libdeflate where the system has it), as the engine writes them (no
// image library on every system).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/largebuffer.hpp"

namespace quorvane {

// The samples of one pixel of a PNG colour type: 3 for RGB (2), 2 for grey with alpha (4), 4 for
// RGBA (6), 1 for grey (0) and a palette index (3).
int ChannelsOfColourType(int colourType);

struct DecodedPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;    // as stored: 1, 2, 4, 8 or 16
  int colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  // Each pixel's channels, row by row (see Row), in the stored depth: two bytes a channel (most
  // significant first) at 16 bits, one at 8; a palette picture holds one index a pixel whatever
  // its depth, and grey below 8 bits one value a pixel. A plain picture of 8 or 16 bits keeps
  // its rows where they were unpacked, between the filter bytes, so that no copy is made.
  LargeBuffer pixels;
  std::size_t rowStart = 0;                // where the first row's first pixel lies in `pixels`
  std::size_t rowStride = 0;               // bytes from one row's first pixel to the next row's
  std::vector<std::uint8_t> palette;       // RGB triples
  std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette picture, per index
  // tRNS of a grey or RGB picture: the one colour that is transparent, as stored.
  bool hasColourKey = false;
  std::uint16_t colourKey[3] = {0, 0, 0};
  std::vector<std::pair<std::string, std::string>> texts;  // tEXt keyword and value

  int Channels() const;
  std::size_t PixelBytes() const;  // bytes a pixel takes in `pixels`
  const std::uint8_t* Row(int y) const {
    return reinterpret_cast<const std::uint8_t*>(pixels.Data()) + rowStart +
           static_cast<std::size_t>(y) * rowStride;
  }
  // Channel c of the pixel at (x, y) as stored (an index for a palette picture).
  std::uint16_t Sample(int x, int y, int c) const;
  // The value of the tEXt chunk with that keyword; nullptr when there is none.
  const std::string* Text(const std::string& keyword) const;
};

// Decodes a whole PNG file. `path` names the file in the refusal (InputRefused) for anything
// that is not a complete, undamaged PNG: a wrong signature, a chunk past the end or with a wrong
// checksum, a missing header or image data, data that does not inflate to the picture's size.
DecodedPng DecodePng(std::span<const std::byte> file, const std::string& path);

}  // namespace quorvane
