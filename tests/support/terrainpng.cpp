/*
 * Writes PNG files for tests through libpng and reads them back into a TestPicture of flat
 * samples. Picture fills the samples from a per-pixel callback. WriteTestPng passes the picture's
 * colour type, depth, interlacing, filter, chunk size, palette and texts to libpng, and
 * ReadTestPng recovers them. WriteGreyPngOfData builds its chunks by hand from a chosen amount of
 * zero data, optionally with a damaged compressed tail, to make files whose data disagrees with
 * the header or fails to inflate. libpng errors become std::runtime_error naming the file.
 */
#include "support/terrainpng.hpp"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "tools/pngdecoder.hpp"

namespace quorvane::test {
namespace {

// Lets unique_ptr close the FILE on every exit, including the throws that follow a libpng error.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Samples are stored row by row and pixel by pixel, with each callback result appended whole, so
// the callback must return one value per channel (three for colour type 2) for the picture to line
// up.
TestPicture Picture(int w, int h, int colourType, int depth,
                    const std::function<std::vector<std::uint16_t>(int x, int y)>& pixel) {
  TestPicture p;
  p.width = w;
  p.height = h;
  p.colourType = colourType;
  p.bitDepth = depth;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (const std::uint16_t v : pixel(x, y)) p.samples.push_back(v);
    }
  }
  return p;
}

void WriteTestPng(const std::string& path, const TestPicture& p) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here; the structs are destroyed, the error becomes an
  // exception, and the unique_ptr closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
               p.bitDepth, p.colourType, p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A positive dataChunkBytes sets libpng's compression buffer size, which bounds how much data
  // each IDAT chunk holds.
  if (p.dataChunkBytes > 0) png_set_compression_buffer_size(png, p.dataChunkBytes);
  // With Chosen, libpng picks the filters itself; otherwise Filters is indexed by the RowFilter
  // value, and its slot 0 is never read here.
  if (p.filter != RowFilter::Chosen) {
    static constexpr int Filters[] = {
        0, PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    png_set_filter(png, PNG_FILTER_TYPE_BASE, Filters[static_cast<int>(p.filter)]);
  }
  std::vector<png_color> colours;
  // The palette is a flat run of r, g, b bytes, and a trailing incomplete triple is dropped; it is
  // set only for colour type 3.
  for (std::size_t i = 0; i + 2 < p.palette.size(); i += 3) {
    colours.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
  }
  if (p.colourType == 3) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // Keys and values are copied into vectors first, and both are fully built before any pointer is
  // taken, so the png_text entries point at buffers that neither move nor die before
  // png_write_info.
  std::vector<std::string> keys, values;
  std::vector<png_text> texts;
  for (const auto& [k, v] : p.texts) {
    keys.push_back(k);
    values.push_back(v);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = keys[i].data();
    t.text = values[i].data();
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  const int channels = ChannelsOfColourType(p.colourType);
  // A row is width × channels bytes, doubled at depth 16; for example, 10 RGBA pixels at 16 bits
  // take 80 bytes.
  const std::size_t rowBytes =
      static_cast<std::size_t>(p.width * channels) * (p.bitDepth == 16 ? 2 : 1);
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(p.height),
                                          std::vector<png_byte>(rowBytes));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.width * channels); ++i) {
      const std::uint16_t v = p.samples[y * static_cast<std::size_t>(p.width * channels) + i];
      // 16-bit samples are written most significant byte first, as PNG stores them; other samples
      // keep only their low byte.
      if (p.bitDepth == 16) {
        rows[y][i * 2] = static_cast<png_byte>(v >> 8);
        rows[y][i * 2 + 1] = static_cast<png_byte>(v & 0xFF);
      } else {
        rows[y][i] = static_cast<png_byte>(v);
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

TestPicture ReadTestPng(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Uses the same error path as writing: a jump back here destroys the read structs and throws.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng could not read " + path);
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  TestPicture p;
  p.width = static_cast<int>(png_get_image_width(png, info));
  p.height = static_cast<int>(png_get_image_height(png, info));
  p.colourType = png_get_color_type(png, info);
  p.bitDepth = png_get_bit_depth(png, info);
  p.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_textp texts = nullptr;
  // Text chunks are copied into the map while the info struct still owns them, before it is
  // destroyed.
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) p.texts[texts[i].key] = texts[i].text;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(p.height),
                                          std::vector<png_byte>(rowBytes));
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // 16-bit samples are rebuilt from big-endian byte pairs, and other depths take one byte per
  // sample.
  const int channels = ChannelsOfColourType(p.colourType);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.width * channels); ++i) {
      p.samples.push_back(
          p.bitDepth == 16 ? static_cast<std::uint16_t>(row[i * 2] << 8 | row[i * 2 + 1]) : row[i]);
    }
  }
  return p;
}

namespace {

// The chunks one by one, so that libpng packs nothing itself. A frame of its own for libpng's
// jump back on an error: nothing in it needs destroying, and no local of the caller's can be
// clobbered.
void WriteChunks(std::FILE* file, const std::string& path, const std::uint8_t (&header)[13],
                 const std::vector<std::uint8_t>& packed) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (setjmp(png_jmpbuf(png))) {
    // Only a write struct was made here, so there is no info struct to destroy.
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file);
  // The signature and raw chunks are written as given, each with its length and CRC, so IHDR and
  // IDAT carry exactly the caller's bytes.
  png_write_sig(png);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IHDR"), header, sizeof header);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), packed.data(), packed.size());
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_destroy_write_struct(&png, nullptr);
}

}  // namespace

void WriteGreyPngOfData(const std::string& path, int w, int h, std::size_t unpacked,
                        std::size_t damagedTail) {
  // The rows are zeros of any chosen length; unpacked need not equal h × (w + 1), so the data can
  // be too short or too long for the header.
  const std::vector<std::uint8_t> rows(unpacked, 0);
  // compressBound gives the largest size compress can produce, and the vector is then cut down to
  // the real size.
  std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(unpacked)));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(unpacked)) != Z_OK) {
    throw std::runtime_error("zlib could not pack the rows of " + path);
  }
  packed.resize(packedSize);
  // Inverts every bit of the last damagedTail compressed bytes, so the end of the zlib stream is
  // damaged; a value of 4 touches only its Adler-32 checksum, and 0 leaves the stream whole.
  for (std::size_t i = packed.size() - damagedTail; i < packed.size(); ++i) {
    packed[i] = static_cast<std::uint8_t>(~packed[i]);
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path);
  const auto u32 = [](std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
  };
  // The IHDR data is 13 bytes: width and height, then the depth, colour type, compression, filter
  // and interlace bytes.
  std::uint8_t header[13] = {};
  u32(header, static_cast<std::uint32_t>(w));
  u32(header + 4, static_cast<std::uint32_t>(h));
  header[8] = 8;  // bits, grey, deflate, no filter method of its own, not interlaced
  WriteChunks(file.get(), path, header, packed);
}

}  // namespace quorvane::test
