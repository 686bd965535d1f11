/*
 * Decodes a PNG file into width, height, an alpha flag and tightly packed 8-bit pixels so that
 * tests can inspect what the program wrote. With QUORVANE_TESTS_READ_WITH_LIBPNG defined, it uses
 * libpng's simplified image API. Otherwise it walks the chunks itself, checks each chunk's CRC
 * with zlib, gathers the IDAT data, inflates it in one call and undoes each row's filter. That
 * second path accepts only 8-bit RGB or RGBA without interlacing, and it throws std::runtime_error
 * naming the file for other kinds or for damage.
 */
#include "support/pngreader.hpp"

#ifdef QUORVANE_TESTS_READ_WITH_LIBPNG
#include <png.h>
#else
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "support/fixtures.hpp"
#endif

#include <stdexcept>

namespace quorvane::test {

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
  // Asking for RGB or RGBA to match the file's alpha keeps the pixels in the file's own layout, 3
  // or 4 bytes each, and PNG_IMAGE_SIZE then sizes the buffer for that format.
  image.format = png.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  // A null background and a zero row stride make libpng pack the rows tightly; on failure the
  // image is released before the throw.
  if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("broken PNG: " + path + ": " + image.message);
  }
  return png;
}

#else

namespace {

// Reads a big-endian 32-bit value, the byte order of every PNG length, CRC and dimension, so 00 00
// 01 2C gives 300. It throws when the four bytes run past the end, so a truncated file fails here
// instead of reading out of bounds.
std::uint32_t U32At(const std::vector<std::byte>& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("a PNG cut short");
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
  return value;
}

// Picks whichever of left (a), above (b) or upper-left (c) is closest to a + b - c, preferring a
// and then b on ties; for a=10, b=20, c=15, p is 15 and the distances are 5, 5 and 0, so c wins.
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
  // The fixed eight-byte PNG signature that every PNG file starts with.
  constexpr std::uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), Signature, 8) != 0) {
    throw std::runtime_error("not a PNG: " + path);
  }
  DecodedPng png;
  std::vector<std::uint8_t> compressed;
  bool ended = false;
  // Each chunk is a length (4), a type (4), the data (length bytes) and a CRC (4), hence the 12
  // extra bytes. Unknown chunks are skipped once their CRC passes, and the loop ends only after
  // IEND.
  for (std::size_t at = 8; !ended;) {
    const std::uint32_t length = U32At(bytes, at);
    // Checks that the whole chunk fits before reading its type or CRC, so a file without IEND ends
    // up failing here or in U32At.
    if (at + 12 + length > bytes.size()) throw std::runtime_error("broken PNG: " + path);
    const auto* type = reinterpret_cast<const std::uint8_t*>(bytes.data() + at + 4);
    const std::string name(reinterpret_cast<const char*>(type), 4);
    // The CRC covers the type and the data but not the length field.
    if (crc32(crc32(0L, type, 4), type + 4, length) != U32At(bytes, at + 8 + length)) {
      throw std::runtime_error("broken PNG (CRC of " + name + "): " + path);
    }
    const std::uint8_t* data = type + 4;
    if (name == "IHDR") {
      // Width and height are the first eight data bytes, which sit at chunk offsets 8 and 12.
      png.width = static_cast<int>(U32At(bytes, at + 8));
      png.height = static_cast<int>(U32At(bytes, at + 12));
      // Data bytes 8, 9 and 12 are the bit depth, colour type and interlace method; only depth 8,
      // colour type 2 (RGB) or 6 (RGBA) and no interlacing pass.
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
        throw std::runtime_error("a PNG of a kind the writer does not make: " + path);
      }
      png.alpha = data[9] == 6;
    } else if (name == "IDAT") {
      // The image data may be split across several IDAT chunks that form one zlib stream, so the
      // pieces are joined before inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  const std::size_t pixelBytes = png.alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * pixelBytes;
  // Each row carries one leading filter byte, so the inflated size must be exactly height × (width
  // × bytes per pixel + 1); a 4×2 RGB image needs 2 × 13 = 26 bytes.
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
    // Filters predict from bytes already decoded: "up" is the previous output row, and the first
    // row treats it as all zeros.
    const std::uint8_t* up = y > 0 ? out - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // a, b and c are the same channel byte of the pixel to the left, above and above-left, and
      // each is zero beyond the image's edge.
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
          // The average filter uses the floor of the mean of the left and above bytes.
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          throw std::runtime_error("broken PNG (filter): " + path);
      }
      // Adding the prediction modulo 256, through the uint8 cast, reverses the filter.
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return png;
}

#endif

}  // namespace quorvane::test
