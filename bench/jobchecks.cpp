#include "jobchecks.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "benchfiles.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"

namespace quorvane::bench {
namespace {

constexpr std::size_t BlockBytes = MapBlockLayout::Size;
constexpr std::size_t EntryBytes = StaticIndexEntryLayout::Size;

const MapGeometry& Full() { return LargestGeometry; }

std::string SizeMismatch(const std::string& path, std::uint64_t expected, std::uint64_t actual) {
  return path + " is " + std::to_string(actual) + " bytes, expected " + std::to_string(expected);
}

std::string BlockText(std::size_t block) { return "block " + std::to_string(block); }

bool SameBytes(const std::byte* a, const std::byte* b, std::size_t n) {
  return std::memcmp(a, b, n) == 0;
}

bool AllBytes(const std::byte* p, std::size_t n, std::byte value) {
  return std::all_of(p, p + n, [value](std::byte b) { return b == value; });
}

}  // namespace

std::string CheckMapCopy(const std::string& dataFolder) {
  const std::string resultPath = Join(Join(dataFolder, WorkFolder), MapName);
  const auto source = ReadFile(Join(Join(dataFolder, SourceFolder), MapName));
  const auto pristine = ReadFile(Join(Join(dataFolder, PristineFolder), MapName));
  const auto result = ReadFile(resultPath);
  if (result.size() != pristine.size())
    return SizeMismatch(resultPath, pristine.size(), result.size());
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::size_t at = block * BlockBytes;
    if (!SameBytes(result.data() + at, pristine.data() + at, MapBlockLayout::HeaderSize)) {
      return resultPath + ": the header of " + BlockText(block) + " changed";
    }
    if (!SameBytes(result.data() + at + MapBlockLayout::CellsOffset,
                   source.data() + at + MapBlockLayout::CellsOffset,
                   BlockBytes - MapBlockLayout::CellsOffset)) {
      return resultPath + ": the cells of " + BlockText(block) + " differ from the source";
    }
  }
  return {};
}

std::uint64_t StaticsCopyOutputBytes(const std::string& dataFolder) {
  const std::string source = Join(dataFolder, SourceFolder);
  const auto sourceIndex = ReadFile(Join(source, IndexName));
  std::uint64_t appended = 0;
  for (std::size_t at = 0; at + EntryBytes <= sourceIndex.size(); at += EntryBytes) {
    if (ReadI32LE(sourceIndex.data() + at) == StaticIndexEntryLayout::NoStatics) continue;
    appended += ReadU32LE(sourceIndex.data() + at + StaticIndexEntryLayout::LengthOffset);
  }
  return static_cast<std::uint64_t>(Full().staticIndexBytes) +
         FileSize(Join(Join(dataFolder, PristineFolder), StaticsName)) + appended;
}

std::string CheckStaticsCopy(const std::string& dataFolder) {
  const std::string source = Join(dataFolder, SourceFolder);
  const std::string pristine = Join(dataFolder, PristineFolder);
  const std::string work = Join(dataFolder, WorkFolder);
  const auto sourceIndex = ReadFile(Join(source, IndexName));
  const auto sourceData = ReadFile(Join(source, StaticsName));
  const auto pristineIndex = ReadFile(Join(pristine, IndexName));
  const auto pristineData = ReadFile(Join(pristine, StaticsName));
  const std::string indexPath = Join(work, IndexName);
  const std::string dataPath = Join(work, StaticsName);
  const auto index = ReadFile(indexPath);
  const auto data = ReadFile(dataPath);

  if (index.size() != static_cast<std::size_t>(Full().staticIndexBytes)) {
    return SizeMismatch(indexPath, static_cast<std::uint64_t>(Full().staticIndexBytes),
                        index.size());
  }
  const std::uint64_t expectedData =
      StaticsCopyOutputBytes(dataFolder) - static_cast<std::uint64_t>(Full().staticIndexBytes);
  if (data.size() != expectedData) return SizeMismatch(dataPath, expectedData, data.size());
  if (!SameBytes(data.data(), pristineData.data(), pristineData.size())) {
    return dataPath + ": bytes of the old statics changed";
  }

  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::byte* from = sourceIndex.data() + block * EntryBytes;
    const std::byte* to = index.data() + block * EntryBytes;
    const std::string where = indexPath + ", " + BlockText(block) + ": ";
    if (!SameBytes(to + StaticIndexEntryLayout::ExtraOffset,
                   pristineIndex.data() + block * EntryBytes + StaticIndexEntryLayout::ExtraOffset,
                   4)) {
      return where + "Extra changed";
    }
    const std::int32_t fromLookup = ReadI32LE(from + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t fromLength = fromLookup == StaticIndexEntryLayout::NoStatics
                                         ? 0
                                         : ReadU32LE(from + StaticIndexEntryLayout::LengthOffset);
    const std::int32_t lookup = ReadI32LE(to + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(to + StaticIndexEntryLayout::LengthOffset);
    if (length != fromLength) {
      return where + "Length " + std::to_string(length) + ", expected " +
             std::to_string(fromLength);
    }
    if (length == 0) {
      if (lookup != StaticIndexEntryLayout::NoStatics)
        return where + "an empty block without Lookup -1";
      continue;
    }
    const auto at = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lookup));
    if (lookup < 0 || at < pristineData.size() || at + length > data.size()) {
      return where + "Lookup " + std::to_string(lookup) + " is not in the appended statics";
    }
    if (!SameBytes(data.data() + at, sourceData.data() + static_cast<std::uint32_t>(fromLookup),
                   length)) {
      return where + "the statics differ from the source block";
    }
  }
  return {};
}

std::string CheckCreated(const std::string& dataFolder, int tile, int z) {
  const std::string folder = Join(dataFolder, CreatedFolder);
  const std::string mapPath = Join(folder, MapName);
  const std::string indexPath = Join(folder, IndexName);
  const std::string dataPath = Join(folder, StaticsName);
  const auto map = ReadFile(mapPath);
  if (map.size() != static_cast<std::size_t>(Full().mapFileBytes)) {
    return SizeMismatch(mapPath, static_cast<std::uint64_t>(Full().mapFileBytes), map.size());
  }
  std::byte block[BlockBytes] = {};
  for (std::size_t cell = 0; cell < MapBlockLayout::CellsPerBlock; ++cell) {
    std::byte* c = block + MapBlockLayout::CellsOffset + cell * MapCellLayout::Size;
    WriteU16LE(c + MapCellLayout::TileIdOffset, static_cast<std::uint16_t>(tile));
    WriteI8(c + MapCellLayout::ZOffset, static_cast<std::int8_t>(z));
  }
  for (std::size_t b = 0; b < static_cast<std::size_t>(Full().blocks); ++b) {
    if (!SameBytes(map.data() + b * BlockBytes, block, BlockBytes)) {
      return mapPath + ": " + BlockText(b) + " is not a zero header and the given cells";
    }
  }
  const auto index = ReadFile(indexPath);
  if (index.size() != static_cast<std::size_t>(Full().staticIndexBytes)) {
    return SizeMismatch(indexPath, static_cast<std::uint64_t>(Full().staticIndexBytes),
                        index.size());
  }
  if (!AllBytes(index.data(), index.size(), std::byte{0xFF})) return indexPath + " is not all 0xFF";
  if (FileSize(dataPath) != 0) return SizeMismatch(dataPath, 0, FileSize(dataPath));
  return {};
}

std::string CheckEnlarged(const std::string& dataFolder) {
  const std::string resultPath = Join(Join(dataFolder, EnlargedFolder), MapName);
  const auto source = ReadFile(Join(Join(dataFolder, SmallFolder), MapName));
  const auto result = ReadFile(resultPath);
  if (result.size() != static_cast<std::size_t>(Full().mapFileBytes)) {
    return SizeMismatch(resultPath, static_cast<std::uint64_t>(Full().mapFileBytes), result.size());
  }
  // Both maps have 512 blocks per column, so a source block keeps its index in the new map.
  const std::size_t sourceBlocks = source.size() / BlockBytes;
  for (std::size_t b = 0; b < static_cast<std::size_t>(Full().blocks); ++b) {
    const std::byte* got = result.data() + b * BlockBytes;
    if (!AllBytes(got, MapBlockLayout::HeaderSize, std::byte{0})) {
      return resultPath + ": the header of " + BlockText(b) + " is not zero";
    }
    const std::size_t cells = BlockBytes - MapBlockLayout::CellsOffset;
    const bool fromSource = b < sourceBlocks;
    if (fromSource ? !SameBytes(got + MapBlockLayout::CellsOffset,
                                source.data() + b * BlockBytes + MapBlockLayout::CellsOffset, cells)
                   : !AllBytes(got + MapBlockLayout::CellsOffset, cells, std::byte{0})) {
      return resultPath + ": the cells of " + BlockText(b) +
             (fromSource ? " differ from the source" : " are not tile 0 at altitude 0");
    }
  }
  return {};
}

std::uint64_t CompactedOutputBytes(const std::string& dataFolder) {
  const auto index = ReadFile(Join(Join(dataFolder, LooseFolder), IndexName));
  std::uint64_t live = 0;
  for (std::size_t at = 0; at + EntryBytes <= index.size(); at += EntryBytes) {
    if (ReadI32LE(index.data() + at) == StaticIndexEntryLayout::NoStatics) continue;
    live += ReadU32LE(index.data() + at + StaticIndexEntryLayout::LengthOffset);
  }
  return index.size() + live;
}

std::string CheckCompacted(const std::string& dataFolder) {
  const std::string loose = Join(dataFolder, LooseFolder);
  const std::string work = Join(dataFolder, CompactedFolder);
  const auto oldIndex = ReadFile(Join(loose, IndexName));
  const auto oldData = ReadFile(Join(loose, StaticsName));
  const std::string indexPath = Join(work, IndexName);
  const std::string dataPath = Join(work, StaticsName);
  const auto index = ReadFile(indexPath);
  const auto data = ReadFile(dataPath);
  if (index.size() != oldIndex.size())
    return SizeMismatch(indexPath, oldIndex.size(), index.size());
  const std::uint64_t live = CompactedOutputBytes(dataFolder) - oldIndex.size();
  if (data.size() != live) return SizeMismatch(dataPath, live, data.size());
  if (live == oldData.size()) return dataPath + ": the pristine file had no dead bytes to reclaim";

  std::uint64_t next = 0;
  for (std::size_t block = 0; block < index.size() / EntryBytes; ++block) {
    const std::byte* was = oldIndex.data() + block * EntryBytes;
    const std::byte* now = index.data() + block * EntryBytes;
    const std::string where = indexPath + ", " + BlockText(block) + ": ";
    if (!SameBytes(now + StaticIndexEntryLayout::LengthOffset,
                   was + StaticIndexEntryLayout::LengthOffset, 8)) {
      return where + "Length or Extra changed";
    }
    const std::int32_t wasLookup = ReadI32LE(was + StaticIndexEntryLayout::LookupOffset);
    const std::int32_t lookup = ReadI32LE(now + StaticIndexEntryLayout::LookupOffset);
    if (wasLookup == StaticIndexEntryLayout::NoStatics) {
      if (lookup != wasLookup) return where + "an empty block got a Lookup";
      continue;
    }
    const std::uint32_t length = ReadU32LE(now + StaticIndexEntryLayout::LengthOffset);
    if (lookup < 0 || static_cast<std::uint64_t>(lookup) != next) {
      return where + "Lookup " + std::to_string(lookup) + ", expected " + std::to_string(next);
    }
    if (!SameBytes(data.data() + next, oldData.data() + static_cast<std::uint32_t>(wasLookup),
                   length)) {
      return where + "the records differ from the block's records before";
    }
    next += length;
  }
  return {};
}

}  // namespace quorvane::bench
