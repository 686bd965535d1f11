#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::test {

struct DecodedPng {
  int width = 0;
  int height = 0;
  bool alpha = false;
  std::vector<std::uint8_t> pixels;  // in the file's own format (RGB or RGBA)
};

// Decodes a PNG; throws std::runtime_error naming the file for one that is not a whole PNG.
// Reads with libpng, a decoder that shares nothing with the program's writer, where the build
// has it; with a small reader over zlib elsewhere.
DecodedPng ReadPng(const std::string& path);

}  // namespace quorvane::test
