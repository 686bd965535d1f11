#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "render/bytesource.hpp"
#include "render/pixelformat.hpp"
#include "render/radarpalette.hpp"

namespace quorvane {

// Blocks of a map: they run down a column, then the next column follows.
struct MapShape {
  int blocksAcross = 0;
  int blocksPerColumn = 0;
  int Width() const { return blocksAcross * 8; }
  int Height() const { return blocksPerColumn * 8; }
};

// Cells from (x1, y1) to (x2, y2), both corners included.
struct CellRegion {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RadarSources {
  const ByteSource* map = nullptr;
  MapShape shape;
  // Statics are drawn only when both are given.
  const ByteSource* staticIndex = nullptr;
  const ByteSource* statics = nullptr;
  // Without colours the picture is grey by altitude.
  const RadarPalette* palette = nullptr;
};

struct RadarView {
  CellRegion region;
  // Pixel (px, py) shows cell (x1 + px * scale, y1 + py * scale).
  int scale = 1;
  // A cell the map does not hold (outside its shape, or past the end of its file) is black, and
  // transparent in RGBA.
  PixelFormat format = PixelFormat::Rgb;
  // Rows of one band; 0 lets the renderer choose.
  int bandRows = 0;
  // Set: a cell whose land tile id is LandTileIdLimit or more is drawn in this colour, over any
  // static on it, so that ids no client knows are found at a glance. Unset, such a tile takes
  // the palette's colour at its id, as a client's radar does.
  std::optional<Rgb> outOfRangeLand = std::nullopt;
};

struct BandRows {
  int first = 0;
  int count = 0;
};

// Pixel columns [first, end) of a picture.
struct PixelColumns {
  int first = 0;
  int end = 0;
};

// Buffers that one thread's calls of RenderRows reuse: a picture drawn in many strips then asks
// the system for their memory once for each thread, not once for each strip.
class RowsScratch {
 public:
  RowsScratch() noexcept;
  RowsScratch(const RowsScratch&) = delete;
  RowsScratch& operator=(const RowsScratch&) = delete;
  ~RowsScratch();

 private:
  friend class RadarRenderer;
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

// The radar picture of a map region: one pixel per cell shown, the static of the highest z on
// that cell (the later record of its block on a tie), else the land tile. The picture is drawn
// band by band, each a run of whole rows, so that it can be shown as it grows and bands can be
// drawn on several threads at once; or many rows at once, in strips of columns side by side.
class RadarRenderer {
 public:
  // The sources must outlive the renderer. Throws std::invalid_argument for a scale below 1, a
  // region whose corners are the wrong way round, or a map without a source.
  RadarRenderer(const RadarSources& sources, const RadarView& view);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t PixelBytes() const { return BytesPerPixel(view_.format); }
  std::size_t RowBytes() const { return PixelBytes() * static_cast<std::size_t>(width_); }
  std::size_t PictureBytes() const { return RowBytes() * static_cast<std::size_t>(height_); }

  int BandCount() const { return bandCount_; }
  BandRows Band(int band) const;

  // Draws the band's rows into out, one after another (at least count * RowBytes() bytes).
  // Safe to call from several threads at once. Returns false when cancel was set before the
  // band was done; its rows are then partly drawn. Throws IoError from the sources.
  bool RenderBand(int band, std::span<std::uint8_t> out,
                  const std::atomic<bool>* cancel = nullptr) const;

  // The picture's columns cut into at most `count` strips side by side, each of whole columns of
  // blocks, so that threads sharing rows never read the same blocks.
  std::vector<PixelColumns> Strips(int count) const;
  // Draws the rows' pixels in the given columns and leaves the others as they are; out holds
  // the whole rows, one after another. Safe to call from several threads at once, on strips
  // that do not overlap. Each column of blocks is read once for all the rows: the more rows,
  // the fewer and larger the reads. Returns and throws as RenderBand.
  bool RenderRows(BandRows rows, PixelColumns columns, std::span<std::uint8_t> out,
                  const std::atomic<bool>* cancel = nullptr, RowsScratch* scratch = nullptr) const;

 private:
  struct ColumnRun {  // pixel columns whose cells lie in one column of blocks
    int blockColumn;
    int firstColumn;
    int columns;
    unsigned cellColumns;  // bit x for each column x inside the block that they show
  };

  RadarSources sources_;
  RadarView view_;
  int width_ = 0;
  int height_ = 0;
  int bandRows_ = 0;
  int bandCount_ = 0;
  std::vector<ColumnRun> runs_;
};

struct RenderOptions {
  // Worker threads; 0 takes one per processor.
  unsigned threads = 0;
  const std::atomic<bool>* cancel = nullptr;
  // Called on the calling thread for each band in order of rows, as soon as it and every band
  // above it are drawn (and bandDrawn has returned for them): the picture can be shown, or
  // written out, while it grows. Not called again once cancel is set.
  std::function<void(int band)> bandDone;
  // Called once for each band as soon as it is drawn, on one of the drawing threads: bands in
  // any order and several at once. Work on a band's pixels (compressing them) is shared among
  // the threads this way. An error it throws ends the drawing as an error of the band would.
  std::function<void(int band)> bandDrawn;
  // Bands drawn as one, their columns shared out among the threads in strips: each column of
  // blocks is then read once for all of them, in fewer and larger reads. Their bandDone calls
  // come only once all of them are drawn, so a picture shown while it grows keeps 1.
  int bandsTogether = 1;
};

// Draws every band into picture (PictureBytes() bytes) on worker threads. Returns false when
// cancelled. The first error of any band, of bandDrawn or of bandDone, is thrown here once every
// worker has stopped.
bool RenderRadar(const RadarRenderer& renderer, std::span<std::uint8_t> picture,
                 const RenderOptions& options = {});

}  // namespace quorvane
