#include "render/radarfixtures.hpp"

#ifdef QUORVANE_TESTS_READ_WITH_LIBPNG
#include <png.h>
#else
#include <zlib.h>
#endif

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

StaticsFiles::StaticsFiles(const MapShape& shape)
    : blocksPerColumn(shape.blocksPerColumn),
      index(static_cast<std::size_t>(shape.blocksAcross) *
            static_cast<std::size_t>(shape.blocksPerColumn) * StaticIndexEntryLayout::Size) {
  for (int bx = 0; bx < shape.blocksAcross; ++bx) {
    for (int by = 0; by < shape.blocksPerColumn; ++by) SetEntry(bx, by, -1, 0);
  }
}

void StaticsFiles::SetEntry(int bx, int by, std::int32_t lookup, std::uint32_t length) {
  std::byte* entry = &index.at(EntryAt(bx, by, blocksPerColumn));
  WriteI32LE(entry, lookup);
  WriteU32LE(entry + 4, length);
  WriteU32LE(entry + 8, 0);
}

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
      r = {static_cast<std::uint16_t>(random()), static_cast<std::uint8_t>(random() % 10),
           static_cast<std::uint8_t>(random() % 10), altitudes[random() % 6],
           static_cast<std::uint16_t>(random())};
    }
    // Mostly back to back, sometimes far enough apart to need a read of their own.
    const std::size_t gap = random() % 5 == 0 ? (random() % 2 ? 7 : 5000) : 0;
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
  static_cast<void>(radarcol.at(entry * 2 + 1));  // bounds
  WriteU16LE(radarcol.data() + entry * 2, colour);
}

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
          for (std::uint32_t i = 0; lookup >= 0 && i < length / 7; ++i) {
            const std::size_t at = static_cast<std::size_t>(lookup) + i * 7;
            if (at + 7 > in.statics->size()) break;
            const std::byte* r = &(*in.statics)[at];
            const bool here = (std::to_integer<int>(r[2]) & 7) == x % 8 &&
                              (std::to_integer<int>(r[3]) & 7) == y % 8;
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
        const std::size_t entry = isStatic ? 0x4000u + tile : tile;
        std::uint16_t colour = 0;
        if (entry * 2 + 2 <= in.radarcol->size()) colour = ReadU16LE(&(*in.radarcol)[entry * 2]);
        rgb[0] = static_cast<std::uint8_t>(((colour >> 10) & 31) * 255 / 31);
        rgb[1] = static_cast<std::uint8_t>(((colour >> 5) & 31) * 255 / 31);
        rgb[2] = static_cast<std::uint8_t>((colour & 31) * 255 / 31);
      } else {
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

#ifdef QUORVANE_TESTS_READ_WITH_LIBPNG

DecodedPng ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("not a PNG: " + path + ": " + image.message);
  }
  DecodedPng png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = png.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("broken PNG: " + path + ": " + image.message);
  }
  return png;
}

#else

namespace {

std::uint32_t U32At(const std::vector<std::byte>& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("a PNG cut short");
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
  return value;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// Only what the writer makes: 8-bit RGB or RGBA, not interlaced; every chunk's CRC checked and
// every filter undone.
DecodedPng ReadPng(const std::string& path) {
  const std::vector<std::byte> bytes = ReadBytes(path);
  constexpr std::uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), Signature, 8) != 0) {
    throw std::runtime_error("not a PNG: " + path);
  }
  DecodedPng png;
  std::vector<std::uint8_t> compressed;
  bool ended = false;
  for (std::size_t at = 8; !ended;) {
    const std::uint32_t length = U32At(bytes, at);
    if (at + 12 + length > bytes.size()) throw std::runtime_error("broken PNG: " + path);
    const auto* type = reinterpret_cast<const std::uint8_t*>(bytes.data() + at + 4);
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (crc32(crc32(0L, type, 4), type + 4, length) != U32At(bytes, at + 8 + length)) {
      throw std::runtime_error("broken PNG (CRC of " + name + "): " + path);
    }
    const std::uint8_t* data = type + 4;
    if (name == "IHDR") {
      png.width = static_cast<int>(U32At(bytes, at + 8));
      png.height = static_cast<int>(U32At(bytes, at + 12));
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
        throw std::runtime_error("a PNG of a kind the writer does not make: " + path);
      }
      png.alpha = data[9] == 6;
    } else if (name == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  const std::size_t pixelBytes = png.alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * pixelBytes;
  std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(png.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) !=
          Z_OK ||
      rawSize != raw.size()) {
    throw std::runtime_error("broken PNG (its data): " + path);
  }
  png.pixels.resize(rowBytes * static_cast<std::size_t>(png.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(png.height); ++y) {
    const std::uint8_t filter = raw[y * (rowBytes + 1)];
    const std::uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    std::uint8_t* out = &png.pixels[y * rowBytes];
    const std::uint8_t* up = y > 0 ? out - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= pixelBytes ? out[i - pixelBytes] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= pixelBytes ? up[i - pixelBytes] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          throw std::runtime_error("broken PNG (filter): " + path);
      }
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return png;
}

#endif

}  // namespace quorvane::test
