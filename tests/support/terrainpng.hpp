#pragma once

// PNG pictures written and read with libpng, as an image program would, for the terrain tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvane::test {

// The filter every row is stored with; Chosen leaves the choice to libpng, row by row.
enum class RowFilter { Chosen, None, Sub, Up, Average, Paeth };

struct TestPicture {
  int width = 0;
  int height = 0;
  int colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;
  // Channels of each pixel, row by row (a palette index for colour type 3).
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> palette;  // RGB triples, for colour type 3
  std::map<std::string, std::string> texts;
  bool interlaced = false;
  RowFilter filter = RowFilter::Chosen;
  // Bytes of packed image data a chunk holds at most; 0 leaves it to libpng.
  std::size_t dataChunkBytes = 0;
};

// A picture of one grey channel (and alpha) a pixel, from a function of the pixel.
TestPicture Picture(int w, int h, int colourType, int depth,
                    const std::function<std::vector<std::uint16_t>(int x, int y)>& pixel);

void WriteTestPng(const std::string& path, const TestPicture& picture);
// Reads the picture as stored (no conversion), with its tEXt chunks.
TestPicture ReadTestPng(const std::string& path);

// An 8-bit grey picture of w x h pixels whose image data holds `unpacked` bytes (zeros) packed
// by zlib, with the last `damagedTail` bytes of the stream (its checksum's) inverted; every
// chunk's own checksum is right, so only unpacking can find what is wrong.
void WriteGreyPngOfData(const std::string& path, int w, int h, std::size_t unpacked,
                        std::size_t damagedTail = 0);

}  // namespace quorvane::test
