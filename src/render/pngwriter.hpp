#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/fileio.hpp"
#include "render/pixelformat.hpp"

namespace quorvane {

// Writes a picture (8-bit RGB, RGBA or grey, or 16-bit grey) as PNG into an open file from its
// start, row by row, so that a picture can be written while it is still being drawn. Every failure,
// the compression's own included, is an IoError naming the file.
class PngWriter {
 public:
  // zlib's level: 1 is fastest, 9 smallest. A full facet at one pixel a cell is 88 MB of
  // pixels. Levels 1 to 3 take zlib's fast matcher, which on a busy map's overview wrote it in a
  // third of the time of level 4, and smaller: with the strategy for filtered rows, level 4 left
  // such a picture at 94 % of its size, level 2 at 50 %.
  static constexpr int DefaultCompression = 2;

  // Each of `texts` is written as a tEXt chunk (keyword, value) before the pixels.
  using Texts = std::vector<std::pair<std::string, std::string>>;
  PngWriter(DirectFile& file, int width, int height, PixelFormat format,
            int compression = DefaultCompression, const Texts& texts = {});
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  ~PngWriter();

  // `count` rows one after another, each width * BytesPerPixel(format) bytes.
  void WriteRows(std::span<const std::uint8_t> rows, int count);

  // Rows compressed apart from every other run of rows: a picture drawn in bands on several
  // threads is compressed there too, a band at a time, and only written here in order. The
  // file's bytes depend on where the runs are cut, not on which thread packed them.
  struct PackedRows {
    static constexpr std::size_t ChunkBytes = std::size_t{64} << 10;
    // The deflated bytes: every chunk full but the last, which holds lastChunkBytes.
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
    std::size_t lastChunkBytes = 0;
    std::uint32_t adler = 1;  // of the filtered bytes, for the checksum of the whole stream
    std::uint64_t filteredBytes = 0;
    int rows = 0;
  };
  // Safe to call from several threads at once, and beside WritePacked.
  PackedRows Pack(std::span<const std::uint8_t> rows, int count) const;
  // The next rows of the picture; their memory serves the next Pack. A picture takes either
  // packed rows or WriteRows, not both.
  void WritePacked(PackedRows packed);
  // After the last row: ends the picture and writes out what is still buffered.
  void Finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A whole picture into a new file, put in place only once it is complete.
void SavePng(const std::string& path, int width, int height, PixelFormat format,
             std::span<const std::uint8_t> pixels);

}  // namespace quorvane
