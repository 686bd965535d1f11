#include "render/radarrenderer.hpp"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/layout.hpp"

namespace quorvane {
namespace {

// A band covers this many cell rows unless the caller chooses: tall enough that each column of
// blocks is read in runs of 12 KiB, short enough that two threads share even a small picture.
constexpr int DefaultBandCells = 512;

// Statics of neighbouring blocks usually follow each other in the file; a gap up to this size
// is read through rather than paying for another read.
constexpr std::uint64_t ReadThroughGap = 4096;

constexpr std::size_t BlockBytes = MapBlockLayout::Size;
constexpr std::size_t EntryBytes = StaticIndexEntryLayout::Size;
constexpr std::size_t RecordBytes = TStaticRecLayout::Size;
constexpr int CellsPerBlock = MapBlockLayout::CellsPerBlock;

struct TopStatic {
  std::uint16_t id = 0;
  std::int8_t z = 0;
  bool present = false;
};

struct CellRow {
  std::size_t pixelRow;  // inside the band
  std::int64_t y;
};

struct StaticsRun {
  std::uint64_t offset;
  std::uint64_t bytes;
  std::size_t blockRow;
};

// The bytes [offset, offset + size) of a source, fewer where it ends: in place when the source
// holds them in memory, otherwise read into the scratch buffer.
std::span<const std::byte> BytesAt(const ByteSource& source, std::uint64_t offset, std::size_t size,
                                   std::vector<std::byte>& scratch) {
  if (const std::span<const std::byte> whole = source.InMemory(); !whole.empty()) {
    if (offset >= whole.size()) return {};
    return whole.subspan(
        static_cast<std::size_t>(offset),
        static_cast<std::size_t>(std::min<std::uint64_t>(size, whole.size() - offset)));
  }
  // Only grown: shrunk and grown again, each call would clear the bytes it is about to read.
  if (scratch.size() < size) scratch.resize(size);
  const std::span<std::byte> into = std::span(scratch).first(size);
  return std::span<const std::byte>(into).first(source.ReadUpTo(offset, into));
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Buffers one band reuses for every column of blocks.
struct StaticsScratch {
  std::vector<std::byte> entries;
  std::vector<StaticsRun> runs;
  std::vector<std::byte> data;
};

// The cells of a block that the picture shows: bit x of `columns` and bit y of `rows`. At a
// scale of 8 that is one cell in 64, and the others' statics need no attention.
struct ShownCells {
  unsigned columns;
  unsigned rows;
  bool Has(unsigned x, unsigned y) const { return ((columns >> x) & (rows >> y) & 1u) != 0; }
};

// A static's x and y name its cell inside the block; like the client, only their low three bits
// count.
void KeepHighest(const std::byte* records, std::uint64_t bytes, ShownCells shown,
                 std::span<TopStatic> cells) {
  for (std::uint64_t at = 0; at + RecordBytes <= bytes; at += RecordBytes) {
    const std::byte* r = records + at;
    const auto x = std::to_integer<unsigned>(r[TStaticRecLayout::XOffset]) & 7u;
    const auto y = std::to_integer<unsigned>(r[TStaticRecLayout::YOffset]) & 7u;
    if (!shown.Has(x, y)) continue;
    const std::int8_t z = ReadI8(r + TStaticRecLayout::ZOffset);
    TopStatic& top = cells[y * 8 + x];
    if (!top.present || z >= top.z) top = {ReadU16LE(r + TStaticRecLayout::IdOffset), z, true};
  }
}

// Finds the top static of every shown cell of one column of blocks, reading the statics of
// neighbouring blocks together. rowsShown holds the shown rows of each block; 0 for a block
// the band does not show.
void FindTopStatics(const ByteSource& index, const ByteSource& statics, std::int64_t firstEntry,
                    const std::vector<unsigned>& rowsShown, unsigned columnsShown,
                    std::vector<TopStatic>& tops, StaticsScratch& scratch) {
  const std::span<const std::byte> entries =
      BytesAt(index, static_cast<std::uint64_t>(firstEntry) * EntryBytes,
              rowsShown.size() * EntryBytes, scratch.entries);
  const std::size_t entryBytes = entries.size();
  const std::uint64_t staticsSize = statics.Size();

  std::vector<StaticsRun>& runs = scratch.runs;
  runs.clear();
  for (std::size_t row = 0; row < rowsShown.size(); ++row) {
    if (rowsShown[row] == 0) continue;
    for (unsigned ys = rowsShown[row]; ys != 0; ys &= ys - 1) {
      const std::size_t rowStart =
          row * CellsPerBlock + static_cast<unsigned>(std::countr_zero(ys)) * 8;
      for (unsigned xs = columnsShown; xs != 0; xs &= xs - 1) {
        tops[rowStart + static_cast<unsigned>(std::countr_zero(xs))] = TopStatic{};
      }
    }
    if ((row + 1) * EntryBytes > entryBytes) continue;
    const std::byte* entry = entries.data() + row * EntryBytes;
    const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
    if (lookup < 0 || static_cast<std::uint64_t>(lookup) >= staticsSize) continue;
    const auto offset = static_cast<std::uint64_t>(lookup);
    // Records the statics file does not hold in full are not there.
    std::uint64_t bytes = std::min<std::uint64_t>(length, staticsSize - offset);
    bytes -= bytes % RecordBytes;
    if (bytes > 0) runs.push_back({offset, bytes, row});
  }
  const auto byOffset = [](const StaticsRun& a, const StaticsRun& b) {
    return a.offset < b.offset;
  };
  // A file that keeps its blocks in the index's order, as most do, needs no sorting.
  if (!std::is_sorted(runs.begin(), runs.end(), byOffset)) {
    std::sort(runs.begin(), runs.end(), byOffset);
  }

  for (std::size_t first = 0; first < runs.size();) {
    const std::uint64_t start = runs[first].offset;
    std::uint64_t end = start + runs[first].bytes;
    std::size_t last = first + 1;
    for (; last < runs.size() && runs[last].offset <= end + ReadThroughGap; ++last) {
      end = std::max(end, runs[last].offset + runs[last].bytes);
    }
    const std::span<const std::byte> data =
        BytesAt(statics, start, static_cast<std::size_t>(end - start), scratch.data);
    const std::size_t got = data.size();
    for (std::size_t i = first; i < last; ++i) {
      const std::uint64_t from = runs[i].offset - start;
      const std::uint64_t bytes =
          got > from ? std::min<std::uint64_t>(runs[i].bytes, got - from) : 0;
      KeepHighest(data.data() + from, bytes, {columnsShown, rowsShown[runs[i].blockRow]},
                  std::span(tops).subspan(runs[i].blockRow * CellsPerBlock, CellsPerBlock));
    }
    first = last;
  }
}

}  // namespace

struct RowsScratch::Buffers {
  std::vector<CellRow> cellRows;
  std::vector<unsigned> rowsShown;
  std::vector<std::byte> blocks;
  std::vector<TopStatic> tops;
  StaticsScratch statics;
};

RowsScratch::RowsScratch() noexcept = default;
RowsScratch::~RowsScratch() = default;

RadarRenderer::RadarRenderer(const RadarSources& sources, const RadarView& view)
    : sources_(sources), view_(view) {
  if (sources_.map == nullptr) throw std::invalid_argument("a radar picture needs a map");
  if (view_.scale < 1) throw std::invalid_argument("the scale of a radar picture is at least 1");
  const CellRegion& r = view_.region;
  if (r.x1 > r.x2 || r.y1 > r.y2) {
    throw std::invalid_argument("the corners of a radar picture's region are the wrong way round");
  }
  if (sources_.staticIndex == nullptr || sources_.statics == nullptr) {
    sources_.staticIndex = nullptr;
    sources_.statics = nullptr;
  }
  const std::int64_t k = view_.scale;
  const std::int64_t width = (std::int64_t{r.x2} - r.x1) / k + 1;
  const std::int64_t height = (std::int64_t{r.y2} - r.y1) / k + 1;
  // Keeps every row and pixel offset well inside int and size_t arithmetic.
  constexpr std::int64_t Largest = std::int64_t{1} << 24;
  if (width > Largest || height > Largest || width * height > Largest * 16) {
    throw std::invalid_argument("a radar picture of that size does not fit in memory");
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  bandRows_ = view_.bandRows > 0 ? view_.bandRows : std::max(1, DefaultBandCells / view_.scale);
  bandCount_ = (height_ + bandRows_ - 1) / bandRows_;

  const std::int64_t mapWidth = sources_.shape.Width();
  for (int column = 0; column < width_; ++column) {
    const std::int64_t x = r.x1 + column * k;
    if (x < 0 || x >= mapWidth) continue;
    const auto blockColumn = static_cast<int>(x / 8);
    if (runs_.empty() || runs_.back().blockColumn != blockColumn ||
        runs_.back().firstColumn + runs_.back().columns != column) {
      runs_.push_back({blockColumn, column, 0, 0});
    }
    ++runs_.back().columns;
    runs_.back().cellColumns |= 1u << (x % 8);
  }
}

BandRows RadarRenderer::Band(int band) const {
  if (band < 0 || band >= bandCount_) throw std::out_of_range("no such band");
  const int first = band * bandRows_;
  return {first, std::min(bandRows_, height_ - first)};
}

bool RadarRenderer::RenderBand(int band, std::span<std::uint8_t> out,
                               const std::atomic<bool>* cancel) const {
  return RenderRows(Band(band), {0, width_}, out, cancel);
}

std::vector<PixelColumns> RadarRenderer::Strips(int count) const {
  if (count < 1) throw std::invalid_argument("a picture is cut into at least one strip");
  const auto runs = static_cast<int>(runs_.size());
  const int strips = std::min(count, std::max(runs, 1));
  std::vector<PixelColumns> out;
  int first = 0;
  for (int i = 1; i <= strips; ++i) {
    // Columns beside the map, on either side, go to the strips at the picture's edges.
    const int end =
        i == strips ? width_
                    : runs_[static_cast<std::size_t>(static_cast<std::int64_t>(runs) * i / strips)]
                          .firstColumn;
    out.push_back({first, end});
    first = end;
  }
  return out;
}

bool RadarRenderer::RenderRows(BandRows rows, PixelColumns columns, std::span<std::uint8_t> out,
                               const std::atomic<bool>* cancel, RowsScratch* scratch) const {
  if (rows.first < 0 || rows.count < 0 || rows.count > height_ - rows.first) {
    throw std::out_of_range("rows outside the picture");
  }
  if (columns.first < 0 || columns.first > columns.end || columns.end > width_) {
    throw std::out_of_range("columns outside the picture");
  }
  const std::size_t rowBytes = RowBytes();
  const std::size_t pixelBytes = PixelBytes();
  const std::size_t bandBytes = rowBytes * static_cast<std::size_t>(rows.count);
  if (out.size() < bandBytes) throw std::invalid_argument("the band does not fit its buffer");
  // Zero is black, and transparent in RGBA: what every cell the map lacks shows.
  if (columns.first == 0 && columns.end == width_) {
    std::memset(out.data(), 0, bandBytes);
  } else {
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows.count); ++row) {
      std::memset(
          out.data() + row * rowBytes + static_cast<std::size_t>(columns.first) * pixelBytes, 0,
          static_cast<std::size_t>(columns.end - columns.first) * pixelBytes);
    }
  }

  std::optional<RowsScratch> own;
  if (scratch == nullptr) scratch = &own.emplace();
  if (!scratch->buffers_) scratch->buffers_ = std::make_unique<RowsScratch::Buffers>();
  RowsScratch::Buffers& buffers = *scratch->buffers_;
  const std::int64_t k = view_.scale;
  const std::int64_t mapHeight = sources_.shape.Height();
  std::vector<CellRow>& cellRows = buffers.cellRows;
  cellRows.clear();
  for (int row = 0; row < rows.count; ++row) {
    const std::int64_t y = view_.region.y1 + (std::int64_t{rows.first} + row) * k;
    if (y >= 0 && y < mapHeight) cellRows.push_back({static_cast<std::size_t>(row), y});
  }
  // The runs with a column inside the strip.
  const auto runsBegin = std::partition_point(runs_.begin(), runs_.end(), [&](const ColumnRun& r) {
    return r.firstColumn + r.columns <= columns.first;
  });
  const auto runsEnd = std::partition_point(
      runsBegin, runs_.end(), [&](const ColumnRun& r) { return r.firstColumn < columns.end; });
  if (cellRows.empty() || runsBegin == runsEnd) return !Cancelled(cancel);

  const std::int64_t firstBlockRow = cellRows.front().y / 8;
  const auto blockRows = static_cast<std::size_t>(cellRows.back().y / 8 - firstBlockRow + 1);
  std::vector<unsigned>& rowsShown = buffers.rowsShown;
  rowsShown.assign(blockRows, 0);
  for (const CellRow& row : cellRows) {
    rowsShown[static_cast<std::size_t>(row.y / 8 - firstBlockRow)] |= 1u << (row.y % 8);
  }

  const bool withStatics = sources_.statics != nullptr;
  const RadarPalette* palette = sources_.palette;
  const bool alpha = view_.format == PixelFormat::Rgba;
  const bool markLand = view_.outOfRangeLand.has_value();
  const std::int64_t blocksPerColumn = sources_.shape.blocksPerColumn;
  const bool inPlace = !sources_.map->InMemory().empty();
  std::vector<TopStatic>& tops = buffers.tops;
  // Every shown cell's entry is set for each column before it is looked at.
  if (withStatics && tops.size() < blockRows * CellsPerBlock) {
    tops.resize(blockRows * CellsPerBlock);
  }

  for (auto it = runsBegin; it != runsEnd; ++it) {
    const ColumnRun& run = *it;
    if (Cancelled(cancel)) return false;
    const std::int64_t firstBlock = run.blockColumn * blocksPerColumn + firstBlockRow;
    const std::span<const std::byte> blocks =
        BytesAt(*sources_.map, static_cast<std::uint64_t>(firstBlock) * BlockBytes,
                blockRows * BlockBytes, buffers.blocks);
    const std::size_t got = blocks.size();
    if (inPlace) {
      // Far apart, the cells a run shows each lie in a line of memory of their own: asked for
      // before the statics are looked at, they arrive meanwhile.
      const auto firstCellColumn = static_cast<std::size_t>(std::countr_zero(run.cellColumns));
      for (const CellRow& row : cellRows) {
        const std::size_t at =
            static_cast<std::size_t>(row.y / 8 - firstBlockRow) * BlockBytes +
            MapBlockLayout::CellsOffset +
            (static_cast<std::size_t>(row.y % 8) * 8 + firstCellColumn) * MapCellLayout::Size;
        if (at < got) __builtin_prefetch(blocks.data() + at);
      }
    }
    if (withStatics) {
      FindTopStatics(*sources_.staticIndex, *sources_.statics, firstBlock, rowsShown,
                     run.cellColumns, tops, buffers.statics);
    }

    // A strip's edge may cut a run when the caller chose the columns.
    const int firstColumn = std::max(run.firstColumn, columns.first);
    const int endColumn = std::min(run.firstColumn + run.columns, columns.end);
    for (const CellRow& row : cellRows) {
      const auto blockRow = static_cast<std::size_t>(row.y / 8 - firstBlockRow);
      const auto cellRow = static_cast<std::size_t>(row.y % 8) * 8;
      std::uint8_t* pixel =
          out.data() + row.pixelRow * rowBytes + static_cast<std::size_t>(firstColumn) * pixelBytes;
      for (int c = firstColumn; c < endColumn; ++c, pixel += pixelBytes) {
        const std::int64_t x = view_.region.x1 + std::int64_t{c} * k;
        const std::size_t cell = cellRow + static_cast<std::size_t>(x % 8);
        const std::size_t at =
            blockRow * BlockBytes + MapBlockLayout::CellsOffset + cell * MapCellLayout::Size;
        if (at + MapCellLayout::Size > got) continue;
        Rgb colour;
        const std::byte* land = blocks.data() + at;
        const TopStatic* top = withStatics ? &tops[blockRow * CellsPerBlock + cell] : nullptr;
        if (markLand && ReadU16LE(land + MapCellLayout::TileIdOffset) >= LandTileIdLimit) {
          colour = *view_.outOfRangeLand;
        } else if (top != nullptr && top->present) {
          colour = palette ? palette->Static(top->id) : AltitudeGrey(top->z);
        } else {
          colour = palette ? palette->Land(ReadU16LE(land + MapCellLayout::TileIdOffset))
                           : AltitudeGrey(ReadI8(land + MapCellLayout::ZOffset));
        }
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        if (alpha) pixel[3] = 0xFF;
      }
    }
  }
  return true;
}

namespace {

// The work of a picture: the strips of each group of bands that are drawn as one, and each
// band's own work once its group is drawn.
class PictureWork {
 public:
  PictureWork(const RadarRenderer& renderer, std::span<std::uint8_t> picture,
              const RenderOptions& options, unsigned threads)
      : renderer_(renderer),
        picture_(picture),
        options_(options),
        bands_(renderer.BandCount()),
        together_(std::clamp(options.bandsTogether, 1, bands_)),
        groups_((bands_ + together_ - 1) / together_),
        // Bands drawn one by one are shared out whole; bands drawn together in strips, a few
        // for each thread so that none waits long for the last.
        strips_(renderer.Strips(together_ == 1 ? 1 : static_cast<int>(threads) * 4)) {}

  int Bands() const { return bands_; }
  int Groups() const { return groups_; }
  int StripsPerGroup() const { return static_cast<int>(strips_.size()); }
  int FirstBand(int group) const { return group * together_; }
  int EndBand(int group) const { return std::min(bands_, (group + 1) * together_); }

  bool DrawStrip(int group, int strip, RowsScratch& scratch) const {
    const BandRows first = renderer_.Band(FirstBand(group));
    const BandRows last = renderer_.Band(EndBand(group) - 1);
    const BandRows rows{first.first, last.first + last.count - first.first};
    const std::size_t rowBytes = renderer_.RowBytes();
    return renderer_.RenderRows(rows, strips_[static_cast<std::size_t>(strip)],
                                picture_.subspan(static_cast<std::size_t>(rows.first) * rowBytes,
                                                 static_cast<std::size_t>(rows.count) * rowBytes),
                                options_.cancel, &scratch);
  }

 private:
  const RadarRenderer& renderer_;
  std::span<std::uint8_t> picture_;
  const RenderOptions& options_;
  int bands_;
  int together_;
  int groups_;
  std::vector<PixelColumns> strips_;
};

bool RenderInOrder(const PictureWork& work, const RenderOptions& options) {
  RowsScratch scratch;
  for (int group = 0; group < work.Groups(); ++group) {
    for (int strip = 0; strip < work.StripsPerGroup(); ++strip) {
      if (!work.DrawStrip(group, strip, scratch)) return false;
    }
    for (int band = work.FirstBand(group); band < work.EndBand(group); ++band) {
      if (Cancelled(options.cancel)) return false;
      if (options.bandDrawn) options.bandDrawn(band);
      if (Cancelled(options.cancel)) return false;
      if (options.bandDone) options.bandDone(band);
    }
  }
  return true;
}

}  // namespace

bool RenderRadar(const RadarRenderer& renderer, std::span<std::uint8_t> picture,
                 const RenderOptions& options) {
  if (picture.size() < renderer.PictureBytes()) {
    throw std::invalid_argument("the picture does not fit its buffer");
  }
  unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
  threads = std::max(threads, 1u);
  const PictureWork work(renderer, picture, options, threads);
  const int bands = work.Bands();
  const int tasks = work.Groups() * work.StripsPerGroup();
  threads = std::min(threads, static_cast<unsigned>(std::max(tasks, bands)));
  if (threads == 1) return RenderInOrder(work, options);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> drawn(static_cast<std::size_t>(bands), 0);
  std::vector<int> stripsLeft(static_cast<std::size_t>(work.Groups()), work.StripsPerGroup());
  std::deque<int> bandsToFinish;  // drawn, their bandDrawn not yet called
  int nextTask = 0;
  int drawing = 0;
  std::exception_ptr error;
  bool cancelled = false;
  bool stop = false;

  const auto worker = [&] {
    RowsScratch scratch;
    for (;;) {
      int band = -1;
      int task = -1;
      {
        std::unique_lock lock(mutex);
        // A strip being drawn may still complete a group and so bring bands to finish.
        changed.wait(lock, [&] {
          return stop || !bandsToFinish.empty() || nextTask < tasks || drawing == 0;
        });
        if (stop) return;
        if (!bandsToFinish.empty()) {
          // Earlier bands first: the caller takes them in order.
          band = bandsToFinish.front();
          bandsToFinish.pop_front();
        } else if (nextTask < tasks) {
          task = nextTask++;
          ++drawing;
        } else {
          return;
        }
      }
      const int group = task >= 0 ? task / work.StripsPerGroup() : -1;
      bool done = false;
      try {
        if (task >= 0) {
          done = work.DrawStrip(group, task % work.StripsPerGroup(), scratch);
        } else if (!Cancelled(options.cancel)) {
          options.bandDrawn(band);
          done = true;
        }
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      if (task >= 0) --drawing;
      if (!done) {
        cancelled = true;
        stop = true;
      } else if (task < 0) {
        drawn[static_cast<std::size_t>(band)] = 1;
      } else if (--stripsLeft[static_cast<std::size_t>(group)] == 0) {
        for (int b = work.FirstBand(group); b < work.EndBand(group); ++b) {
          if (options.bandDrawn) {
            bandsToFinish.push_back(b);
          } else {
            drawn[static_cast<std::size_t>(b)] = 1;
          }
        }
      }
      changed.notify_all();
      if (!done) return;
    }
  };

  std::vector<std::thread> workers;
  const auto stopAll = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (auto& t : workers) t.join();
    workers.clear();
  };
  struct Joiner {
    const decltype(stopAll)& stop;
    ~Joiner() { stop(); }
  } joiner{stopAll};
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(worker);

  int band = 0;
  for (; band < bands; ++band) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return drawn[static_cast<std::size_t>(band)] || cancelled; });
      if (!drawn[static_cast<std::size_t>(band)]) break;
    }
    // A caller that cancelled wants no more pictures, even of bands already drawn.
    if (Cancelled(options.cancel)) break;
    if (options.bandDone) options.bandDone(band);
  }
  stopAll();
  if (error) std::rethrow_exception(error);
  return band == bands;
}

}  // namespace quorvane
