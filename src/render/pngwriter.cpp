#include "render/pngwriter.hpp"

#include <zlib.h>

#include <array>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/errors.hpp"

namespace quorvane {
namespace {

// The file gets its bytes in large writes; IDAT chunks are cut at this size too.
constexpr std::size_t WriteChunk = std::size_t{1} << 20;
constexpr std::size_t DeflateBuffer = std::size_t{64} << 10;

constexpr std::array<std::uint8_t, 8> Signature = {137, 80, 78, 71, 13, 10, 26, 10};
// Each row is preceded by its filter; "Sub" stores each byte less the byte one pixel before.
constexpr std::uint8_t SubFilter = 1;

void AppendU32(std::vector<std::byte>& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::byte>(value >> shift));
}

}  // namespace

// The PNG format by hand over zlib: zlib is the one compression library this engine's builds
// for every system share, so that a picture is the same file wherever it was drawn.
struct PngWriter::State {
  DirectFile* file = nullptr;
  z_stream zlib{};
  bool zlibReady = false;
  std::size_t rowBytes = 0;
  std::size_t pixelBytes = 0;
  int rowsLeft = 0;
  std::vector<std::uint8_t> filtered;  // the filter byte, then the filtered row
  std::vector<std::uint8_t> deflated;  // zlib's output not yet in an IDAT chunk
  std::vector<std::byte> pending;      // chunks not yet in the file
  std::uint64_t written = 0;

  [[noreturn]] void Fail(const char* what) const {
    throw IoError("Writing the picture " + Quoted(file->Path()) + " failed. " + what);
  }

  void Chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max() / 2) Fail("chunk too large");
    AppendU32(pending, static_cast<std::uint32_t>(size));
    const auto* typeBytes = reinterpret_cast<const std::uint8_t*>(type);
    uLong crc = crc32(0L, typeBytes, 4);
    for (int i = 0; i < 4; ++i) pending.push_back(static_cast<std::byte>(typeBytes[i]));
    if (size > 0) {
      crc = crc32(crc, data, static_cast<uInt>(size));
      const auto* bytes = reinterpret_cast<const std::byte*>(data);
      pending.insert(pending.end(), bytes, bytes + size);
    }
    AppendU32(pending, static_cast<std::uint32_t>(crc));
    if (pending.size() >= WriteChunk) Flush();
  }

  void Flush() {
    file->WriteAt(written, pending);
    written += pending.size();
    pending.clear();
  }

  // Feeds the bytes to zlib (all of them, or none with Z_FINISH) and cuts IDAT chunks from what
  // comes out.
  void Deflate(const std::uint8_t* data, std::size_t size, int flush) {
    zlib.next_in = const_cast<Bytef*>(data);
    zlib.avail_in = static_cast<uInt>(size);
    std::array<std::uint8_t, DeflateBuffer> out;
    for (;;) {
      zlib.next_out = out.data();
      zlib.avail_out = static_cast<uInt>(out.size());
      const int rc = deflate(&zlib, flush);
      if (rc == Z_STREAM_ERROR) Fail("the compression failed");
      deflated.insert(deflated.end(), out.data(), out.data() + (out.size() - zlib.avail_out));
      if (deflated.size() >= WriteChunk) {
        Chunk("IDAT", deflated.data(), deflated.size());
        deflated.clear();
      }
      if (flush == Z_FINISH ? rc == Z_STREAM_END : zlib.avail_in == 0 && zlib.avail_out != 0) {
        return;
      }
    }
  }
};

PngWriter::PngWriter(DirectFile& file, int width, int height, PixelFormat format, int compression,
                     const Texts& texts)
    : state_(std::make_unique<State>()) {
  if (width < 1 || height < 1) throw std::invalid_argument("a PNG has at least one pixel");
  State& s = *state_;
  s.file = &file;
  s.pixelBytes = BytesPerPixel(format);
  s.rowBytes = static_cast<std::size_t>(width) * s.pixelBytes;
  s.rowsLeft = height;
  s.filtered.resize(s.rowBytes + 1);
  s.pending.reserve(WriteChunk + 65536);
  // Sub-filtered rows compress best with zlib's strategy for filtered data, as libpng's choice.
  const int rc = deflateInit2(&s.zlib, compression, Z_DEFLATED, 15, 8, Z_FILTERED);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK) throw std::invalid_argument("no such compression level");
  s.zlibReady = true;

  s.pending.insert(s.pending.end(), reinterpret_cast<const std::byte*>(Signature.data()),
                   reinterpret_cast<const std::byte*>(Signature.data() + Signature.size()));
  std::vector<std::byte> header;
  AppendU32(header, static_cast<std::uint32_t>(width));
  AppendU32(header, static_cast<std::uint32_t>(height));
  // Bits a channel, then grey (0) or truecolour with or without alpha; deflate, adaptive
  // filters, no interlace.
  const bool grey = format == PixelFormat::Grey || format == PixelFormat::Grey16;
  const int colourType = grey ? 0 : format == PixelFormat::Rgba ? 6 : 2;
  for (const int b : {format == PixelFormat::Grey16 ? 16 : 8, colourType, 0, 0, 0}) {
    header.push_back(static_cast<std::byte>(b));
  }
  s.Chunk("IHDR", reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
  for (const auto& [keyword, value] : texts) {
    // A keyword is 1 to 79 Latin-1 characters, ended by a zero byte.
    if (keyword.empty() || keyword.size() > 79) throw std::invalid_argument("a tEXt keyword");
    std::vector<std::uint8_t> text(keyword.begin(), keyword.end());
    text.push_back(0);
    text.insert(text.end(), value.begin(), value.end());
    s.Chunk("tEXt", text.data(), text.size());
  }
}

PngWriter::~PngWriter() {
  if (state_ && state_->zlibReady) deflateEnd(&state_->zlib);
}

void PngWriter::WriteRows(std::span<const std::uint8_t> rows, int count) {
  State& s = *state_;
  if (count < 0 || count > s.rowsLeft ||
      rows.size() < s.rowBytes * static_cast<std::size_t>(count)) {
    throw std::invalid_argument("rows that do not fit the picture");
  }
  for (int r = 0; r < count; ++r) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(r) * s.rowBytes;
    s.filtered[0] = SubFilter;
    for (std::size_t i = 0; i < s.rowBytes; ++i) {
      const std::uint8_t left = i >= s.pixelBytes ? row[i - s.pixelBytes] : std::uint8_t{0};
      s.filtered[i + 1] = static_cast<std::uint8_t>(row[i] - left);
    }
    s.Deflate(s.filtered.data(), s.filtered.size(), Z_NO_FLUSH);
  }
  s.rowsLeft -= count;
}

void PngWriter::Finish() {
  State& s = *state_;
  if (s.rowsLeft != 0) throw std::logic_error("the picture is not complete");
  s.Deflate(nullptr, 0, Z_FINISH);
  if (!s.deflated.empty()) s.Chunk("IDAT", s.deflated.data(), s.deflated.size());
  s.deflated.clear();
  s.Chunk("IEND", nullptr, 0);
  s.Flush();
}

void SavePng(const std::string& path, int width, int height, PixelFormat format,
             std::span<const std::uint8_t> pixels) {
  AtomicFile out(path, "Write picture");
  PngWriter writer(out.File(), width, height, format);
  writer.WriteRows(pixels, height);
  writer.Finish();
  out.Commit();
}

}  // namespace quorvane
