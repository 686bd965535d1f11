/*
 * Tells a tile data file's layout and item count from its size alone, and finds such a file next
 * to a map. A size must be a land part of 512 groups plus whole item groups in exactly one of the
 * two layouts. ReadTileDataInfo opens the file only to take its size and hands that to
 * TileDataOfSize.
 */
#include "tools/tiledata.hpp"

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filepaths.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

using namespace TileDataLayout;

// A group is a 4-byte header and 32 entries: 4 + 32 * 37 = 1188 bytes for old items, 4 + 32 * 41 =
// 1316 for new ones.
constexpr std::uint64_t GroupBytes(std::uint64_t entrySize) {
  return GroupHeaderSize + EntriesPerGroup * entrySize;
}

// The item groups a file of this size holds in one layout; nothing when it does not fit it.
std::optional<std::uint64_t> ItemGroups(std::uint64_t bytes, std::uint64_t landEntry,
                                        std::uint64_t itemEntry) {
  const std::uint64_t land = LandGroups * GroupBytes(landEntry);
  // Example: 428032 old land bytes (512 groups of 836) plus 2376 make 430408, which is 2 old item
  // groups. The same size is shorter than the new land part of 493568, so only the old layout
  // fits.
  if (bytes < land || (bytes - land) % GroupBytes(itemEntry) != 0) return std::nullopt;
  return (bytes - land) / GroupBytes(itemEntry);
}

}  // namespace

TileDataInfo TileDataOfSize(const std::string& path, std::uint64_t bytes) {
  const auto old = ItemGroups(bytes, OldLandEntrySize, OldItemEntrySize);
  const auto fresh = ItemGroups(bytes, NewLandEntrySize, NewItemEntrySize);
  const std::string size = std::to_string(bytes);
  if (!old && !fresh) {
    throw InputRefused(
        "The tile data " + Quoted(path) + " holds " + size +
        " bytes, which fits neither of its layouts (a land part of 512 groups, then groups of "
        "32 items, with 32-bit or with 64-bit flags): it is no tile data, or it is damaged.");
  }
  if (old && fresh) {
    throw InputRefused(
        "The tile data " + Quoted(path) + " holds " + size +
        " bytes, which fits both of its layouts: " + std::to_string(*old * EntriesPerGroup) +
        " items with 32-bit flags or " + std::to_string(*fresh * EntriesPerGroup) +
        " with 64-bit flags. Its item count cannot be told.");
  }
  TileDataInfo info{path, bytes, fresh.has_value(), 0};
  // Items count by whole groups, so 2 groups give 64 item ids.
  info.items = (fresh ? *fresh : *old) * EntriesPerGroup;
  return info;
}

TileDataInfo ReadTileDataInfo(const std::string& path) {
  const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read tile data");
  return TileDataOfSize(path, file.Size());
}

std::optional<std::string> FindTileDataBesideMap(const std::string& mapPath) {
  constexpr std::string_view Wanted = "tiledata.mul";
  std::string found;
  for (const std::string& name : NamesInFolder(FolderOf(mapPath))) {
    if (AsciiLower(name) != Wanted) continue;
    // Names match in any letter case; the exact lowercase name wins, otherwise the first match in
    // the folder's listing is kept.
    if (name == Wanted || found.empty()) found = name;
  }
  if (found.empty()) return std::nullopt;
  const std::string path = FolderPartOf(mapPath) + found;
  // An entry of that name that is no existing file gives nothing.
  if (!IsExistingFile(path)) return std::nullopt;
  return path;
}

std::string_view LayoutName(const TileDataInfo& info) {
  return info.newLayout ? "64-bit flags" : "32-bit flags";
}

}  // namespace quorvane
