/*
 * Checks, after a timed job, that the files it left in the data folder hold exactly what that job
 * should make, by rebuilding the expected bytes from the generator's source, pristine, loose, diff
 * and terrain files. Each Check function returns an empty string when all is right and otherwise
 * one sentence naming the file, the block or pixel and what differs, stopping at the first
 * difference. The OutputBytes functions give how many bytes a job's output should take. The
 * statics checks share one rule: the old statics stay untouched at the front and each rewritten
 * block's records lie after them.
 */
#include "jobchecks.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "benchfiles.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "core/uop.hpp"
#include "support/pngreader.hpp"
#include "support/terrainpng.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::bench {
namespace {

// Offsets below are a block number times BlockBytes or an entry number times EntryBytes: block 3
// starts at 3 × BlockBytes in a map file and its index entry at 3 × EntryBytes.
constexpr std::size_t BlockBytes = MapBlockLayout::Size;
constexpr std::size_t EntryBytes = StaticIndexEntryLayout::Size;

// Every check sizes its loops and expected files by this one geometry, so the data folder must
// hold facets made at that size.
const MapGeometry& Full() { return LargestGeometry; }

// A static index and its statics as the generator made them or a job left them.
struct StaticsFiles {
  // Paths travel with the bytes so that each message can name the file it found wrong.
  std::string indexPath;
  std::string dataPath;
  std::vector<std::byte> index;
  std::vector<std::byte> data;
};

// A missing or unreadable file throws from ReadFile instead of giving a message, so a job that
// left no files ends the check with an exception.
StaticsFiles ReadStatics(const std::string& folder) {
  StaticsFiles files{Join(folder, IndexName), Join(folder, StaticsName), {}, {}};
  files.index = ReadFile(files.indexPath);
  files.data = ReadFile(files.dataPath);
  return files;
}

// The bytes of the records an index's entries point at.
std::uint64_t ReferencedBytes(const std::vector<std::byte>& index) {
  // Adds the Length of each entry whose Lookup is not NoStatics; empty entries count nothing
  // whatever Length they carry, and a trailing partial entry is ignored. Entries of Length 21, of
  // NoStatics with Length 0xFFFFFFFF, and of Length 7 give 28.
  std::uint64_t bytes = 0;
  for (std::size_t at = 0; at + EntryBytes <= index.size(); at += EntryBytes) {
    if (ReadI32LE(index.data() + at) == StaticIndexEntryLayout::NoStatics) continue;
    bytes += ReadU32LE(index.data() + at + StaticIndexEntryLayout::LengthOffset);
  }
  return bytes;
}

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

// A map copy must leave each block's header as the destination had it and take each block's cells
// from the source: block b of the result matches pristine in its first HeaderSize bytes and source
// from CellsOffset to the block's end.
std::string CheckMapCopy(const std::string& dataFolder) {
  const std::string resultPath = Join(Join(dataFolder, WorkFolder), MapName);
  const auto source = ReadFile(Join(Join(dataFolder, SourceFolder), MapName));
  const auto pristine = ReadFile(Join(Join(dataFolder, PristineFolder), MapName));
  const auto result = ReadFile(resultPath);
  // The size is checked first because the loop below reads Full().blocks blocks out of the result.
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

// The statics copy rewrites the whole index and appends each non-empty source block's records
// after the pristine statics: pristine statics of 1,000 bytes and source entries referencing 300
// give staticIndexBytes + 1,300.
std::uint64_t StaticsCopyOutputBytes(const std::string& dataFolder) {
  const std::uint64_t appended =
      ReferencedBytes(ReadFile(Join(Join(dataFolder, SourceFolder), IndexName)));
  return static_cast<std::uint64_t>(Full().staticIndexBytes) +
         FileSize(Join(Join(dataFolder, PristineFolder), StaticsName)) + appended;
}

std::string CheckStaticsCopy(const std::string& dataFolder) {
  const StaticsFiles source = ReadStatics(Join(dataFolder, SourceFolder));
  const StaticsFiles pristine = ReadStatics(Join(dataFolder, PristineFolder));
  // Binding by const reference keeps the returned StaticsFiles alive to the end of the function;
  // the four names are its paths and bytes.
  const auto& [indexPath, dataPath, index, data] = ReadStatics(Join(dataFolder, WorkFolder));
  const auto& sourceIndex = source.index;
  const auto& sourceData = source.data;
  const auto& pristineIndex = pristine.index;
  const auto& pristineData = pristine.data;

  if (index.size() != static_cast<std::size_t>(Full().staticIndexBytes)) {
    return SizeMismatch(indexPath, static_cast<std::uint64_t>(Full().staticIndexBytes),
                        index.size());
  }
  // Deriving the data size from StaticsCopyOutputBytes keeps the two in step, at the cost of
  // reading the source index a second time.
  const std::uint64_t expectedData =
      StaticsCopyOutputBytes(dataFolder) - static_cast<std::uint64_t>(Full().staticIndexBytes);
  if (data.size() != expectedData) return SizeMismatch(dataPath, expectedData, data.size());
  // data.size() was just matched to a total that includes pristineData.size(), so this prefix
  // comparison stays inside data.
  if (!SameBytes(data.data(), pristineData.data(), pristineData.size())) {
    return dataPath + ": bytes of the old statics changed";
  }

  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::byte* from = sourceIndex.data() + block * EntryBytes;
    const std::byte* to = index.data() + block * EntryBytes;
    const std::string where = indexPath + ", " + BlockText(block) + ": ";
    // Extra stays the destination's own value, even for a block whose records were replaced.
    if (!SameBytes(to + StaticIndexEntryLayout::ExtraOffset,
                   pristineIndex.data() + block * EntryBytes + StaticIndexEntryLayout::ExtraOffset,
                   4)) {
      return where + "Extra changed";
    }
    const std::int32_t fromLookup = ReadI32LE(from + StaticIndexEntryLayout::LookupOffset);
    // A source block with NoStatics counts as Length 0, though the generator gives such entries
    // Length 0xFFFFFFFF, so the copy must write Length 0 and NoStatics rather than copy the entry.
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
    // Going through uint32 to uint64 lets at + length pass 32 bits without wrapping; negative
    // Lookups are turned away on their own by the test that follows.
    const auto at = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lookup));
    // The records must sit in the appended part, past the last pristine byte: an entry pointing at
    // bytes of the old statics fails here even when those bytes match.
    if (lookup < 0 || at < pristineData.size() || at + length > data.size()) {
      return where + "Lookup " + std::to_string(lookup) + " is not in the appended statics";
    }
    // fromLookup cannot be NoStatics here, since that case gave Length 0 and was handled above.
    if (!SameBytes(data.data() + at, sourceData.data() + static_cast<std::uint32_t>(fromLookup),
                   length)) {
      return where + "the statics differ from the source block";
    }
  }
  return {};
}

namespace {

// A block's records as the cell-by-cell copy of the whole facet but its outer ring leaves them:
// the destination's on the ring, then the source's off it.
bool OnRing(std::size_t block, std::byte x, std::byte y) {
  // Blocks run down each column first, so block b is column b / blocksPerColumn, row b %
  // blocksPerColumn; with 512 blocks per column, block 513 is column 1, row 1, and a record at x
  // 2, y 0 lies on cell (10, 8).
  const auto bx = static_cast<int>(block / static_cast<std::size_t>(Full().blocksPerColumn));
  const auto by = static_cast<int>(block % static_cast<std::size_t>(Full().blocksPerColumn));
  const int cx = bx * 8 + static_cast<int>(x);
  const int cy = by * 8 + static_cast<int>(y);
  // The ring is the one-cell border of the whole map: column 0, row 0, column width - 1 and row
  // height - 1.
  return cx == 0 || cy == 0 || cx == Full().width - 1 || cy == Full().height - 1;
}

// NoStatics or Length 0 give no records, so such a block adds nothing to the expected bytes.
std::vector<std::byte> RecordsOf(const StaticsFiles& files, std::size_t block) {
  const std::byte* entry = files.index.data() + block * EntryBytes;
  const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
  const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
  if (lookup == StaticIndexEntryLayout::NoStatics || length == 0) return {};
  const std::byte* at = files.data.data() + static_cast<std::uint32_t>(lookup);
  return {at, at + length};
}

// For block 0, a destination record at x 0 and a source record at x 3, y 4 expect the destination
// record first, then the source one; the source's ring records and the destination's records off
// the ring are dropped.
std::vector<std::byte> ExpectedByCell(const StaticsFiles& source, const StaticsFiles& pristine,
                                      std::size_t block) {
  std::vector<std::byte> expected;
  const auto take = [&](const std::vector<std::byte>& records, bool ring) {
    for (std::size_t r = 0; r + TStaticRecLayout::Size <= records.size();
         r += TStaticRecLayout::Size) {
      const std::byte* record = records.data() + r;
      if (OnRing(block, record[TStaticRecLayout::XOffset], record[TStaticRecLayout::YOffset]) ==
          ring) {
        expected.insert(expected.end(), record, record + TStaticRecLayout::Size);
      }
    }
  };
  take(RecordsOf(pristine, block), true);
  take(RecordsOf(source, block), false);
  return expected;
}

}  // namespace

// The index, the untouched pristine statics, and each block's expected records appended; blocks
// whose expected records are empty add nothing. Each call rebuilds every block from both facets.
std::uint64_t StaticsCopyByCellOutputBytes(const std::string& dataFolder) {
  const StaticsFiles source = ReadStatics(Join(dataFolder, SourceFolder));
  const StaticsFiles pristine = ReadStatics(Join(dataFolder, PristineFolder));
  std::uint64_t bytes = static_cast<std::uint64_t>(Full().staticIndexBytes) + pristine.data.size();
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    bytes += ExpectedByCell(source, pristine, block).size();
  }
  return bytes;
}

std::string CheckStaticsCopyByCell(const std::string& dataFolder) {
  const StaticsFiles source = ReadStatics(Join(dataFolder, SourceFolder));
  const StaticsFiles pristine = ReadStatics(Join(dataFolder, PristineFolder));
  const StaticsFiles result = ReadStatics(Join(dataFolder, WorkFolder));
  if (result.index.size() != static_cast<std::size_t>(Full().staticIndexBytes)) {
    return SizeMismatch(result.indexPath, static_cast<std::uint64_t>(Full().staticIndexBytes),
                        result.index.size());
  }
  const std::uint64_t expectedData = StaticsCopyByCellOutputBytes(dataFolder) -
                                     static_cast<std::uint64_t>(Full().staticIndexBytes);
  if (result.data.size() != expectedData) {
    return SizeMismatch(result.dataPath, expectedData, result.data.size());
  }
  if (!SameBytes(result.data.data(), pristine.data.data(), pristine.data.size())) {
    return result.dataPath + ": bytes of the old statics changed";
  }
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::byte* to = result.index.data() + block * EntryBytes;
    const std::string where = result.indexPath + ", " + BlockText(block) + ": ";
    if (!SameBytes(to + StaticIndexEntryLayout::ExtraOffset,
                   pristine.index.data() + block * EntryBytes + StaticIndexEntryLayout::ExtraOffset,
                   4)) {
      return where + "Extra changed";
    }
    // Unlike the plain copy, the expected bytes mix both facets, so a block whose destination held
    // only records off the ring and whose source held none ends with Length 0 and must carry
    // NoStatics.
    const std::vector<std::byte> expected = ExpectedByCell(source, pristine, block);
    const std::int32_t lookup = ReadI32LE(to + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(to + StaticIndexEntryLayout::LengthOffset);
    if (length != expected.size()) {
      return where + "Length " + std::to_string(length) + ", expected " +
             std::to_string(expected.size());
    }
    if (length == 0) {
      if (lookup != StaticIndexEntryLayout::NoStatics) {
        return where + "an empty block without Lookup -1";
      }
      continue;
    }
    const auto at = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lookup));
    // Even a block whose expected records equal its old ones must point into the appended part,
    // not at its old bytes.
    if (lookup < 0 || at < pristine.data.size() || at + length > result.data.size()) {
      return where + "Lookup " + std::to_string(lookup) + " is not in the appended statics";
    }
    if (!SameBytes(result.data.data() + at, expected.data(), length)) {
      return where + "the records differ from the cell-by-cell reference";
    }
  }
  return {};
}

// The expected map is the pristine map with each listed diff block written over the block its list
// entry names.
std::string CheckMergedDiffs(const std::string& dataFolder) {
  const std::string diffs = Join(dataFolder, DiffFolder);
  const auto mapList = ReadFile(Join(diffs, "mapdifl0.mul"));
  const auto mapBlocks = ReadFile(Join(diffs, "mapdif0.mul"));
  const auto staticsList = ReadFile(Join(diffs, "stadifl0.mul"));
  const auto staticsIndex = ReadFile(Join(diffs, "stadifi0.mul"));
  const auto staticsData = ReadFile(Join(diffs, "stadif0.mul"));
  const std::string merged = Join(dataFolder, MergedFolder);
  const std::string mapPath = Join(merged, MapName);

  std::vector<std::byte> expectedMap = ReadFile(Join(Join(dataFolder, PristineFolder), MapName));
  // Entry i of mapdifl0.mul names the block that the i-th BlockBytes of mapdif0.mul replace.
  // Applying them in list order makes the later entry win: the generator makes entry 99 repeat the
  // block of entry 49, so that block must end as diff block 99.
  for (std::size_t i = 0; i * 4 < mapList.size(); ++i) {
    const std::int32_t block = ReadI32LE(mapList.data() + i * 4);
    // Block numbers below 0 or at or past Full().blocks are skipped and change nothing.
    if (block < 0 || block >= Full().blocks) continue;
    std::memcpy(expectedMap.data() + static_cast<std::size_t>(block) * BlockBytes,
                mapBlocks.data() + i * BlockBytes, BlockBytes);
  }
  const auto map = ReadFile(mapPath);
  if (map.size() != expectedMap.size())
    return SizeMismatch(mapPath, expectedMap.size(), map.size());
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    if (!SameBytes(map.data() + block * BlockBytes, expectedMap.data() + block * BlockBytes,
                   BlockBytes)) {
      return mapPath + ": " + BlockText(block) + " is not the last of its diff blocks";
    }
  }

  std::map<std::int32_t, std::size_t> last;  // block -> its last diff entry
  for (std::size_t i = 0; i * 4 < staticsList.size(); ++i) {
    // Later entries overwrite earlier ones, so each block keeps the index of its last entry;
    // out-of-range numbers land here too, but no block below looks them up.
    last[ReadI32LE(staticsList.data() + i * 4)] = i;
  }
  const StaticsFiles pristine = ReadStatics(Join(dataFolder, PristineFolder));
  const StaticsFiles result = ReadStatics(merged);
  if (result.index.size() != pristine.index.size()) {
    return SizeMismatch(result.indexPath, pristine.index.size(), result.index.size());
  }
  // The merged statics need only keep the pristine bytes as their prefix; their exact size is not
  // checked.
  if (result.data.size() < pristine.data.size() ||
      !SameBytes(result.data.data(), pristine.data.data(), pristine.data.size())) {
    return result.dataPath + ": bytes of the old statics changed";
  }
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::byte* to = result.index.data() + block * EntryBytes;
    const std::string where = result.indexPath + ", " + BlockText(block) + ": ";
    const auto patched = last.find(static_cast<std::int32_t>(block));
    if (patched == last.end()) {
      // A block no diff entry names must keep its whole index entry: Lookup, Length and Extra.
      if (!SameBytes(to, pristine.index.data() + block * EntryBytes, EntryBytes)) {
        return where + "changed, but no diff entry names it";
      }
      continue;
    }
    const std::byte* diff = staticsIndex.data() + patched->second * EntryBytes;
    const std::int32_t diffLookup = ReadI32LE(diff + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t diffLength = ReadU32LE(diff + StaticIndexEntryLayout::LengthOffset);
    // The generator's emptying entries carry Length -1, which the NoStatics test already catches.
    const bool empties = diffLookup == StaticIndexEntryLayout::NoStatics || diffLength == 0;
    const std::int32_t lookup = ReadI32LE(to + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(to + StaticIndexEntryLayout::LengthOffset);
    // Extra comes from the diff entry even when the diff empties the block.
    if (!SameBytes(to + StaticIndexEntryLayout::ExtraOffset,
                   diff + StaticIndexEntryLayout::ExtraOffset, 4)) {
      return where + "Extra is not the diff entry's";
    }
    if (empties) {
      // An emptied block must read NoStatics and Length 0 together rather than keep the diff's
      // Length.
      if (lookup != StaticIndexEntryLayout::NoStatics || length != 0) {
        return where + "the diff empties it, but it has Lookup " + std::to_string(lookup) +
               ", Length " + std::to_string(length);
      }
      continue;
    }
    const auto at = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lookup));
    // Non-empty diff records must have been appended past the pristine statics, with the diff's
    // Length, and match the diff data at the diff's Lookup.
    if (length != diffLength || lookup < 0 || at < pristine.data.size() ||
        at + length > result.data.size()) {
      return where + "Lookup " + std::to_string(lookup) + ", Length " + std::to_string(length) +
             " do not point at the diff's records appended to the statics";
    }
    if (!SameBytes(result.data.data() + at,
                   staticsData.data() + static_cast<std::uint32_t>(diffLookup), length)) {
      return where + "the records differ from the diff's";
    }
  }
  return {};
}

namespace {

// Blocks run down columns of 8 × 8 cells and cells run across rows inside a block, so (10, 3) is
// block 1 × blocksPerColumn + 0, cell 3 × 8 + 2 = 26.
const std::byte* CellAt(const std::vector<std::byte>& map, std::size_t x, std::size_t y) {
  const std::size_t block = x / 8 * static_cast<std::size_t>(Full().blocksPerColumn) + y / 8;
  return map.data() + block * BlockBytes + MapBlockLayout::CellsOffset +
         ((y % 8) * 8 + x % 8) * MapCellLayout::Size;
}

// The Region as x1,y1,x2,y2 of the first and last cells: a map 4 blocks across and 2 down gives
// "0,0,31,15".
std::string WholeMapRegion() {
  return "0,0," + std::to_string(Full().blocksAcross * 8 - 1) + "," +
         std::to_string(Full().blocksPerColumn * 8 - 1);
}

// Empty when the picture is a grey one of the whole map at the depth with the map's Region.
std::string WholeMapPicture(const std::string& path, const test::TestPicture& picture,
                            int bitDepth) {
  const auto across = static_cast<int>(Full().blocksAcross * 8);
  const auto down = static_cast<int>(Full().blocksPerColumn * 8);
  // Colour type 0 is PNG grey without alpha; only the depth differs between pictures, 8 bits for
  // altitudes and 16 for tile ids.
  if (picture.width != across || picture.height != down || picture.colourType != 0 ||
      picture.bitDepth != bitDepth) {
    return path + ": " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           " pixels of colour type " + std::to_string(picture.colourType) + " at " +
           std::to_string(picture.bitDepth) + " bits";
  }
  const auto region = picture.texts.find("Region");
  if (region == picture.texts.end() || region->second != WholeMapRegion()) {
    return path + ": no Region " + WholeMapRegion() + " in its text";
  }
  return {};
}

}  // namespace

// The export must write two grey pictures of the source map with the whole-map Region:
// altitude.png at 8 bits holding z + 128, and tiles.png at 16 bits holding each cell's tile id.
std::string CheckExportedTerrain(const std::string& dataFolder) {
  const auto map = ReadFile(Join(Join(dataFolder, SourceFolder), MapName));
  const std::string folder = Join(dataFolder, ExportedFolder);
  for (const bool tiles : {false, true}) {
    const std::string path = Join(folder, tiles ? TilesPictureName : AltitudePictureName);
    test::TestPicture picture;
    // A picture that cannot be read becomes the check's message instead of an exception.
    try {
      picture = test::ReadTestPng(path);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    if (std::string wrong = WholeMapPicture(path, picture, tiles ? 16 : 8); !wrong.empty()) {
      return wrong;
    }
    std::size_t i = 0;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x, ++i) {
        const std::byte* cell = CellAt(map, x, y);
        // Altitudes shift from -128..127 to 0..255, so z -5 must be sample 123.
        const int expected = tiles ? ReadU16LE(cell + MapCellLayout::TileIdOffset)
                                   : ReadI8(cell + MapCellLayout::ZOffset) + 128;
        if (picture.samples[i] != expected) {
          return path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(picture.samples[i]) + ", expected " + std::to_string(expected);
        }
      }
    }
  }
  return {};
}

// The import may change only altitudes: headers and tile ids stay as in pristine, and each cell's
// z becomes its sample minus 128, so sample 40 gives z -88.
std::string CheckImportedAltitudes(const std::string& dataFolder) {
  const std::string resultPath = Join(Join(dataFolder, WorkFolder), MapName);
  const std::string picturePath = Join(Join(dataFolder, TerrainFolder), AltitudePictureName);
  const auto pristine = ReadFile(Join(Join(dataFolder, PristineFolder), MapName));
  const auto result = ReadFile(resultPath);
  // Read without a try, so an unreadable picture throws out of the check rather than returning a
  // message.
  const test::TestPicture picture = test::ReadTestPng(picturePath);
  if (std::string wrong = WholeMapPicture(picturePath, picture, 8); !wrong.empty()) return wrong;
  if (result.size() != pristine.size())
    return SizeMismatch(resultPath, pristine.size(), result.size());
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    if (!SameBytes(result.data() + block * BlockBytes, pristine.data() + block * BlockBytes,
                   MapBlockLayout::HeaderSize)) {
      return resultPath + ": the header of " + BlockText(block) + " changed";
    }
  }
  std::size_t i = 0;
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x, ++i) {
      const std::byte* cell = CellAt(result, x, y);
      const std::byte* was = CellAt(pristine, x, y);
      const std::string place = " of (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      if (ReadU16LE(cell + MapCellLayout::TileIdOffset) !=
          ReadU16LE(was + MapCellLayout::TileIdOffset)) {
        return resultPath + ": the tile" + place + " changed";
      }
      const int z = ReadI8(cell + MapCellLayout::ZOffset);
      if (z != picture.samples[i] - 128) {
        return resultPath + ": the altitude" + place + " is " + std::to_string(z) + ", expected " +
               std::to_string(picture.samples[i] - 128);
      }
    }
  }
  return {};
}

// A created facet must have every block as a zero header followed by cells of the given tile and
// z, an index of all 0xFF bytes, so every entry's fields are all ones, and an empty statics file.
std::string CheckCreated(const std::string& dataFolder, int tile, int z) {
  const std::string folder = Join(dataFolder, CreatedFolder);
  const std::string mapPath = Join(folder, MapName);
  const std::string indexPath = Join(folder, IndexName);
  const std::string dataPath = Join(folder, StaticsName);
  const auto map = ReadFile(mapPath);
  if (map.size() != static_cast<std::size_t>(Full().mapFileBytes)) {
    return SizeMismatch(mapPath, static_cast<std::uint64_t>(Full().mapFileBytes), map.size());
  }
  // Zero-initialised, so the header and any byte the cell loop does not write stay 0 in this one
  // reference block.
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

// The enlargement must zero every header, keep the source's cells in the blocks that existed and
// fill the added blocks with zero bytes, which is tile 0 at altitude 0.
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
    // Blocks run down columns, so the source's blocks are exactly the first columns of the new map
    // and the rest are the added ones.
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
  return index.size() + ReferencedBytes(index);
}

std::string CheckCompacted(const std::string& dataFolder) {
  const StaticsFiles loose = ReadStatics(Join(dataFolder, LooseFolder));
  const auto& [indexPath, dataPath, index, data] = ReadStatics(Join(dataFolder, CompactedFolder));
  const auto& oldIndex = loose.index;
  const auto& oldData = loose.data;
  if (index.size() != oldIndex.size())
    return SizeMismatch(indexPath, oldIndex.size(), index.size());
  const std::uint64_t live = CompactedOutputBytes(dataFolder) - oldIndex.size();
  if (data.size() != live) return SizeMismatch(dataPath, live, data.size());
  // A loose fixture without dead bytes would let a job that copied the file unchanged pass, so it
  // is refused.
  if (live == oldData.size()) return dataPath + ": the pristine file had no dead bytes to reclaim";

  // Records must be packed end to end in index order: Lengths 14, NoStatics and 7 need Lookups 0,
  // NoStatics and 14, and 21 bytes of data.
  std::uint64_t next = 0;
  for (std::size_t block = 0; block < index.size() / EntryBytes; ++block) {
    const std::byte* was = oldIndex.data() + block * EntryBytes;
    const std::byte* now = index.data() + block * EntryBytes;
    const std::string where = indexPath + ", " + BlockText(block) + ": ";
    // The eight bytes from LengthOffset are compared in one call, which the message takes as
    // Length and Extra together.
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

namespace {

// A container a strict reader takes, holding exactly `map`, its entries plain and their Adler-32
// right; empty when it does, else what is wrong.
std::string CheckContainerHolds(const std::string& path, const std::vector<std::byte>& map) {
  const std::string in = path + ": ";
  test::ReadContainer read;
  try {
    read = test::ReadContainerStrictly(ReadFile(path));
  } catch (const std::runtime_error& e) {
    return in + e.what();
  }
  // One entry for each EntryBytes of map, the last one partial: a map two and a half entries long
  // needs 3.
  const std::size_t entries =
      (map.size() + UopMapLayout::EntryBytes - 1) / UopMapLayout::EntryBytes;
  if (read.entries.size() != entries) {
    return in + std::to_string(read.entries.size()) + " entries, expected " +
           std::to_string(entries);
  }
  for (const auto& [hash, entry] : read.entries) {
    if (entry.compression != UopEntryLayout::Uncompressed) {
      return in + "an entry is not stored as plain bytes";
    }
    if (!entry.adlerMatches) return in + "an entry has a wrong Adler-32";
  }
  const std::vector<std::byte> held = test::MulOf(read, 0);
  if (held.size() != map.size())
    return in + "holds a map of " + std::to_string(held.size()) + " bytes, expected " +
           std::to_string(map.size());
  // The size test above keeps the three-iterator std::mismatch inside map.
  const auto [at, expected] = std::mismatch(held.begin(), held.end(), map.begin());
  if (at != held.end()) {
    return in + "the map it holds differs from the expected one at offset " +
           std::to_string(at - held.begin());
  }
  return {};
}

}  // namespace

std::string CheckConvertedToUop(const std::string& dataFolder) {
  return CheckContainerHolds(Join(Join(dataFolder, ConvertedFolder), UopMapName),
                             ReadFile(Join(Join(dataFolder, SourceFolder), MapName)));
}

// Copying a map into the container must give what the plain map copy gives: pristine headers with
// source cells.
std::string CheckMapCopyIntoContainer(const std::string& dataFolder) {
  const auto source = ReadFile(Join(Join(dataFolder, SourceFolder), MapName));
  auto expected = ReadFile(Join(Join(dataFolder, PristineFolder), MapName));
  if (expected.size() != source.size()) {
    return "the source and destination facets differ in size";
  }
  for (std::size_t block = 0; block < static_cast<std::size_t>(Full().blocks); ++block) {
    const std::size_t cells = block * BlockBytes + MapBlockLayout::CellsOffset;
    std::memcpy(expected.data() + cells, source.data() + cells,
                BlockBytes - MapBlockLayout::CellsOffset);
  }
  return CheckContainerHolds(Join(Join(dataFolder, UopWorkFolder), UopMapName), expected);
}

std::string CheckConvertedToMul(const std::string& dataFolder) {
  const std::string path = Join(Join(dataFolder, ConvertedFolder), MapName);
  const auto map = ReadFile(Join(Join(dataFolder, SourceFolder), MapName));
  const auto result = ReadFile(path);
  if (result.size() != map.size()) return SizeMismatch(path, map.size(), result.size());
  for (std::size_t block = 0; block < map.size() / BlockBytes; ++block) {
    if (!SameBytes(result.data() + block * BlockBytes, map.data() + block * BlockBytes,
                   BlockBytes)) {
      return path + ": " + BlockText(block) + " differs from the source map";
    }
  }
  return {};
}

// One pixel stands for every scale-th cell across and down, grey by the highest static on that
// cell, or by the terrain's z when it has none.
std::string CheckRendered(const std::string& dataFolder, int scale) {
  const std::string source = Join(dataFolder, SourceFolder);
  const std::string path = Join(Join(dataFolder, RenderedFolder), PictureName);
  const auto map = ReadFile(Join(source, MapName));
  const auto index = ReadFile(Join(source, IndexName));
  const auto statics = ReadFile(Join(source, StaticsName));
  test::DecodedPng png;
  try {
    png = test::ReadPng(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  const auto width = static_cast<std::uint32_t>(png.width);
  const auto height = static_cast<std::uint32_t>(png.height);
  const std::size_t pixelBytes = png.alpha ? 4 : 3;
  const auto k = static_cast<std::uint32_t>(scale);
  const auto cellsAcross = static_cast<std::uint32_t>(Full().blocksAcross * 8);
  const auto cellsDown = static_cast<std::uint32_t>(Full().blocksPerColumn * 8);
  // The size rounds up: 10 cells at scale 4 give (10 - 1) / 4 + 1 = 3 pixels, for cells 0, 4 and
  // 8.
  if (width != (cellsAcross - 1) / k + 1 || height != (cellsDown - 1) / k + 1) {
    return path + ": " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels at scale " + std::to_string(scale);
  }
  for (std::uint32_t py = 0; py < height; ++py) {
    for (std::uint32_t px = 0; px < width; ++px) {
      const std::uint32_t x = px * k, y = py * k;
      const std::size_t block =
          static_cast<std::size_t>(x / 8) * static_cast<std::size_t>(Full().blocksPerColumn) +
          y / 8;
      const std::byte* cell = map.data() + block * BlockBytes + MapBlockLayout::CellsOffset +
                              ((y % 8) * 8 + x % 8) * MapCellLayout::Size;
      int z = ReadI8(cell + MapCellLayout::ZOffset);
      const std::byte* entry = index.data() + block * EntryBytes;
      const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
      if (lookup != StaticIndexEntryLayout::NoStatics) {
        const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
        bool found = false;
        for (std::uint32_t at = 0; at + TStaticRecLayout::Size <= length;
             at += TStaticRecLayout::Size) {
          const std::byte* record = statics.data() + static_cast<std::uint32_t>(lookup) + at;
          if (std::to_integer<std::uint32_t>(record[TStaticRecLayout::XOffset]) != x % 8 ||
              std::to_integer<std::uint32_t>(record[TStaticRecLayout::YOffset]) != y % 8) {
            continue;
          }
          const int recordZ = ReadI8(record + TStaticRecLayout::ZOffset);
          // The first record on the cell replaces the terrain's z even when lower; later ones win
          // when at least as high.
          if (!found || recordZ >= z) z = recordZ;
          found = true;
        }
      }
      // z + 128 maps -128..127 onto 0..255; only the three colour channels are compared, not
      // alpha.
      const auto grey = static_cast<std::uint8_t>(z + 128);
      const std::uint8_t* pixel = png.pixels.data() + (std::size_t{py} * width + px) * pixelBytes;
      if (pixel[0] != grey || pixel[1] != grey || pixel[2] != grey) {
        return path + ": pixel (" + std::to_string(px) + ", " + std::to_string(py) +
               ") is not the grey of z " + std::to_string(z);
      }
    }
  }
  return {};
}

// dead is the loose statics' size less the bytes its index references; the report must give the
// summary and a note counting exactly those bytes.
std::string CheckVerified(const std::string& dataFolder, const std::string& report) {
  const std::uint64_t dead =
      FileSize(Join(Join(dataFolder, LooseFolder), StaticsName)) -
      (CompactedOutputBytes(dataFolder) - FileSize(Join(Join(dataFolder, LooseFolder), IndexName)));
  const std::string_view summary = "0 errors, 0 warnings, 1 note.";
  // The note's text follows the padded severity: "note    N of the M bytes ...".
  std::string note = std::to_string(dead);
  // The leading space keeps a count of 345 from matching inside a report that says 12345.
  note.insert(note.begin(), ' ');
  note += " of the ";
  if (report.find(summary) == std::string::npos) {
    std::string wrong = "the report does not say ";
    wrong += summary;
    return wrong + " but: " + report;
  }
  if (report.find(note) == std::string::npos ||
      report.find("compact reclaims them") == std::string::npos) {
    return "the report does not count the " + std::to_string(dead) + " unreferenced bytes";
  }
  return {};
}

}  // namespace quorvane::bench
