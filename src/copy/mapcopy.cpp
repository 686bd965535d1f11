#include "copy/mapcopy.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "copy/altitude.hpp"
#include "copy/skiplist.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t BlockBytes = static_cast<std::int64_t>(MapBlockLayout::Size);
constexpr std::int64_t CellBytes = static_cast<std::int64_t>(MapCellLayout::Size);
constexpr std::int64_t CellsStart = static_cast<std::int64_t>(MapBlockLayout::CellsOffset);

// One side of the copy: the cells from (x0, y0) to (x1, y1) of one map file.
struct Area {
  std::int64_t x0, y0, x1, y1;  // both corners included
  std::int64_t blocksPerColumn;
  std::int64_t FirstBlockRow() const { return y0 / 8; }
  std::int64_t LastBlockRow() const { return y1 / 8; }
  std::int64_t SpanBlocks() const { return LastBlockRow() - FirstBlockRow() + 1; }
  // Byte offset of the first block of the area's rows in block column bx.
  std::int64_t SpanOffset(std::int64_t bx) const {
    return (bx * blocksPerColumn + FirstBlockRow()) * BlockBytes;
  }
};

Area SourceArea(const CopyRequest& r) { return {r.x1, r.y1, r.x2, r.y2, r.sourceBlocksPerColumn}; }

Area DestArea(const CopyRequest& r) {
  const std::int64_t dx = r.destX, dy = r.destY;
  return {dx, dy, dx + (std::int64_t{r.x2} - r.x1), dy + (std::int64_t{r.y2} - r.y1),
          r.destBlocksPerColumn};
}

bool Fits(const Area& a, std::uint64_t fileBytes) {
  if (a.blocksPerColumn < 1 || a.x0 < 0 || a.y0 < 0 || a.y1 >= a.blocksPerColumn * 8) {
    return false;
  }
  // Cell (x1, y1) has the highest offset of the area.
  return CellOffset(a.x1, a.y1, a.blocksPerColumn) + CellBytes <=
         static_cast<std::int64_t>(fileBytes);
}

// Reads the span at offset as far as the file reached when it was opened: a span may end past a
// file that stops inside its last block, but the region's cells all lie before that end. A file
// that has shrunk since is a read error, never stale bytes.
std::size_t ReadSpan(const DirectMapFile& file, std::uint64_t fileBytes, std::int64_t offset,
                     std::span<std::byte> span) {
  const auto at = static_cast<std::uint64_t>(offset);
  // A span that starts at or past the end holds none of the file.
  const std::uint64_t left = at < fileBytes ? fileBytes - at : 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(span.size(), left));
  file.ReadAt(at, span.first(count));
  return count;
}

// Everything that stays fixed while the columns are copied.
struct CellCopier {
  AltitudeMode mode;
  std::int32_t z1, z2;
  const SkipList* skip;  // nullptr: no list in force
  LandShifts* shifts;    // nullptr: nobody follows the land
  std::int64_t skipped = 0;

  // Copies source column x into destination column dx. src holds the source area's block rows
  // of x's block column, dst those of the destination area in dx's block column.
  void Column(const Area& s, const std::byte* src, std::int64_t x, const Area& d, std::byte* dst,
              std::int64_t dx) {
    const bool keep = mode == AltitudeMode::KeepAltitude;
    if (skip == nullptr && keep) return ColumnOf<false, true>(s, src, x, d, dst, dx);
    if (skip == nullptr) return ColumnOf<false, false>(s, src, x, d, dst, dx);
    if (keep) return ColumnOf<true, true>(s, src, x, d, dst, dx);
    return ColumnOf<true, false>(s, src, x, d, dst, dx);
  }

  // True when cells move as they stand, several columns at a time: altitudes kept, nothing
  // skipped, and both areas at the same place within their blocks, so that a row of cells in a
  // block is one run of bytes on both sides, and whole rows of a block follow each other.
  bool MovesRows(const Area& s, const Area& d) const {
    return mode == AltitudeMode::KeepAltitude && skip == nullptr && s.x0 % 8 == d.x0 % 8 &&
           s.y0 % 8 == d.y0 % 8;
  }

  // Copies source columns x to x + count - 1 of one block column into dx onward; only where
  // MovesRows holds.
  static void Columns(const Area& s, const std::byte* src, std::int64_t x, std::int64_t count,
                      const Area& d, std::byte* dst, std::int64_t dx) {
    constexpr std::int64_t RowBytes = 8 * CellBytes;
    const auto bytes = static_cast<std::size_t>(count * CellBytes);
    std::int64_t y = s.y0, dy = d.y0;
    while (y <= s.y1) {
      const std::int64_t run = std::min(8 - y % 8, s.y1 - y + 1);
      const std::byte* from = src + ((y / 8 - s.FirstBlockRow()) * BlockBytes + CellsStart +
                                     ((y % 8) * 8 + x % 8) * CellBytes);
      std::byte* to = dst + ((dy / 8 - d.FirstBlockRow()) * BlockBytes + CellsStart +
                             ((dy % 8) * 8 + dx % 8) * CellBytes);
      if (count == 8) {
        std::memcpy(to, from, static_cast<std::size_t>(run * RowBytes));
      } else {
        for (std::int64_t i = 0; i < run; ++i) {
          std::memcpy(to + i * RowBytes, from + i * RowBytes, bytes);
        }
      }
      y += run;
      dy += run;
    }
  }

  template <bool Skipping, bool Keeping>
  void ColumnOf(const Area& s, const std::byte* src, std::int64_t x, const Area& d, std::byte* dst,
                std::int64_t dx) {
    constexpr std::int64_t RowBytes = 8 * CellBytes;
    // Runs of rows that stay inside one block on both sides, where cells lie one row apart.
    std::int64_t y = s.y0, dy = d.y0;
    while (y <= s.y1) {
      const std::int64_t run = std::min({8 - y % 8, 8 - dy % 8, s.y1 - y + 1});
      const std::byte* from = src + ((y / 8 - s.FirstBlockRow()) * BlockBytes + CellsStart +
                                     ((y % 8) * 8 + x % 8) * CellBytes);
      std::byte* to = dst + ((dy / 8 - d.FirstBlockRow()) * BlockBytes + CellsStart +
                             ((dy % 8) * 8 + dx % 8) * CellBytes);
      for (std::int64_t i = 0; i < run; ++i, from += RowBytes, to += RowBytes) {
        if constexpr (Skipping) {
          if (skip->Skips(ReadU16LE(from))) {
            ++skipped;
            continue;
          }
        }
        to[0] = from[0];
        to[1] = from[1];
        if constexpr (Keeping) {
          to[2] = from[2];
        } else {
          const std::int8_t z = ReadI8(from + MapCellLayout::ZOffset);
          const std::int8_t newZ = NewAltitude(mode, z, z1, z2);
          WriteI8(to + MapCellLayout::ZOffset, newZ);
          if (shifts != nullptr) shifts->Set(x, y + i, newZ - z);
        }
      }
      y += run;
      dy += run;
    }
  }

  void Progress(ProgressWindow& window, std::int64_t x, std::int64_t x2) const {
    window.SetPercent(x2 == 0 ? 100 : static_cast<int>(x * 100 / x2));
    window.SetSecondLine("Skiped Tiles: " + std::to_string(skipped));
    window.ProcessMessages();
  }
};

// Whole-file mode streams the destination: the new file is written a window at a time, each
// window read from the old file and given the region's cells that fall in it. Neither map is
// ever held whole, so the copy costs little more than reading both and writing one.
class WindowPatcher {
 public:
  WindowPatcher(const CopyRequest& r, CellCopier& copier, const DirectMapFile& source,
                std::function<void(std::int64_t x)> columnDone)
      : s_(SourceArea(r)),
        d_(DestArea(r)),
        copier_(copier),
        source_(source),
        sourceBytes_(source.Size()),
        movesRows_(copier.MovesRows(s_, d_)),
        columnDone_(std::move(columnDone)) {}

  // Gives the destination's image bytes [offset, offset + window.size()) their cells of the
  // region; the window starts on a block boundary, as the writer's windows do.
  void Patch(std::uint64_t offset, std::span<std::byte> window) {
    const std::int64_t bpc = d_.blocksPerColumn;
    const auto first = static_cast<std::int64_t>(offset) / BlockBytes;
    const auto last =
        (static_cast<std::int64_t>(offset + window.size()) + BlockBytes - 1) / BlockBytes - 1;
    for (std::int64_t bx = std::max(first / bpc, d_.x0 / 8); bx <= std::min(last / bpc, d_.x1 / 8);
         ++bx) {
      // The area's block rows of column bx that lie in the window.
      const std::int64_t rowLo = std::max(first - bx * bpc, d_.FirstBlockRow());
      const std::int64_t rowHi = std::min(last - bx * bpc, d_.LastBlockRow());
      if (rowLo > rowHi) continue;
      Area d = d_, s = s_;
      d.y0 = std::max(d_.y0, rowLo * 8);
      d.y1 = std::min(d_.y1, rowHi * 8 + 7);
      s.y0 = s_.y0 + (d.y0 - d_.y0);
      s.y1 = s.y0 + (d.y1 - d.y0);
      std::byte* const dst = window.data() + (d.SpanOffset(bx) - static_cast<std::int64_t>(offset));
      const std::int64_t dxFirst = std::max(d_.x0, bx * 8), dxLast = std::min(d_.x1, bx * 8 + 7);
      if (movesRows_) {
        const std::int64_t xFirst = s_.x0 + (dxFirst - d_.x0), xLast = s_.x0 + (dxLast - d_.x0);
        const std::byte* src =
            SourceColumn(xFirst / 8) + (s.FirstBlockRow() - s_.FirstBlockRow()) * BlockBytes;
        CellCopier::Columns(s, src, xFirst, xLast - xFirst + 1, d, dst, dxFirst);
        if (rowHi == d_.LastBlockRow()) {
          for (std::int64_t x = xFirst; x <= xLast; ++x) Done(x);
        }
        continue;
      }
      for (std::int64_t dx = dxFirst; dx <= dxLast; ++dx) {
        const std::int64_t x = s_.x0 + (dx - d_.x0);
        const std::byte* src =
            SourceColumn(x / 8) + (s.FirstBlockRow() - s_.FirstBlockRow()) * BlockBytes;
        copier_.Column(s, src, x, d, dst, dx);
        // Progress counts columns, as in direct mode: a column is done with its last block row.
        if (rowHi == d_.LastBlockRow()) Done(x);
      }
    }
  }

 private:
  void Done(std::int64_t x) {
    if (x <= reported_) return;
    reported_ = x;
    columnDone_(x);
  }

  // The source area's block rows of block column bx. A destination block column takes its cells
  // from at most two source columns, and a window boundary splits a column into two visits in a
  // row, so the last two columns read are kept.
  const std::byte* SourceColumn(std::int64_t bx) {
    for (Column& c : columns_) {
      if (c.bx == bx) return c.bytes.data();
    }
    Column& c = columns_[next_];
    next_ = 1 - next_;
    c.bx = -1;
    c.bytes.resize(static_cast<std::size_t>(s_.SpanBlocks() * BlockBytes));
    ReadSpan(source_, sourceBytes_, s_.SpanOffset(bx), c.bytes);
    c.bx = bx;
    return c.bytes.data();
  }

  struct Column {
    std::int64_t bx = -1;
    std::vector<std::byte> bytes;
  };

  const Area s_, d_;
  CellCopier& copier_;
  const DirectMapFile& source_;
  const std::uint64_t sourceBytes_;
  const bool movesRows_;
  const std::function<void(std::int64_t x)> columnDone_;
  std::int64_t reported_ = -1;
  std::array<Column, 2> columns_;
  std::size_t next_ = 0;
};

void CopyWholeFile(MapCopyPlan& plan, CellCopier& copier, ProgressWindow& window) {
  const CopyRequest& r = plan.request;
  // Both maps were opened by the plan; they are read through, never held whole.
  window.SetInfo("Loading source map into memory ...");
  window.ProcessMessages();
  const DirectMapFile& source = *plan.source;
  window.SetInfo("Loading destination map into memory ...");
  window.ProcessMessages();
  const DirectMapFile& dest = *plan.dest;

  window.SetInfo("Copying map ...");
  WindowPatcher patcher(r, copier, source,
                        [&](std::int64_t x) { copier.Progress(window, x, r.x2); });
  DirectFile& out = plan.output->File();
  // In the file's own form: a container stays a container. Each window is on its way to the
  // disk while the next is built; the command puts the file in place with its other outputs.
  dest.Form().Write(
      dest.Size(),
      [&](std::uint64_t offset, std::span<std::byte> bytes) {
        dest.ReadAt(offset, bytes);
        patcher.Patch(offset, bytes);
      },
      [&](std::uint64_t offset, std::span<const std::byte> bytes) {
        out.WriteAt(offset, bytes);
        out.StartSync(offset, bytes.size());
      });

  window.SetInfo("Saving destination map ...");
  window.ProcessMessages();
  plan.source->Close();
  plan.dest->Close();
}

// Direct mode works one block column at a time: the source blocks that a block column of the
// region covers are read once, and each destination block column is read once, changed and
// written back once. Each destination cell is written at most once, so the file ends with the
// same bytes as with a seek, read and write per cell.
void CopyDirect(MapCopyPlan& plan, CellCopier& copier, ProgressWindow& window) {
  const CopyRequest& r = plan.request;
  DirectMapFile& source = *plan.source;
  DirectMapFile& dest = *plan.dest;
  const std::uint64_t sourceBytes = source.Size(), destBytes = dest.Size();

  window.SetInfo("Copying map ...");
  const Area s = SourceArea(r), d = DestArea(r);
  const auto sourceSpanBytes = static_cast<std::size_t>(s.SpanBlocks() * BlockBytes);
  const auto destSpanBytes = static_cast<std::size_t>(d.SpanBlocks() * BlockBytes);

  // When both name one file, the source blocks are taken before anything is written, so that
  // every cell is copied as it was when the run began.
  std::vector<std::byte> snapshot;
  const bool sameFile = SameFile(r.sourceMapPath, r.destMapPath);
  const std::int64_t snapshotStart = s.SpanOffset(s.x0 / 8);
  if (sameFile) {
    snapshot.resize(static_cast<std::size_t>(s.SpanOffset(s.x1 / 8) - snapshotStart) +
                    sourceSpanBytes);
    ReadSpan(source, sourceBytes, snapshotStart, snapshot);
  }

  std::vector<std::byte> sourceSpan(sameFile ? 0 : sourceSpanBytes);
  std::vector<std::byte> destSpan(destSpanBytes);
  std::int64_t sourceColumn = -1, destColumn = -1;
  const std::byte* src = nullptr;
  // Written back no further than it was read, so the file never grows.
  std::size_t destSpanRead = 0;
  // The columns written lie in one run of the file: a container journals their entries once.
  dest.ExpectWrites(
      static_cast<std::uint64_t>(d.SpanOffset(d.x0 / 8)),
      static_cast<std::uint64_t>(d.SpanOffset(d.x1 / 8) - d.SpanOffset(d.x0 / 8)) + destSpanBytes);
  const auto flushDest = [&] {
    if (destColumn < 0) return;
    dest.WriteAt(static_cast<std::uint64_t>(d.SpanOffset(destColumn)),
                 std::span<const std::byte>(destSpan.data(), destSpanRead));
  };

  // Cells that move as they stand go a block column's rows at a time, as in whole-file mode; a
  // source block column then meets one destination block column.
  const bool movesRows = copier.MovesRows(s, d);
  for (std::int64_t x = s.x0, dx = d.x0; x <= s.x1;) {
    if (x / 8 != sourceColumn) {
      sourceColumn = x / 8;
      if (sameFile) {
        src = snapshot.data() + (s.SpanOffset(sourceColumn) - snapshotStart);
      } else {
        ReadSpan(source, sourceBytes, s.SpanOffset(sourceColumn), sourceSpan);
        src = sourceSpan.data();
      }
    }
    if (dx / 8 != destColumn) {
      flushDest();
      destColumn = dx / 8;
      destSpanRead = ReadSpan(dest, destBytes, d.SpanOffset(destColumn), destSpan);
    }
    if (movesRows) {
      const std::int64_t count = std::min(s.x1, x / 8 * 8 + 7) - x + 1;
      CellCopier::Columns(s, src, x, count, d, destSpan.data(), dx);
      x += count;
      dx += count;
      copier.Progress(window, x - 1, r.x2);
      continue;
    }
    copier.Column(s, src, x, d, destSpan.data(), dx);
    copier.Progress(window, x, r.x2);
    ++x;
    ++dx;
  }
  flushDest();
  source.Close();
  dest.Close();
}

}  // namespace

void CheckMapRegionFits(const CopyRequest& r, std::uint64_t sourceFileBytes,
                        std::uint64_t destFileBytes) {
  if (!Fits(SourceArea(r), sourceFileBytes)) {
    throw InputRefused("Region does not fit into the source map file.");
  }
  if (!Fits(DestArea(r), destFileBytes)) {
    throw InputRefused("Region does not fit into the destination map file.");
  }
}

MapCopyPlan PlanMapCopy(const CopyRequest& r, CommandOutputs& outputs) {
  MapCopyPlan plan;
  plan.request = r;
  // A list that cannot be had, or a bad entry in it, stops the copy before a map is opened.
  plan.skipList = LoadSkipList(r.skipListName, r.definitionsPath);
  if (r.wholeFile) {
    plan.source = DirectMapFile::OpenToRead(r.sourceMapPath);
    plan.dest = DirectMapFile::OpenToRead(r.destMapPath);
  } else {
    plan.source = DirectMapFile::Open(r.sourceMapPath, OpenMode::ReadOnly, "Read source map");
    plan.dest = DirectMapFile::Open(r.destMapPath, OpenMode::ReadWrite, "Read destination map");
  }
  CheckMapRegionFits(r, plan.source->Size(), plan.dest->Size());
  if (r.wholeFile) {
    plan.output =
        &outputs.Add(r.destMapPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);
  }
  return plan;
}

void CopyMapCells(MapCopyPlan& plan, ProgressWindows& windows) {
  const CopyRequest& r = plan.request;
  const SkipList* list = (plan.skipList && !plan.skipList->Empty()) ? &*plan.skipList : nullptr;
  CellCopier copier{r.mode, r.z1, r.z2, list, plan.shifts};

  const auto window = windows.Open();
  if (r.wholeFile) {
    CopyWholeFile(plan, copier, *window);
  } else {
    CopyDirect(plan, copier, *window);
  }
  plan.skipped = copier.skipped;
  window->Linger(2000ms);
}

}  // namespace quorvane
