#pragma once

// Maps, statics and radar colours built in code for the radar picture, and a plain cell-by-cell
// drawing of the picture to hold the renderer against.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/radarrenderer.hpp"
#include "support/pngreader.hpp"

namespace quorvane::test {

struct StaticRecord {
  std::uint16_t id;
  std::uint8_t x;  // inside the block; only the low three bits count
  std::uint8_t y;
  std::int8_t z;
  std::uint16_t hue = 0;
};

// A static index of every block of a shape, all entries empty, and the statics they point at.
struct StaticsFiles {
  explicit StaticsFiles(const MapShape& shape);

  // Appends the records at the end of the statics file (after `gap` bytes of filler) and points
  // block (bx, by) at them.
  void Add(int bx, int by, const std::vector<StaticRecord>& records, std::size_t gap = 0);
  void SetEntry(int bx, int by, std::int32_t lookup, std::uint32_t length);

  int blocksPerColumn;
  std::vector<std::byte> index;
  std::vector<std::byte> statics;
};

// Statics for every block, 0 to 24 records each with altitudes chosen to tie often and cell
// coordinates up to 9, filed in a shuffled block order with gaps, some of them large.
StaticsFiles RandomStatics(const MapShape& shape, std::uint32_t seed);

// A radarcol.mul of `entries` random colours.
std::vector<std::byte> RandomRadarColours(std::size_t entries, std::uint32_t seed);

void PutColour(std::vector<std::byte>& radarcol, std::size_t entry, std::uint16_t colour);

struct ReferenceInput {
  const std::vector<std::byte>* map = nullptr;
  MapShape shape;
  const std::vector<std::byte>* index = nullptr;  // statics only when both are given
  const std::vector<std::byte>* statics = nullptr;
  const std::vector<std::byte>* radarcol = nullptr;
  CellRegion region;
  int scale = 1;
  PixelFormat format = PixelFormat::Rgb;
};

// Each pixel worked out on its own from the file bytes, the slow and obvious way.
std::vector<std::uint8_t> ReferencePicture(const ReferenceInput& input);

// The concatenated IDAT data of a PNG, unpacked by zlib itself: a decoder may stop once it has
// every row, without looking at the end of the stream and its checksum; zlib does not. Nothing
// when zlib refuses the stream; otherwise what it unpacked, up to one byte past filteredBytes.
std::optional<std::vector<std::uint8_t>> InflatedPngData(const std::vector<std::byte>& png,
                                                         std::size_t filteredBytes);

}  // namespace quorvane::test
