/*
 * Builds the byte images that the radar renderer tests read, and draws the expected picture from
 * them one pixel at a time. StaticsFiles keeps an index of 12-byte entries, one per block, beside
 * a statics file of 7-byte records. Add appends records and points an entry at them, and
 * RandomStatics fills every block from a seeded generator, so a seed always gives the same files.
 * ReferencePicture reads map, index, statics and radar colours at the offsets the layout helpers
 * give, and returns RGB or RGBA bytes. InflatedPngData joins a PNG's IDAT chunks and hands them to
 * zlib's uncompress.
 */
#include "render/radarfixtures.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>

#include "core/layout.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

std::size_t EntryAt(int bx, int by, int blocksPerColumn) {
  return static_cast<std::size_t>(IndexEntryOffset(bx, by, blocksPerColumn));
}

}  // namespace

// Marks every block's entry empty with lookup -1 and length 0. ReferencePicture walks no records
// for a negative lookup.
StaticsFiles::StaticsFiles(const MapShape& shape)
    : blocksPerColumn(shape.blocksPerColumn),
      index(static_cast<std::size_t>(shape.blocksAcross) *
            static_cast<std::size_t>(shape.blocksPerColumn) * StaticIndexEntryLayout::Size) {
  for (int bx = 0; bx < shape.blocksAcross; ++bx) {
    for (int by = 0; by < shape.blocksPerColumn; ++by) SetEntry(bx, by, -1, 0);
  }
}

// Writes a 12-byte entry: lookup as a little-endian i32, length as a u32, then a zero u32.
// index.at throws std::out_of_range for a block past the index before anything is written.
void StaticsFiles::SetEntry(int bx, int by, std::int32_t lookup, std::uint32_t length) {
  std::byte* entry = &index.at(EntryAt(bx, by, blocksPerColumn));
  WriteI32LE(entry, lookup);
  WriteU32LE(entry + 4, length);
  WriteU32LE(entry + 8, 0);
}

// The filler comes first, so lookup is the offset just past it: a 14-byte file with gap 7 gives
// lookup 21. Each record takes 7 bytes (id, x, y, z, hue), and the length is the record count
// times 7.
void StaticsFiles::Add(int bx, int by, const std::vector<StaticRecord>& records, std::size_t gap) {
  statics.resize(statics.size() + gap, std::byte{0x5A});
  const auto lookup = static_cast<std::int32_t>(statics.size());
  for (const StaticRecord& r : records) {
    std::byte bytes[7];
    WriteU16LE(bytes, r.id);
    bytes[2] = static_cast<std::byte>(r.x);
    bytes[3] = static_cast<std::byte>(r.y);
    WriteI8(bytes + 4, r.z);
    WriteU16LE(bytes + 5, r.hue);
    statics.insert(statics.end(), bytes, bytes + 7);
  }
  SetEntry(bx, by, lookup, static_cast<std::uint32_t>(records.size() * 7));
}

// Blocks are filed in shuffled order, so the statics file does not follow index order, and each
// lookup depends on the blocks filed before it.
StaticsFiles RandomStatics(const MapShape& shape, std::uint32_t seed) {
  StaticsFiles files(shape);
  std::mt19937 random(seed);
  std::vector<int> order(static_cast<std::size_t>(shape.blocksAcross * shape.blocksPerColumn));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  const std::int8_t altitudes[] = {-3, 5, 5, 5, 20, 20};
  for (int block : order) {
    std::vector<StaticRecord> records(random() % 25);
    for (auto& r : records) {
      // A braced list evaluates its elements left to right, so the random() calls run in one fixed
      // order and a seed always gives the same files. Values of x and y up to 9 mean 8 and 9 wrap
      // to cells 0 and 1 once only the low three bits count.
      r = {static_cast<std::uint16_t>(random()), static_cast<std::uint8_t>(random() % 10),
           static_cast<std::uint8_t>(random() % 10), altitudes[random() % 6],
           static_cast<std::uint16_t>(random())};
    }
    // Mostly back to back, sometimes far enough apart to need a read of their own.
    const std::size_t gap = random() % 5 == 0 ? (random() % 2 ? 7 : 5000) : 0;
    // Blocks are numbered column by column: with 7 blocks per column, block 9 is bx 1, by 2.
    files.Add(block / shape.blocksPerColumn, block % shape.blocksPerColumn, records, gap);
  }
  return files;
}

std::vector<std::byte> RandomRadarColours(std::size_t entries, std::uint32_t seed) {
  std::vector<std::byte> bytes(entries * 2);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<std::byte>(random() & 0xFFu);
  return bytes;
}

void PutColour(std::vector<std::byte>& radarcol, std::size_t entry, std::uint16_t colour) {
  // Calling at() on the entry's second byte throws std::out_of_range before the unchecked write
  // below.
  static_cast<void>(radarcol.at(entry * 2 + 1));  // bounds
  WriteU16LE(radarcol.data() + entry * 2, colour);
}

// Pixel (px, py) samples the cell at the region corner plus index times scale: x 3..37 at scale 4
// gives width 34 / 4 + 1 = 9 and cells 3, 7, ..., 35. Off-map cells, and cells whose 3 bytes lie
// past a cut map, keep zero bytes, alpha included.
std::vector<std::uint8_t> ReferencePicture(const ReferenceInput& in) {
  const int k = in.scale;
  const int width = (in.region.x2 - in.region.x1) / k + 1;
  const int height = (in.region.y2 - in.region.y1) / k + 1;
  const std::size_t pixelBytes = in.format == PixelFormat::Rgba ? 4 : 3;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height) * pixelBytes, 0);
  const std::vector<std::byte>& map = *in.map;
  const int bpc = in.shape.blocksPerColumn;

  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      const int x = in.region.x1 + px * k;
      const int y = in.region.y1 + py * k;
      if (x < 0 || y < 0 || x >= in.shape.Width() || y >= in.shape.Height()) continue;
      const auto cellAt = static_cast<std::size_t>(CellOffset(x, y, bpc));
      if (cellAt + 3 > map.size()) continue;
      std::uint16_t tile = ReadU16LE(&map[cellAt]);
      int z = ReadI8(&map[cellAt + 2]);
      bool isStatic = false;

      if (in.index != nullptr && in.statics != nullptr) {
        const auto entryAt = static_cast<std::size_t>(IndexEntryOffset(x / 8, y / 8, bpc));
        if (entryAt + 12 <= in.index->size()) {
          const std::int32_t lookup = ReadI32LE(&(*in.index)[entryAt]);
          const std::uint32_t length = ReadU32LE(&(*in.index)[entryAt + 4]);
          // Only whole records are read: length 13 reads one. A record that runs past the end of
          // the statics file stops the walk.
          for (std::uint32_t i = 0; lookup >= 0 && i < length / 7; ++i) {
            const std::size_t at = static_cast<std::size_t>(lookup) + i * 7;
            if (at + 7 > in.statics->size()) break;
            const std::byte* r = &(*in.statics)[at];
            const bool here = (std::to_integer<int>(r[2]) & 7) == x % 8 &&
                              (std::to_integer<int>(r[3]) & 7) == y % 8;
            // The first record on the cell wins even below the land. A later record needs z at
            // least the current one, so z 5, 5, 4 leaves the second.
            if (here && (!isStatic || ReadI8(r + 4) >= z)) {
              isStatic = true;
              tile = ReadU16LE(r);
              z = ReadI8(r + 4);
            }
          }
        }
      }

      std::uint8_t rgb[3];
      if (in.radarcol != nullptr) {
        // Statics use colour entries from 0x4000 up and land tiles from 0. An entry whose two
        // bytes are not both present stays black.
        const std::size_t entry = isStatic ? 0x4000u + tile : tile;
        std::uint16_t colour = 0;
        if (entry * 2 + 2 <= in.radarcol->size()) colour = ReadU16LE(&(*in.radarcol)[entry * 2]);
        // Bit 15 is dropped, and each 5-bit channel scales by 255 / 31, truncated: red 16 in
        // 0x4210 gives 16 * 255 / 31 = 131.
        rgb[0] = static_cast<std::uint8_t>(((colour >> 10) & 31) * 255 / 31);
        rgb[1] = static_cast<std::uint8_t>(((colour >> 5) & 31) * 255 / 31);
        rgb[2] = static_cast<std::uint8_t>((colour & 31) * 255 / 31);
      } else {
        // Altitudes -128..127 map onto 0..255, so z -3 gives 125.
        rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>(z + 128);
      }
      std::uint8_t* pixel =
          &picture[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(px)) *
                   pixelBytes];
      std::copy(rgb, rgb + 3, pixel);
      if (pixelBytes == 4) pixel[3] = 255;
    }
  }
  return picture;
}

std::optional<std::vector<std::uint8_t>> InflatedPngData(const std::vector<std::byte>& png,
                                                         std::size_t filteredBytes) {
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::to_integer<std::uint32_t>(png.at(at + i));
    return v;
  };
  std::vector<std::uint8_t> stream;
  // Chunks follow the 8-byte PNG signature. Each one is a big-endian length, a 4-byte type, the
  // data and a 4-byte CRC, hence the step of 12 + length.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = u32(at);
    const std::string type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type == "IDAT") {
      const auto* data = reinterpret_cast<const std::uint8_t*>(png.data() + at + 8);
      stream.insert(stream.end(), data, data + length);
    }
    at += 12 + length;
  }
  // With the spare byte, a stream one byte too long still returns Z_OK with size filteredBytes +
  // 1, which shows the excess. A longer stream leaves uncompress short of room and yields nothing,
  // as any other zlib error does.
  std::vector<std::uint8_t> out(filteredBytes + 1);  // room for one byte too many
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace quorvane::test
