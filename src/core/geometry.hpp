#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view UnknownSizeText = "???";

// The one place that knows the sizes of the standard facets.
struct MapGeometry {
  std::string_view sizeText;
  int width;
  int height;
  int blocksAcross;
  int blocksPerColumn;
  std::int64_t blocks;
  std::int64_t mapFileBytes;
  std::int64_t staticIndexBytes;
};

namespace detail {
constexpr MapGeometry MakeGeometry(std::string_view sizeText, int width, int height) {
  const int across = width / 8;
  const int perColumn = height / 8;
  const std::int64_t blocks = std::int64_t{across} * perColumn;
  return {sizeText, width, height, across, perColumn, blocks, blocks * 196, blocks * 12};
}
}  // namespace detail

inline constexpr std::array<MapGeometry, 6> KnownGeometries = {
    detail::MakeGeometry("7168x4096", 7168, 4096), detail::MakeGeometry("6144x4096", 6144, 4096),
    detail::MakeGeometry("2304x1600", 2304, 1600), detail::MakeGeometry("2560x2048", 2560, 2048),
    detail::MakeGeometry("1448x1448", 1448, 1448), detail::MakeGeometry("1280x4096", 1280, 4096),
};

// The row of a SizeText, compared as a whole text with case; nullptr for "???" or any other text.
constexpr const MapGeometry* FindGeometry(std::string_view sizeText) {
  for (const auto& g : KnownGeometries) {
    if (g.sizeText == sizeText) return &g;
  }
  return nullptr;
}

// The size every enlarged map gets, and the size of the fixed static index grid.
inline constexpr const MapGeometry& LargestGeometry = KnownGeometries[0];

static_assert(KnownGeometries[0].mapFileBytes == 89'915'392);
static_assert(KnownGeometries[0].staticIndexBytes == 5'505'024);
static_assert(KnownGeometries[4].mapFileBytes == 6'421'156);
// Ter Mur has as many blocks as Malas, laid out in 160 columns of 512.
static_assert(FindGeometry("1280x4096")->blocksAcross == 160);
static_assert(FindGeometry("1280x4096")->blocksPerColumn == 512);
static_assert(FindGeometry("1280x4096")->mapFileBytes == 16'056'320);
static_assert(FindGeometry("1280x4096")->staticIndexBytes == 983'040);

}  // namespace quorvane
