#pragma once

// What verify needs of the client's tile data: how many item ids it knows. The file has no
// header; its size alone tells its layout and its item count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/layout.hpp"

namespace quorvane {

// The tile data's two layouts: the older one with 32-bit flags, the newer one with 64-bit flags.
// Both hold a land part of 512 groups of 32 entries, then any number of groups of 32 items,
// each group after a 4-byte header.
namespace TileDataLayout {
inline constexpr std::uint64_t GroupHeaderSize = 4;
inline constexpr std::uint64_t EntriesPerGroup = 32;
inline constexpr std::uint64_t LandGroups = 512;
inline constexpr std::uint64_t OldLandEntrySize = 26;
inline constexpr std::uint64_t OldItemEntrySize = 37;
inline constexpr std::uint64_t NewLandEntrySize = 30;
inline constexpr std::uint64_t NewItemEntrySize = 41;
}  // namespace TileDataLayout

// The land part holds one entry for every land tile id there is.
static_assert(TileDataLayout::LandGroups * TileDataLayout::EntriesPerGroup == LandTileIdLimit);

struct TileDataInfo {
  std::string path;
  std::uint64_t bytes = 0;
  bool newLayout = false;  // 64-bit flags
  std::uint64_t items = 0;
};

// The layout and item count of a tile data file of this size. Refuses (InputRefused, naming the
// file) a size that fits neither layout, or fits both, so that no id is judged by a guess.
TileDataInfo TileDataOfSize(const std::string& path, std::uint64_t bytes);

// Opens the file to learn its size (FileOpenError "Read tile data"), then as TileDataOfSize.
TileDataInfo ReadTileDataInfo(const std::string& path);

// tiledata.mul in the map's folder, in whatever letter case it is stored; nothing where there is
// none.
std::optional<std::string> FindTileDataBesideMap(const std::string& mapPath);

// "32-bit flags" or "64-bit flags".
std::string_view LayoutName(const TileDataInfo& info);

}  // namespace quorvane
