#include "render/pngwriter.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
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

// The window and memory of zlib's defaults, as deflateInit2 takes them.
constexpr int WindowBits = 15;
constexpr int MemoryLevel = 8;

// Sub-filtered rows compress best with zlib's strategy for filtered data, as libpng's choice.
int StartDeflate(z_stream& zlib, int compression, int windowBits) {
  return deflateInit2(&zlib, compression, Z_DEFLATED, windowBits, MemoryLevel, Z_FILTERED);
}

// Writes the row's filter byte and its rowBytes filtered bytes.
void FilterRow(const std::uint8_t* row, std::size_t rowBytes, std::size_t pixelBytes,
               std::uint8_t* filtered) {
  filtered[0] = SubFilter;
  for (std::size_t i = 0; i < rowBytes; ++i) {
    const std::uint8_t left = i >= pixelBytes ? row[i - pixelBytes] : std::uint8_t{0};
    filtered[i + 1] = static_cast<std::uint8_t>(row[i] - left);
  }
}

// The two bytes zlib puts before a stream of the window and level the writer uses, so that a
// stream put together from packed rows starts as one zlib wrote whole.
std::array<std::uint8_t, 2> StreamHeader(int compression) {
  const unsigned methodAndWindow = Z_DEFLATED + ((WindowBits - 8) << 4);
  const unsigned levelFlags = compression < 2 ? 0 : compression < 6 ? 1 : compression == 6 ? 2 : 3;
  unsigned header = (methodAndWindow << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header & 0xFF)};
}

// A last block holding nothing (fixed codes, only the end-of-block code): ends a stream whose
// packed parts each end at a byte boundary without being the last.
constexpr std::array<std::uint8_t, 2> EmptyLastBlock = {0x03, 0x00};

}  // namespace

// A raw deflate stream for packing rows, with its filtered row; reset for each run of rows.
struct Packer {
  z_stream zlib{};
  std::vector<std::uint8_t> filtered;

  Packer(int compression, std::size_t rowBytes) : filtered(rowBytes + 1) {
    // Raw: the header and the checksum belong to the whole picture's stream.
    const int rc = StartDeflate(zlib, compression, -WindowBits);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::invalid_argument("no such compression level");
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;
  ~Packer() { deflateEnd(&zlib); }
};

// The PNG format by hand over zlib: zlib is the one compression library this engine's builds
// for every system share, so that a picture is the same file wherever it was drawn.
struct PngWriter::State {
  DirectFile* file = nullptr;
  z_stream zlib{};
  bool zlibReady = false;
  int compression = 0;
  std::size_t rowBytes = 0;
  std::size_t pixelBytes = 0;
  int rowsLeft = 0;
  enum class Rows { NoneYet, Streamed, Packed } rowsTaken = Rows::NoneYet;
  uLong packedAdler = 1;  // of every packed part so far
  // Compressors and output chunks that Pack used before, kept for the next call: each is
  // hundreds of kilobytes that the system would otherwise hand out, and fault in, anew.
  mutable std::mutex spareMutex;
  mutable std::vector<std::unique_ptr<Packer>> sparePackers;
  mutable std::vector<std::unique_ptr<std::uint8_t[]>> spareChunks;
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

  // A chunk of deflated bytes as an IDAT chunk of its own, written from where it is.
  void WriteIdat(const std::uint8_t* data, std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max() / 2) Fail("chunk too large");
    static constexpr std::uint8_t Type[4] = {'I', 'D', 'A', 'T'};
    AppendU32(pending, static_cast<std::uint32_t>(size));
    for (const std::uint8_t b : Type) pending.push_back(static_cast<std::byte>(b));
    Flush();
    file->WriteAt(written, std::span(reinterpret_cast<const std::byte*>(data), size));
    written += size;
    AppendU32(pending,
              static_cast<std::uint32_t>(crc32(crc32(0L, Type, 4), data, static_cast<uInt>(size))));
  }

  // Deflated bytes the file gets, cut into IDAT chunks.
  void AddDeflated(const std::uint8_t* data, std::size_t size) {
    deflated.insert(deflated.end(), data, data + size);
    if (deflated.size() >= WriteChunk) {
      Chunk("IDAT", deflated.data(), deflated.size());
      deflated.clear();
    }
  }

  std::unique_ptr<Packer> TakePacker() const {
    {
      const std::lock_guard lock(spareMutex);
      if (!sparePackers.empty()) {
        std::unique_ptr<Packer> packer = std::move(sparePackers.back());
        sparePackers.pop_back();
        return packer;
      }
    }
    return std::make_unique<Packer>(compression, rowBytes);
  }

  std::unique_ptr<std::uint8_t[]> TakeChunk() const {
    {
      const std::lock_guard lock(spareMutex);
      if (!spareChunks.empty()) {
        std::unique_ptr<std::uint8_t[]> chunk = std::move(spareChunks.back());
        spareChunks.pop_back();
        return chunk;
      }
    }
    return std::make_unique_for_overwrite<std::uint8_t[]>(PackedRows::ChunkBytes);
  }

  void Take(Rows rows) {
    if (rowsTaken != Rows::NoneYet && rowsTaken != rows) {
      throw std::logic_error("a picture takes packed rows or streamed rows, not both");
    }
    rowsTaken = rows;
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
      AddDeflated(out.data(), out.size() - zlib.avail_out);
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
  s.compression = compression;
  s.pixelBytes = BytesPerPixel(format);
  s.rowBytes = static_cast<std::size_t>(width) * s.pixelBytes;
  s.rowsLeft = height;
  s.pending.reserve(WriteChunk + 65536);
  // The stream for rows written one by one is started by the first of them: a picture of
  // packed rows never needs it.
  if (compression < Z_DEFAULT_COMPRESSION || compression > Z_BEST_COMPRESSION) {
    throw std::invalid_argument("no such compression level");
  }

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
  s.Take(State::Rows::Streamed);
  if (!s.zlibReady) {
    const int rc = StartDeflate(s.zlib, s.compression, WindowBits);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::invalid_argument("no such compression level");
    s.zlibReady = true;
    s.filtered.resize(s.rowBytes + 1);
  }
  for (int r = 0; r < count; ++r) {
    FilterRow(rows.data() + static_cast<std::size_t>(r) * s.rowBytes, s.rowBytes, s.pixelBytes,
              s.filtered.data());
    s.Deflate(s.filtered.data(), s.filtered.size(), Z_NO_FLUSH);
  }
  s.rowsLeft -= count;
}

PngWriter::PackedRows PngWriter::Pack(std::span<const std::uint8_t> rows, int count) const {
  const State& s = *state_;
  if (count < 0 || rows.size() < s.rowBytes * static_cast<std::size_t>(count)) {
    throw std::invalid_argument("rows that do not fit the picture");
  }
  PackedRows packed;
  packed.rows = count;
  if (count == 0) return packed;
  packed.filteredBytes = (s.rowBytes + 1) * static_cast<std::uint64_t>(count);
  // The checksums of parts are joined by their lengths, which zlib takes as a file offset.
  if (packed.filteredBytes > static_cast<std::uint64_t>(std::numeric_limits<z_off_t>::max())) {
    throw std::invalid_argument("too many rows to pack at once");
  }

  std::unique_ptr<Packer> packer = s.TakePacker();
  z_stream& zlib = packer->zlib;
  if (deflateReset(&zlib) != Z_OK) s.Fail("the compression failed");
  std::vector<std::uint8_t>& filtered = packer->filtered;
  uLong adler = adler32(0L, Z_NULL, 0);
  const auto deflateAll = [&](const std::uint8_t* data, std::size_t size, int flush) {
    zlib.next_in = const_cast<Bytef*>(data);
    zlib.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (packed.chunks.empty() || packed.lastChunkBytes == PackedRows::ChunkBytes) {
        packed.chunks.push_back(s.TakeChunk());
        packed.lastChunkBytes = 0;
      }
      const std::size_t room = PackedRows::ChunkBytes - packed.lastChunkBytes;
      zlib.next_out = packed.chunks.back().get() + packed.lastChunkBytes;
      zlib.avail_out = static_cast<uInt>(room);
      if (deflate(&zlib, flush) == Z_STREAM_ERROR) s.Fail("the compression failed");
      packed.lastChunkBytes += room - zlib.avail_out;
      if (zlib.avail_in == 0 && zlib.avail_out != 0) return;
    }
  };
  for (int r = 0; r < count; ++r) {
    FilterRow(rows.data() + static_cast<std::size_t>(r) * s.rowBytes, s.rowBytes, s.pixelBytes,
              filtered.data());
    adler = adler32(adler, filtered.data(), static_cast<uInt>(filtered.size()));
    deflateAll(filtered.data(), filtered.size(), Z_NO_FLUSH);
  }
  // Ends the part at a byte boundary, its last block not marked as the stream's last, so that
  // the parts follow each other as one stream.
  deflateAll(nullptr, 0, Z_SYNC_FLUSH);
  packed.adler = static_cast<std::uint32_t>(adler);
  const std::lock_guard lock(s.spareMutex);
  s.sparePackers.push_back(std::move(packer));
  return packed;
}

void PngWriter::WritePacked(PackedRows packed) {
  State& s = *state_;
  if (packed.rows < 0 || packed.rows > s.rowsLeft) {
    throw std::invalid_argument("rows that do not fit the picture");
  }
  if (packed.rows == 0) return;
  if (s.rowsTaken == State::Rows::NoneYet) {
    const auto header = StreamHeader(s.compression);
    s.Chunk("IDAT", header.data(), header.size());
  }
  s.Take(State::Rows::Packed);
  // Each chunk of the part is a chunk of the file: no copy, and no buffer as large as a part.
  for (std::size_t i = 0; i < packed.chunks.size(); ++i) {
    const bool last = i + 1 == packed.chunks.size();
    const std::size_t size = last ? packed.lastChunkBytes : PackedRows::ChunkBytes;
    if (size > 0) s.WriteIdat(packed.chunks[i].get(), size);
  }
  s.packedAdler =
      adler32_combine(s.packedAdler, packed.adler, static_cast<z_off_t>(packed.filteredBytes));
  s.rowsLeft -= packed.rows;
  const std::lock_guard lock(s.spareMutex);
  for (auto& chunk : packed.chunks) s.spareChunks.push_back(std::move(chunk));
}

void PngWriter::Finish() {
  State& s = *state_;
  if (s.rowsLeft != 0) throw std::logic_error("the picture is not complete");
  if (s.rowsTaken == State::Rows::Packed) {
    const auto adler = static_cast<std::uint32_t>(s.packedAdler);
    const std::array<std::uint8_t, 6> end = {EmptyLastBlock[0],
                                             EmptyLastBlock[1],
                                             static_cast<std::uint8_t>(adler >> 24),
                                             static_cast<std::uint8_t>(adler >> 16),
                                             static_cast<std::uint8_t>(adler >> 8),
                                             static_cast<std::uint8_t>(adler)};
    s.Chunk("IDAT", end.data(), end.size());
  } else {
    s.Deflate(nullptr, 0, Z_FINISH);
  }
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
