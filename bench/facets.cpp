// Writes the synthetic full-size facets that `make bench` times the jobs on:
//   source/    map0.mul (7168x4096), staidx0.mul and statics0.mul
//   pristine/  the destination facet: map0.mul, staidx0.mul and statics0.mul of other bytes
//   felucca/   map0.mul of 6144x4096, the enlargement's source
//   loose/     staidx0.mul and statics0.mul of 7168x4096 with about 40 % dead bytes, as repeated
//              copies leave them: the compaction's pristine files
//   uop/       map0LegacyMUL.uop: the source map0.mul as a container, the conversion's source
//   diffs/     map and statics diff files of map 0, merged into a copy of pristine/
//   tiledata/  tiledata.mul that knows every id the statics use
//   terrain/   altitude.png: a painted heightmap of the whole facet, with its Region
// Fixed seeds: every run writes the same bytes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "benchfiles.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "support/terrainpng.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::bench {
namespace {

// SplitMix64: tiny, fast and the same on every host.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>((Next() >> 32) * n >> 32);
  }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Next() >> 32); }

 private:
  std::uint64_t state_;
};

// Terrain that changes from cell to cell in tile and altitude, so that a copy that moves the
// wrong cell shows; block headers hold arbitrary values, as real files do.
std::vector<std::byte> MakeMap(const MapGeometry& geometry, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::byte> map(static_cast<std::size_t>(geometry.mapFileBytes));
  for (std::int64_t block = 0; block < geometry.blocks; ++block) {
    std::byte* b = map.data() + block * static_cast<std::int64_t>(MapBlockLayout::Size);
    WriteU32LE(b, random.U32());
    for (std::size_t cell = 0; cell < MapBlockLayout::CellsPerBlock; ++cell) {
      std::byte* c = b + MapBlockLayout::CellsOffset + cell * MapCellLayout::Size;
      WriteU16LE(c + MapCellLayout::TileIdOffset, static_cast<std::uint16_t>(random.Below(16383)));
      WriteI8(c + MapCellLayout::ZOffset, static_cast<std::int8_t>(random.Below(256) - 128));
    }
  }
  return map;
}

struct Statics {
  std::vector<std::byte> index;
  std::vector<std::byte> data;
};

// Every block has its entry, as in the files of a shard that has been edited for years: about
// 30 % of the blocks hold no statics and carry the all-ones entry that real index files use, the
// others 1 to 16 records, and between the records of one block and the next there often lie
// bytes that no entry points at, left by earlier edits. A copy cannot take the records of
// neighbouring blocks as one run, nor a reader take the file as it comes.
Statics MakeStatics(const MapGeometry& geometry, std::uint64_t seed) {
  constexpr std::uint32_t EmptyPercent = 30;
  constexpr std::uint32_t MostRecords = 16;
  constexpr std::uint32_t LongestGapRecords = 16;
  Random random(seed);
  Statics statics;
  statics.index.resize(static_cast<std::size_t>(geometry.staticIndexBytes));
  statics.data.reserve(static_cast<std::size_t>(geometry.blocks) * 10 * TStaticRecLayout::Size);
  for (std::int64_t block = 0; block < geometry.blocks; ++block) {
    std::byte* entry =
        statics.index.data() + block * static_cast<std::int64_t>(StaticIndexEntryLayout::Size);
    if (random.Below(100) < EmptyPercent) {
      WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, StaticIndexEntryLayout::NoStatics);
      WriteU32LE(entry + StaticIndexEntryLayout::LengthOffset, 0xFFFFFFFFu);
      WriteU32LE(entry + StaticIndexEntryLayout::ExtraOffset, 0xFFFFFFFFu);
      continue;
    }
    // Dead records of an earlier version of some block, before this block's own.
    if (random.Below(2) == 0) {
      const std::uint32_t gap = (1 + random.Below(LongestGapRecords)) *
                                static_cast<std::uint32_t>(TStaticRecLayout::Size);
      for (std::uint32_t i = 0; i < gap; ++i) {
        statics.data.push_back(static_cast<std::byte>(random.Below(256)));
      }
    }
    const std::uint32_t records = 1 + random.Below(MostRecords);
    WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset,
               static_cast<std::int32_t>(statics.data.size()));
    WriteU32LE(entry + StaticIndexEntryLayout::LengthOffset,
               records * static_cast<std::uint32_t>(TStaticRecLayout::Size));
    WriteU32LE(entry + StaticIndexEntryLayout::ExtraOffset,
               random.Below(4) == 0 ? random.U32() : 0);
    for (std::uint32_t r = 0; r < records; ++r) {
      std::byte record[TStaticRecLayout::Size];
      WriteU16LE(record, static_cast<std::uint16_t>(random.Below(0x4000)));  // tile
      record[2] = static_cast<std::byte>(random.Below(8));                   // x in the block
      record[3] = static_cast<std::byte>(random.Below(8));                   // y in the block
      WriteI8(record + TStaticRecLayout::ZOffset,
              static_cast<std::int8_t>(random.Below(256) - 128));
      WriteU16LE(record + 5,
                 static_cast<std::uint16_t>(random.Below(4) == 0 ? random.Below(3000) : 0));
      statics.data.insert(statics.data.end(), record, record + TStaticRecLayout::Size);
    }
  }
  return statics;
}

// The statics of a facet that copies have gone over again and again: before the records of about
// two blocks in three lie the records that block held before (as many, other bytes), which no
// entry points at any more. Dead bytes: about 2/3 / (1 + 2/3) = 40 % of the file.
Statics MakeLooseStatics(const MapGeometry& geometry, std::uint64_t seed) {
  Statics statics = MakeStatics(geometry, seed);
  Random random(seed ^ 0xDEADull);
  std::vector<std::byte> data;
  data.reserve(statics.data.size() * 5 / 3 + (1 << 20));
  for (std::int64_t block = 0; block < geometry.blocks; ++block) {
    std::byte* entry =
        statics.index.data() + block * static_cast<std::int64_t>(StaticIndexEntryLayout::Size);
    const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
    if (lookup == StaticIndexEntryLayout::NoStatics) continue;
    const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
    if (random.Below(3) != 0) {
      for (std::uint32_t i = 0; i < length; ++i) {
        data.push_back(static_cast<std::byte>(random.Below(256)));
      }
    }
    WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset,
               static_cast<std::int32_t>(data.size()));
    const auto live = statics.data.begin() + lookup;
    data.insert(data.end(), live, live + length);
  }
  statics.data = std::move(data);
  return statics;
}

// The map as shipped containers hold it, written by the tests' own container builder rather
// than by the program under test: tables of 100 rows as in the client's files, so that 112
// entries need a second table in the chain, and each table lists its rows last entry first, so
// that a reader that goes by the order of the rows instead of their hashes reads the wrong bytes.
std::vector<std::byte> MakeContainer(std::span<const std::byte> map, int facet) {
  constexpr int Capacity = 100;
  test::ContainerSpec layout;
  layout.capacity = Capacity;
  layout.entries = test::MapEntriesOf(facet, map);
  const int entries = static_cast<int>(layout.entries.size());
  for (int first = 0; first < entries; first += Capacity) {
    std::vector<int>& rows = layout.tables.emplace_back();
    for (int i = std::min(entries, first + Capacity) - 1; i >= first; --i) rows.push_back(i);
  }
  return test::BuildContainer(layout).bytes;
}

// The diff files of map 0 an older client patched a facet with: 4,000 map blocks and 3,000
// statics blocks at random places, a few of them twice (the later entry wins), about one statics
// entry in ten emptying its block.
void WriteDiffs(const std::string& folder, const MapGeometry& geometry, std::uint64_t seed) {
  constexpr std::uint32_t MapEntries = 4000;
  constexpr std::uint32_t StaticsEntries = 3000;
  Random random(seed);
  const auto blockNumber = [&] {
    return static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(geometry.blocks)));
  };
  const auto i32 = [](std::vector<std::byte>& out, std::int32_t value) {
    std::byte bytes[4];
    WriteI32LE(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
  };
  MakeFolder(folder);
  std::vector<std::byte> mapList, mapBlocks;
  for (std::uint32_t i = 0; i < MapEntries; ++i) {
    i32(mapList, i % 100 == 99 ? ReadI32LE(mapList.data() + (i - 50) * 4) : blockNumber());
    for (std::size_t b = 0; b < MapBlockLayout::Size; ++b) {
      mapBlocks.push_back(static_cast<std::byte>(random.Below(256)));
    }
  }
  std::vector<std::byte> staticsList, staticsIndex, statics;
  for (std::uint32_t i = 0; i < StaticsEntries; ++i) {
    i32(staticsList, i % 100 == 99 ? ReadI32LE(staticsList.data() + (i - 50) * 4) : blockNumber());
    if (random.Below(10) == 0) {
      i32(staticsIndex, StaticIndexEntryLayout::NoStatics);
      i32(staticsIndex, -1);
      i32(staticsIndex, static_cast<std::int32_t>(random.U32()));
      continue;
    }
    const std::uint32_t records = 1 + random.Below(8);
    i32(staticsIndex, static_cast<std::int32_t>(statics.size()));
    i32(staticsIndex, static_cast<std::int32_t>(records * TStaticRecLayout::Size));
    i32(staticsIndex, static_cast<std::int32_t>(random.U32()));
    for (std::uint32_t r = 0; r < records; ++r) {
      std::byte record[TStaticRecLayout::Size];
      WriteU16LE(record, static_cast<std::uint16_t>(random.Below(0x4000)));
      record[TStaticRecLayout::XOffset] = static_cast<std::byte>(random.Below(8));
      record[TStaticRecLayout::YOffset] = static_cast<std::byte>(random.Below(8));
      WriteI8(record + TStaticRecLayout::ZOffset,
              static_cast<std::int8_t>(random.Below(256) - 128));
      WriteU16LE(record + 5, 0);
      statics.insert(statics.end(), record, record + TStaticRecLayout::Size);
    }
  }
  WriteFile(Join(folder, "mapdifl0.mul"), mapList);
  WriteFile(Join(folder, "mapdif0.mul"), mapBlocks);
  WriteFile(Join(folder, "stadifl0.mul"), staticsList);
  WriteFile(Join(folder, "stadifi0.mul"), staticsIndex);
  WriteFile(Join(folder, "stadif0.mul"), statics);
}

// An altitude picture of the whole facet as an image program leaves a painted one: 8-bit grey,
// smooth hills with a little noise, the Region of the whole map in its text, so that the import
// puts it back at (0,0) by itself.
void WriteAltitudePicture(const std::string& folder, const MapGeometry& geometry,
                          std::uint64_t seed) {
  Random random(seed);
  test::TestPicture picture;
  picture.width = static_cast<int>(geometry.blocksAcross * 8);
  picture.height = static_cast<int>(geometry.blocksPerColumn * 8);
  picture.colourType = 0;
  picture.bitDepth = 8;
  picture.samples.resize(static_cast<std::size_t>(picture.width) *
                         static_cast<std::size_t>(picture.height));
  const auto triangle = [](int at, int period) {
    const int phase = at % period;
    return phase < period / 2 ? phase : period - 1 - phase;
  };
  std::size_t i = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int hills = (triangle(x, 512) + triangle(y, 384)) / 3;
      picture.samples[i++] =
          static_cast<std::uint16_t>(40 + hills + static_cast<int>(random.Below(3)));
    }
  }
  picture.texts["Region"] =
      "0,0," + std::to_string(picture.width - 1) + "," + std::to_string(picture.height - 1);
  MakeFolder(folder);
  test::WriteTestPng(Join(folder, AltitudePictureName), picture);
}

std::vector<std::byte> WriteFacet(const std::string& folder, const MapGeometry& geometry,
                                  std::uint64_t seed, bool withStatics) {
  MakeFolder(folder);
  std::vector<std::byte> map = MakeMap(geometry, seed);
  WriteFile(Join(folder, MapName), map);
  if (!withStatics) return map;
  const Statics statics = MakeStatics(geometry, seed + 1);
  WriteFile(Join(folder, IndexName), statics.index);
  WriteFile(Join(folder, StaticsName), statics.data);
  return map;
}

int Run(const std::string& dataFolder) {
  const auto start = std::chrono::steady_clock::now();
  const MapGeometry& full = *FindGeometry("7168x4096");
  const MapGeometry& felucca = *FindGeometry("6144x4096");
  MakeFolder(dataFolder);
  {
    const std::vector<std::byte> map =
        WriteFacet(Join(dataFolder, SourceFolder), full, 0x51ull, true);
    MakeFolder(Join(dataFolder, UopFolder));
    WriteFile(Join(Join(dataFolder, UopFolder), UopMapName), MakeContainer(map, 0));
  }
  {
    const std::vector<std::byte> map =
        WriteFacet(Join(dataFolder, PristineFolder), full, 0xD5ull, true);
    MakeFolder(Join(dataFolder, UopPristineFolder));
    WriteFile(Join(Join(dataFolder, UopPristineFolder), UopMapName), MakeContainer(map, 0));
  }
  WriteFacet(Join(dataFolder, SmallFolder), felucca, 0xFEull, false);
  const Statics loose = MakeLooseStatics(full, 0x10ull);
  MakeFolder(Join(dataFolder, LooseFolder));
  WriteFile(Join(Join(dataFolder, LooseFolder), IndexName), loose.index);
  WriteFile(Join(Join(dataFolder, LooseFolder), StaticsName), loose.data);
  WriteDiffs(Join(dataFolder, DiffFolder), full, 0xD1ull);
  // Tile data of the newer layout (entries with 64-bit flags) that knows every id the statics
  // use, 0 to 0x3FFF: 512 land groups, then 512 item groups, each a 4-byte header and 32 entries.
  // Its contents are never read, only its size.
  MakeFolder(Join(dataFolder, TileDataFolder));
  WriteFile(Join(Join(dataFolder, TileDataFolder), TileDataName),
            std::vector<std::byte>(512 * (4 + 32 * 30) + 512 * (4 + 32 * 41)));
  WriteAltitudePicture(Join(dataFolder, TerrainFolder), full, 0xA1ull);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << "Synthetic facets written to " << dataFolder << " in " << took.count() << " s\n";
  return 0;
}

}  // namespace
}  // namespace quorvane::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvane-bench-facets DATA-FOLDER\n";
    return 2;
  }
  try {
    return quorvane::bench::Run(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
