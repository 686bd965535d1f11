#include "tools/pngdecoder.hpp"

#ifdef QUORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/errors.hpp"

namespace quorvane {
namespace {

constexpr std::array<std::uint8_t, 8> Signature = {137, 80, 78, 71, 13, 10, 26, 10};
// No map is wider or taller than this many cells; a larger picture is refused before its pixels
// are given memory.
constexpr std::uint32_t LargestSide = 1u << 16;

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Pass {
  int x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> Adam7 = {{{0, 0, 8, 8},
                                        {4, 0, 8, 8},
                                        {0, 4, 4, 8},
                                        {2, 0, 4, 4},
                                        {0, 2, 2, 4},
                                        {1, 0, 2, 2},
                                        {0, 1, 1, 2}}};
constexpr Pass WholePicture{0, 0, 1, 1};

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the filters that take the byte before into account for pictures of one byte a pixel
// (8-bit grey, the usual altitude picture), keeping that byte in a register: through memory,
// each byte would wait for the store of the one before.
template <int Filter>
void UnfilterBytewise(std::uint8_t* row, const std::uint8_t* up, std::size_t bytes) {
  int left = 0, upLeft = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int above = up[i];
    int predicted = 0;
    if constexpr (Filter == 1) {
      predicted = left;
    } else if constexpr (Filter == 3) {
      predicted = (left + above) / 2;
    } else {
      predicted = Paeth(left, above, upLeft);
    }
    left = static_cast<std::uint8_t>(row[i] + predicted);
    row[i] = static_cast<std::uint8_t>(left);
    upLeft = above;
  }
}

// Undoes a row's filter in place; `up` is the row above as already unfiltered (zeros for a
// pass's first row), `step` the bytes of a pixel (at least one). False for an unknown filter.
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* up, std::size_t bytes,
              std::size_t step) {
  const std::size_t first = std::min(step, bytes);
  if (step == 1) {
    switch (filter) {
      case 1:
        UnfilterBytewise<1>(row, up, bytes);
        return true;
      case 3:
        UnfilterBytewise<3>(row, up, bytes);
        return true;
      case 4:
        UnfilterBytewise<4>(row, up, bytes);
        return true;
      default:
        break;
    }
  }
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = step; i < bytes; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
      return true;
    case 2:
      for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + up[i] / 2);
      for (std::size_t i = step; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - step] + up[i]) / 2);
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
      for (std::size_t i = step; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - step], up[i], up[i - step]));
      }
      return true;
    default:
      return false;
  }
}

// The checksum of a chunk's type and its `length` bytes of data that follow it.
std::uint32_t ChunkCrc(const std::uint8_t* type, std::uint32_t length) {
#ifdef QUORVANE_HAVE_LIBDEFLATE
  return libdeflate_crc32(0, type, std::size_t{length} + 4);
#else
  return static_cast<std::uint32_t>(crc32(0L, type, static_cast<uInt>(length) + 4));
#endif
}

// Unpacks the zlib stream `in` into exactly `out`; false for a damaged stream or one that
// unpacks to another size.
bool Inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
#ifdef QUORVANE_HAVE_LIBDEFLATE
  // The whole stream is in memory and its size known, which is what libdeflate needs, and
  // it unpacks about twice as fast as zlib.
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!d) throw std::bad_alloc();
  // Without a place for the unpacked size, anything but exactly `out.size()` bytes fails.
  return libdeflate_zlib_decompress(d.get(), in.data(), in.size(), out.data(), out.size(),
                                    nullptr) == LIBDEFLATE_SUCCESS;
#else
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<std::uint8_t*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && zs.avail_out == 0;
  inflateEnd(&zs);
  return whole;
#endif
}

}  // namespace

int ChannelsOfColourType(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

int DecodedPng::Channels() const { return ChannelsOfColourType(colourType); }

std::size_t DecodedPng::PixelBytes() const {
  if (colourType == 3 || bitDepth < 8) return 1;
  return static_cast<std::size_t>(Channels() * bitDepth / 8);
}

std::uint16_t DecodedPng::Sample(int x, int y, int c) const {
  const std::uint8_t* pixel = Row(y) + static_cast<std::size_t>(x) * PixelBytes();
  if (bitDepth == 16) {
    const std::uint8_t* sample = pixel + static_cast<std::size_t>(c) * 2;
    return static_cast<std::uint16_t>(sample[0] << 8 | sample[1]);
  }
  return pixel[c];
}

const std::string* DecodedPng::Text(const std::string& keyword) const {
  for (const auto& [k, v] : texts) {
    if (k == keyword) return &v;
  }
  return nullptr;
}

DecodedPng DecodePng(std::span<const std::byte> file, const std::string& path) {
  const auto refuse = [&](const std::string& why) -> InputRefused {
    return InputRefused("The picture " + Quoted(path) + " is not a whole PNG file: " + why + '.');
  };
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::size_t size = file.size();
  if (size < Signature.size() || std::memcmp(bytes, Signature.data(), Signature.size()) != 0) {
    throw refuse("it does not start as one");
  }

  DecodedPng png;
  bool interlaced = false;
  bool haveHeader = false, haveEnd = false;
  // The image data's pieces where they lie in the file, put together only when there are several.
  std::vector<std::span<const std::uint8_t>> pieces;
  std::size_t compressedSize = 0;
  std::size_t at = Signature.size();
  while (at < size && !haveEnd) {
    if (size - at < 12) throw refuse("it ends inside a chunk");
    const std::uint32_t length = U32(bytes + at);
    if (length > size - at - 12) throw refuse("it ends inside a chunk");
    const std::uint8_t* type = bytes + at + 4;
    const std::uint8_t* data = type + 4;
    if (U32(data + length) != ChunkCrc(type, length)) {
      throw refuse("a chunk's checksum is wrong");
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!haveHeader && name != "IHDR") throw refuse("it does not begin with its header");
    if (name == "IHDR") {
      if (haveHeader || length != 13) throw refuse("its header is damaged");
      haveHeader = true;
      const std::uint32_t w = U32(data), h = U32(data + 4);
      png.bitDepth = data[8];
      png.colourType = data[9];
      const int d = png.bitDepth;
      const bool depthFits =
          (png.colourType == 0 && (d == 1 || d == 2 || d == 4 || d == 8 || d == 16)) ||
          (png.colourType == 3 && (d == 1 || d == 2 || d == 4 || d == 8)) ||
          ((png.colourType == 2 || png.colourType == 4 || png.colourType == 6) &&
           (d == 8 || d == 16));
      if (w == 0 || h == 0 || !depthFits || data[10] != 0 || data[11] != 0 || data[12] > 1) {
        throw refuse("its header is damaged");
      }
      if (w > LargestSide || h > LargestSide) throw refuse("it is larger than any map");
      png.width = static_cast<int>(w);
      png.height = static_cast<int>(h);
      interlaced = data[12] == 1;
    } else if (name == "PLTE") {
      if (length % 3 != 0 || length == 0 || length > 768) throw refuse("its palette is damaged");
      png.palette.assign(data, data + length);
    } else if (name == "tRNS") {
      if (png.colourType == 3) {
        png.paletteAlpha.assign(data, data + length);
      } else if (png.colourType == 0 && length == 2) {
        png.hasColourKey = true;
        png.colourKey[0] = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
      } else if (png.colourType == 2 && length == 6) {
        png.hasColourKey = true;
        for (int c = 0; c < 3; ++c) {
          png.colourKey[c] = static_cast<std::uint16_t>(data[2 * c] << 8 | data[2 * c + 1]);
        }
      }
    } else if (name == "tEXt") {
      const auto* end = data + length;
      const auto* zero = std::find(data, end, std::uint8_t{0});
      if (zero != end) {
        png.texts.emplace_back(std::string(data, zero), std::string(zero + 1, end));
      }
    } else if (name == "IDAT") {
      if (length > 0) pieces.emplace_back(data, length);
      compressedSize += length;
    } else if (name == "IEND") {
      haveEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      // A chunk a reader must understand, that this one does not know.
      throw refuse("it holds a chunk " + name + " that cannot be read");
    }
    at += std::size_t{length} + 12;
  }
  if (!haveEnd) throw refuse("it ends before its last chunk");
  if (compressedSize == 0) throw refuse("it holds no picture data");
  if (png.colourType == 3 && png.palette.empty()) throw refuse("it has no palette");

  // Bytes a row of `w` pixels takes as stored, and the distance to the same byte of the pixel
  // before for the filters.
  const auto bitsPerPixel = static_cast<std::size_t>(png.bitDepth) *
                            static_cast<std::size_t>(png.colourType == 3 ? 1 : png.Channels());
  const auto rowBytes = [&](std::size_t w) { return (w * bitsPerPixel + 7) / 8; };
  const std::size_t filterStep = std::max<std::size_t>(1, bitsPerPixel / 8);

  const std::span<const Pass> passes =
      interlaced ? std::span<const Pass>(Adam7) : std::span<const Pass>(&WholePicture, 1);
  const auto passSize = [&](const Pass& p, int& w, int& h) {
    w = png.width > p.x0 ? (png.width - p.x0 + p.dx - 1) / p.dx : 0;
    h = png.height > p.y0 ? (png.height - p.y0 + p.dy - 1) / p.dy : 0;
  };
  std::size_t rawSize = 0;
  for (const Pass& p : passes) {
    int w = 0, h = 0;
    passSize(p, w, h);
    if (w > 0 && h > 0)
      rawSize += static_cast<std::size_t>(h) * (rowBytes(static_cast<std::size_t>(w)) + 1);
  }

  // Inflate must fill every byte, or the picture is refused.
  LargeBuffer unpacked(rawSize);
  auto* raw = reinterpret_cast<std::uint8_t*>(unpacked.Data());
  {
    LargeBuffer joined;
    std::span<const std::uint8_t> compressed = pieces.front();
    if (pieces.size() > 1) {
      joined = LargeBuffer(compressedSize);
      auto* to = reinterpret_cast<std::uint8_t*>(joined.Data());
      for (const auto& piece : pieces) to = std::copy(piece.begin(), piece.end(), to);
      compressed = {reinterpret_cast<const std::uint8_t*>(joined.Data()), compressedSize};
    }
    if (!Inflate(compressed, {raw, rawSize})) {
      throw refuse("its data does not unpack to the picture's size");
    }
  }

  // Every row unfiltered where it lies, each pass's first row against a row of zeros.
  std::vector<std::uint8_t> zeros(rowBytes(static_cast<std::size_t>(png.width)), 0);
  std::size_t offset = 0;
  for (const Pass& p : passes) {
    int w = 0, h = 0;
    passSize(p, w, h);
    if (w == 0 || h == 0) continue;
    const std::size_t stride = rowBytes(static_cast<std::size_t>(w));
    const std::uint8_t* up = zeros.data();
    for (int row = 0; row < h; ++row) {
      std::uint8_t* data = raw + offset + 1;
      if (!Unfilter(raw[offset], data, up, stride, filterStep)) {
        throw refuse("a row has an unknown filter");
      }
      up = data;
      offset += stride + 1;
    }
  }

  if (!interlaced && png.bitDepth >= 8) {
    png.pixels = std::move(unpacked);
    png.rowStart = 1;
    png.rowStride = rowBytes(static_cast<std::size_t>(png.width)) + 1;
    return png;
  }
  // Passes put together, and samples below 8 bits given a byte each.
  const std::size_t pixelBytes = png.PixelBytes();
  png.rowStride = static_cast<std::size_t>(png.width) * pixelBytes;
  png.pixels = LargeBuffer(png.rowStride * static_cast<std::size_t>(png.height));
  auto* pixels = reinterpret_cast<std::uint8_t*>(png.pixels.Data());
  offset = 0;
  for (const Pass& p : passes) {
    int w = 0, h = 0;
    passSize(p, w, h);
    if (w == 0 || h == 0) continue;
    const std::size_t stride = rowBytes(static_cast<std::size_t>(w));
    for (int row = 0; row < h; ++row) {
      const std::uint8_t* data = raw + offset + 1;
      offset += stride + 1;
      const std::size_t y = static_cast<std::size_t>(p.y0 + row * p.dy);
      for (int col = 0; col < w; ++col) {
        const std::size_t x = static_cast<std::size_t>(p.x0 + col * p.dx);
        std::uint8_t* out = pixels + y * png.rowStride + x * pixelBytes;
        if (png.bitDepth < 8) {
          const std::size_t bit = static_cast<std::size_t>(col) * bitsPerPixel;
          const int shift = 8 - png.bitDepth - static_cast<int>(bit % 8);
          *out = static_cast<std::uint8_t>((data[bit / 8] >> shift) & ((1 << png.bitDepth) - 1));
        } else {
          std::memcpy(out, data + static_cast<std::size_t>(col) * pixelBytes, pixelBytes);
        }
      }
    }
  }
  return png;
}

}  // namespace quorvane
