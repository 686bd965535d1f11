#include "copy/mapcopy.hpp"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "copy/altitude.hpp"
#include "copy/skiplist.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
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
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(span.size(), fileBytes - at));
  file.ReadAt(at, span.first(count));
  return count;
}

// Everything that stays fixed while the columns are copied.
struct CellCopier {
  AltitudeMode mode;
  std::int32_t z1, z2;
  const SkipList* skip;  // nullptr: no list in force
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
          WriteI8(to + MapCellLayout::ZOffset,
                  NewAltitude(mode, ReadI8(from + MapCellLayout::ZOffset), z1, z2));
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

// The MUL image of a map file, loaded whole; when its memory cannot be had, the refusal names
// the file.
MapImage LoadImage(const std::string& path) {
  try {
    return MapImage::Load(path);
  } catch (const std::bad_alloc&) {
    throw IoError("Out of memory: " + std::to_string(ExamineMapFile(path).mulBytes) +
                  " bytes to load " + Quoted(path) + " cannot be had.");
  }
}

void CopyWholeFile(MapCopyPlan& plan, CellCopier& copier, ProgressWindow& window) {
  const CopyRequest& r = plan.request;
  window.SetInfo("Loading source map into memory ...");
  window.ProcessMessages();
  MapImage source = LoadImage(r.sourceMapPath);
  window.SetInfo("Loading destination map into memory ...");
  window.ProcessMessages();
  MapImage dest = LoadImage(r.destMapPath);
  CheckMapRegionFits(r, source.Size(), dest.Size());

  window.SetInfo("Copying map ...");
  const Area s = SourceArea(r), d = DestArea(r);
  const std::byte* const sourceBytes = source.Bytes().data();
  std::byte* const destBytes = dest.Bytes().data();
  for (std::int64_t x = s.x0, dx = d.x0; x <= s.x1; ++x, ++dx) {
    copier.Column(s, sourceBytes + s.SpanOffset(x / 8), x, d, destBytes + d.SpanOffset(dx / 8), dx);
    copier.Progress(window, x, r.x2);
  }

  window.SetInfo("Saving destination map ...");
  window.ProcessMessages();
  source = MapImage();
  // In the file's own kind: a container stays a container. The command puts it in place with
  // its other outputs.
  dest.WriteTo(plan.output->File());
  plan.output->Finish();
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
  const auto flushDest = [&] {
    if (destColumn < 0) return;
    dest.WriteAt(static_cast<std::uint64_t>(d.SpanOffset(destColumn)),
                 std::span<const std::byte>(destSpan.data(), destSpanRead));
  };

  for (std::int64_t x = s.x0, dx = d.x0; x <= s.x1; ++x, ++dx) {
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
    copier.Column(s, src, x, d, destSpan.data(), dx);
    copier.Progress(window, x, r.x2);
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

namespace {

// The length of the map's MUL image, whatever the file's kind; nothing for a path that names no
// regular file, which the step that opens it reports.
std::optional<std::uint64_t> ImageBytesOf(const std::string& path) {
  if (!IsExistingFile(path)) return std::nullopt;
  try {
    return ExamineMapFile(path).mulBytes;
  } catch (const IoError&) {
    return std::nullopt;
  }
}

}  // namespace

void CheckMapRegionFits(const CopyRequest& r) {
  const auto sourceBytes = ImageBytesOf(r.sourceMapPath);
  if (sourceBytes && !Fits(SourceArea(r), *sourceBytes)) {
    throw InputRefused("Region does not fit into the source map file.");
  }
  const auto destBytes = ImageBytesOf(r.destMapPath);
  if (destBytes && !Fits(DestArea(r), *destBytes)) {
    throw InputRefused("Region does not fit into the destination map file.");
  }
}

MapCopyPlan PlanMapCopy(const CopyRequest& r, CommandOutputs& outputs) {
  MapCopyPlan plan;
  plan.request = r;
  // A list that cannot be had, or a bad entry in it, stops the copy before a map is opened.
  plan.skipList = LoadSkipList(r.skipListName, r.definitionsPath);
  if (r.wholeFile) {
    CheckMapRegionFits(r);
    try {
      plan.output = &outputs.Add(r.destMapPath, "Save", OutputMode::ToFile);
    } catch (const FileOpenError& e) {
      ThrowAsIoError(e, "Cannot create file");
    }
    return plan;
  }
  plan.source = DirectMapFile::Open(r.sourceMapPath, OpenMode::ReadOnly, "Read source map");
  plan.dest = DirectMapFile::Open(r.destMapPath, OpenMode::ReadWrite, "Read destination map");
  CheckMapRegionFits(r, plan.source->Size(), plan.dest->Size());
  return plan;
}

void CopyMapCells(MapCopyPlan& plan, ProgressWindows& windows) {
  const CopyRequest& r = plan.request;
  const SkipList* list = (plan.skipList && !plan.skipList->Empty()) ? &*plan.skipList : nullptr;
  CellCopier copier{r.mode, r.z1, r.z2, list};

  const auto window = windows.Open();
  if (r.wholeFile) {
    CopyWholeFile(plan, copier, *window);
  } else {
    CopyDirect(plan, copier, *window);
  }
  window->Linger(2000ms);
}

void CopyMapCells(const CopyRequest& r, ProgressWindows& windows) {
  // Declared before the outputs, so that they are released only once the outputs are in place
  // or gone.
  CommandLocks locks;
  locks.ForWriting(r.destMapPath);
  locks.ForReading(r.sourceMapPath);
  CommandOutputs outputs(locks);
  MapCopyPlan plan = PlanMapCopy(r, outputs);
  CopyMapCells(plan, windows);
  outputs.Commit();
}

}  // namespace quorvane
