#include "copy/cellcopy.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "copy/altitude.hpp"
#include "copy/staticschecks.hpp"
#include "copy/staticsfiles.hpp"
#include "copy/staticsreader.hpp"
#include "core/errors.hpp"
#include "core/halves.hpp"
#include "core/layout.hpp"
#include "core/staticrecords.hpp"

namespace quorvane {
namespace {

constexpr std::int64_t BlockBytes = static_cast<std::int64_t>(MapBlockLayout::Size);

// The source region and the target rectangle, in cells, both corners included.
struct CellArea {
  std::int64_t x1, y1, x2, y2;
  std::int64_t tx1, ty1, tx2, ty2;

  bool InSource(std::int64_t x, std::int64_t y) const {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
  }
  bool InTarget(std::int64_t x, std::int64_t y) const {
    return x >= tx1 && x <= tx2 && y >= ty1 && y <= ty2;
  }
  // Whether all 64 cells of block (bx, by) lie in the region, or in the target rectangle.
  bool SourceHoldsBlock(std::int64_t bx, std::int64_t by) const {
    return bx * 8 >= x1 && bx * 8 + 7 <= x2 && by * 8 >= y1 && by * 8 + 7 <= y2;
  }
  bool TargetHoldsBlock(std::int64_t bx, std::int64_t by) const {
    return bx * 8 >= tx1 && bx * 8 + 7 <= tx2 && by * 8 >= ty1 && by * 8 + 7 <= ty2;
  }
  // A move by whole blocks takes every record of a block the region holds to one block, on the
  // same cell of it.
  bool MovesByBlocks() const { return (tx1 - x1) % 8 == 0 && (ty1 - y1) % 8 == 0; }
  // The blocks that hold the region's cells, and those the target rectangle touches.
  BlockRegion SourceBlocks() const { return {x1 / 8, y1 / 8, x2 / 8, y2 / 8, 0, 0}; }
  BlockRegion TargetBlocks() const { return {tx1 / 8, ty1 / 8, tx2 / 8, ty2 / 8, 0, 0}; }
};

CellArea AreaOf(const CopyRequest& r) {
  const std::int64_t width = std::int64_t{r.x2} - r.x1, height = std::int64_t{r.y2} - r.y1;
  return {r.x1, r.y1, r.x2, r.y2, r.destX, r.destY, r.destX + width, r.destY + height};
}

bool HasStatics(const StaticIndexEntry& e) {
  return e.lookup != StaticIndexEntryLayout::NoStatics && e.length > 0;
}

std::uint8_t CellOf(const std::byte* record, std::size_t offset) {
  return std::to_integer<std::uint8_t>(record[offset]);
}

bool LandsInItsBlock(const std::byte* record) {
  return CellOf(record, TStaticRecLayout::XOffset) < 8 &&
         CellOf(record, TStaticRecLayout::YOffset) < 8;
}

// Gives `use` each record of block (bx, by) with the cell it stands on.
template <typename Use>
void ForEachRecord(std::span<const std::byte> block, std::int64_t bx, std::int64_t by,
                   const Use& use) {
  for (std::size_t at = 0; at < block.size(); at += StaticRecordSize) {
    const std::byte* record = &block[at];
    use(record, bx * 8 + CellOf(record, TStaticRecLayout::XOffset),
        by * 8 + CellOf(record, TStaticRecLayout::YOffset));
  }
}

// The records an entry points at, where the reader holds them or read into `room`.
std::span<const std::byte> Held(StaticsReader& reader, const StaticIndexEntry& e,
                                std::vector<std::byte>& room) {
  std::span<const std::byte> held = reader.Peek(static_cast<std::uint64_t>(e.lookup), e.length);
  if (!held.empty()) return held;
  room.resize(e.length);
  reader.Read(static_cast<std::uint64_t>(e.lookup), room);
  return room;
}

// Block columns read ahead at once: a column of a full facet holds some tens of kilobytes of
// records, and a read each would cost more in calls than in bytes.
constexpr std::int64_t ColumnsReadAhead = 16;

// Whether an entry's records can be read ahead: it has some, whole, inside the file. The others
// are left to the checks, which refuse them in their order.
bool Readable(const StaticIndexEntry& e, std::uint64_t staticsBytes) {
  return HasStatics(e) && e.length % StaticRecordSize == 0 && e.lookup >= 0 &&
         static_cast<std::uint64_t>(e.lookup) + e.length <= staticsBytes;
}

// Gives each block of one block column that has records to `use` with its row, from row y1b on,
// where the reader holds them or read one by one.
template <typename Use>
void ForEachHeldBlock(StaticsReader& reader, std::span<const StaticIndexEntry> column,
                      std::int64_t y1b, std::vector<std::byte>& records, const Use& use) {
  for (std::size_t i = 0; i < column.size(); ++i) {
    const StaticIndexEntry& e = column[i];
    if (!HasStatics(e)) continue;
    use(y1b + static_cast<std::int64_t>(i), Held(reader, e, records));
  }
}

// Reads the records of one block column's blocks, from row y1b to y2b, a column at a time in a
// few large reads, and gives each block that has any to `use` with its row.
template <typename Use>
void ForEachBlockOfColumn(StaticsReader& reader, std::span<const StaticIndexEntry> column,
                          std::int64_t y1b, std::vector<std::byte>& records, const Use& use) {
  reader.ReadAhead(column);
  ForEachHeldBlock(reader, column, y1b, records, use);
}

// Refuses the first record of a block that does not stand on one of the block's 64 cells: it
// could be moved to no cell, and a record that names none is damage the copy would spread.
void CheckRecordsOf(std::span<const std::byte> records, std::int64_t bx, std::int64_t by,
                    const char* role, const std::string& staticsPath) {
  if (EveryRecordInItsBlock(records)) return;
  for (std::size_t at = 0; at < records.size(); at += StaticRecordSize) {
    if (LandsInItsBlock(&records[at])) continue;
    throw InputRefused("Cannot copy statics: record " + std::to_string(at / StaticRecordSize) +
                       " of " + role + " " + BlockName(bx, by) + " in the statics file " +
                       Quoted(staticsPath) + " stands on x " +
                       std::to_string(CellOf(&records[at], TStaticRecLayout::XOffset)) + ", y " +
                       std::to_string(CellOf(&records[at], TStaticRecLayout::YOffset)) +
                       ", outside the block's 8x8 cells.");
  }
}

// The entries of the destination blocks of columns first..last from row y1b to y2b, as the file
// holds them, column after column: one read from the first to the last.
std::vector<StaticIndexEntry> ReadEntries(const OpenStaticIndex& index, std::int64_t first,
                                          std::int64_t last, std::int64_t y1b, std::int64_t y2b) {
  const std::int64_t rowsOfFile = index.geometry.rows;
  const std::int64_t begin = IndexEntryOffset(first, y1b, rowsOfFile);
  const std::int64_t end = IndexEntryOffset(last, y2b, rowsOfFile) +
                           static_cast<std::int64_t>(StaticIndexEntryLayout::Size);
  std::vector<std::byte> bytes(static_cast<std::size_t>(end - begin));
  index.file.ReadAt(static_cast<std::uint64_t>(begin), bytes);
  std::vector<StaticIndexEntry> entries;
  entries.reserve(static_cast<std::size_t>((last - first + 1) * (y2b - y1b + 1)));
  for (std::int64_t bx = first; bx <= last; ++bx) {
    for (std::int64_t by = y1b; by <= y2b; ++by) {
      const auto at = static_cast<std::size_t>(IndexEntryOffset(bx, by, rowsOfFile) - begin);
      entries.push_back(ReadIndexEntry(bytes.data() + at));
    }
  }
  return entries;
}

// Whether destination block (bx, by) keeps any of its own records: all of them with
// --keep-dst-statics, otherwise those outside the target, which leaves none in a block it
// covers whole. The records of a block that keeps none are dropped unread.
bool KeepsOwn(const CopyRequest& r, const CellArea& a, std::int64_t bx, std::int64_t by) {
  return r.keepDestStatics || !a.TargetHoldsBlock(bx, by);
}

// Checks the entries and records of source block columns first..last and counts the records of
// the region each holds into `movedPerColumn` (from the region's first column on), marking their
// cells in `land` (when it is not empty), which covers at least those columns. `goOn()` is asked
// before each column whether to go on.
template <typename GoOn>
void CheckSourceColumns(const StaticsCopyPlan& s, const CellArea& a, std::int64_t first,
                        std::int64_t last, LandShifts& land,
                        std::span<std::uint64_t> movedPerColumn, const GoOn& goOn) {
  const CopyRequest& r = s.request;
  const BlockRegion sb = a.SourceBlocks();
  std::vector<StaticIndexEntry> column;
  std::vector<std::byte> records;
  StaticsReader reader(s.sourceStatics);
  std::vector<StaticIndexEntry> ahead;
  for (std::int64_t bx = first; bx <= last && goOn(); ++bx) {
    if ((bx - first) % ColumnsReadAhead == 0) {
      // The entries checked below, column by column, are read ahead for a few columns at once.
      ahead.clear();
      for (std::int64_t x = bx; x <= std::min(last, bx + ColumnsReadAhead - 1); ++x) {
        for (std::int64_t by = sb.y1b; by <= sb.y2b; ++by) {
          const StaticIndexEntry& e = s.sourceIndex.At(static_cast<int>(x), static_cast<int>(by));
          ahead.push_back(Readable(e, s.sourceStaticsBytes) ? e : StaticIndexEntry{});
        }
      }
      reader.ReadAhead(ahead);
    }
    std::uint64_t& moved = movedPerColumn[static_cast<std::size_t>(bx - sb.x1b)];
    column.clear();
    for (std::int64_t by = sb.y1b; by <= sb.y2b; ++by) {
      column.push_back(s.sourceIndex.At(static_cast<int>(bx), static_cast<int>(by)));
      CheckEntry(column.back(), bx, by, s.sourceIndex.geometry, "source", r.sourceStaidxPath,
                 s.sourceStaticsBytes, r.sourceStaticsPath);
    }
    ForEachHeldBlock(
        reader, column, sb.y1b, records, [&](std::int64_t by, std::span<const std::byte> block) {
          CheckRecordsOf(block, bx, by, "source", r.sourceStaticsPath);
          if (land.Empty() && a.SourceHoldsBlock(bx, by)) {
            moved += block.size() / StaticRecordSize;
            return;
          }
          ForEachRecord(block, bx, by, [&](const std::byte*, std::int64_t x, std::int64_t y) {
            if (!a.InSource(x, y)) return;
            ++moved;
            // Only the cells that hold statics keep their land's shift.
            if (!land.Empty()) land.Mark(x, y);
          });
        });
  }
}

// Checks the entries of the destination blocks the target touches and the records of those that
// keep any of their own, and counts the records each column keeps into `keptPerColumn`.
void CheckDestinationColumns(const StaticsCopyPlan& s, const CellArea& a,
                             std::span<std::uint64_t> keptPerColumn) {
  const CopyRequest& r = s.request;
  std::vector<StaticIndexEntry> column;
  std::vector<std::byte> records;
  const BlockRegion tb = a.TargetBlocks();
  StaticsReader destReader(s.destStatics);
  const auto rows = static_cast<std::size_t>(tb.y2b - tb.y1b + 1);
  std::vector<StaticIndexEntry> group, ahead;
  for (std::int64_t bx = tb.x1b; bx <= tb.x2b; ++bx) {
    const auto inGroup = static_cast<std::size_t>((bx - tb.x1b) % ColumnsReadAhead);
    if (inGroup == 0) {
      // A few columns' entries in one read, and the records of theirs the copy reads, read ahead
      // at once; each column's entries are checked below, in their order.
      const std::int64_t last = std::min(tb.x2b, bx + ColumnsReadAhead - 1);
      group = ReadEntries(s.destIndex, bx, last, tb.y1b, tb.y2b);
      ahead.clear();
      for (std::size_t i = 0; i < group.size(); ++i) {
        const std::int64_t x = bx + static_cast<std::int64_t>(i / rows);
        const std::int64_t y = tb.y1b + static_cast<std::int64_t>(i % rows);
        const bool read = KeepsOwn(r, a, x, y) && Readable(group[i], s.destStaticsBytes);
        ahead.push_back(read ? group[i] : StaticIndexEntry{});
      }
      destReader.ReadAhead(ahead);
    }
    std::uint64_t& kept = keptPerColumn[static_cast<std::size_t>(bx - tb.x1b)];
    column.assign(group.begin() + static_cast<std::ptrdiff_t>(inGroup * rows),
                  group.begin() + static_cast<std::ptrdiff_t>((inGroup + 1) * rows));
    for (std::size_t i = 0; i < column.size(); ++i) {
      const std::int64_t by = tb.y1b + static_cast<std::int64_t>(i);
      CheckEntry(column[i], bx, by, s.destIndex.geometry, "destination", r.destStaidxPath,
                 s.destStaticsBytes, r.destStaticsPath);
      // Not read by the copy, so not read here.
      if (!KeepsOwn(r, a, bx, by)) column[i] = StaticIndexEntry{};
    }
    ForEachHeldBlock(destReader, column, tb.y1b, records,
                     [&](std::int64_t by, std::span<const std::byte> block) {
                       CheckRecordsOf(block, bx, by, "destination", r.destStaticsPath);
                       if (r.keepDestStatics) {
                         kept += block.size() / StaticRecordSize;
                         return;
                       }
                       ForEachRecord(block, bx, by,
                                     [&](const std::byte*, std::int64_t x, std::int64_t y) {
                                       if (!a.InTarget(x, y)) ++kept;
                                     });
                     });
  }
}

// Reads every record of the blocks the copy reads, checking each entry and record, counts the
// records it appends and marks the cells whose land the moved ones follow. No record is kept:
// the stage reads them again.
void CheckAndCount(CellCopyPlan& plan, const CellArea& a) {
  StaticsCopyPlan& s = plan.statics;
  // Two halves at once: the first source columns, and the others with the destination's after
  // them, so that a refusal names what a pass in that order would have met first. A destination
  // column costs about a quarter of a source column: only its entries and the records of the
  // blocks that keep some of their own are read. The second half marks its cells in land of its
  // own, taken in once both are done.
  const BlockRegion sb = a.SourceBlocks();
  const BlockRegion tb = a.TargetBlocks();
  const std::int64_t sourceColumns = sb.x2b - sb.x1b + 1;
  const std::int64_t split =
      sb.x1b + std::min(sourceColumns, (4 * sourceColumns + (tb.x2b - tb.x1b + 1)) / 8);
  LandShifts tailLand;
  if (!plan.land.Empty() && split <= sb.x2b) {
    tailLand = LandShifts(std::max(a.x1, split * 8), a.y1, a.x2, a.y2);
  }
  plan.movedPerColumn.assign(static_cast<std::size_t>(sourceColumns), 0);
  plan.keptPerColumn.assign(static_cast<std::size_t>(tb.x2b - tb.x1b + 1), 0);
  RunInHalves(
      [&] {
        CheckSourceColumns(s, a, sb.x1b, split - 1, plan.land, plan.movedPerColumn,
                           [] { return true; });
      },
      [&](const std::stop_token& stop) {
        const auto goOn = [&stop] { return !stop.stop_requested(); };
        CheckSourceColumns(s, a, split, sb.x2b, tailLand, plan.movedPerColumn, goOn);
        if (goOn()) CheckDestinationColumns(s, a, plan.keptPerColumn);
      });
  plan.land.Include(tailLand);
  plan.movedRecords = std::reduce(plan.movedPerColumn.begin(), plan.movedPerColumn.end());
  s.appendedBytes =
      (plan.movedRecords + std::reduce(plan.keptPerColumn.begin(), plan.keptPerColumn.end())) *
      StaticRecordSize;
}

void CheckSourceMapHoldsTheRegion(const CopyRequest& r, const DirectMapFile& map) {
  const std::int64_t bpc = r.sourceBlocksPerColumn;
  if (bpc < 1 || r.y2 >= bpc * 8 ||
      CellOffset(r.x2, r.y2, bpc) + static_cast<std::int64_t>(MapCellLayout::Size) >
          static_cast<std::int64_t>(map.Size())) {
    throw InputRefused("Region does not fit into the source map file.");
  }
}

// Where the map is not copied, the land of each source cell that holds statics moves as the
// mode would move it if it were: drawn cell by cell, column by column as the map copy draws.
void ReadLandShifts(const DirectMapFile& map, const CopyRequest& r, LandShifts& land) {
  const std::int64_t bpc = r.sourceBlocksPerColumn;
  const std::int64_t firstRow = r.y1 / 8;
  std::vector<std::byte> span(static_cast<std::size_t>((r.y2 / 8 - firstRow + 1) * BlockBytes));
  const std::uint64_t mapBytes = map.Size();
  for (std::int64_t bx = r.x1 / 8; bx <= r.x2 / 8; ++bx) {
    // The region's cells all lie before the image's end, even where its last block is cut.
    const auto offset = static_cast<std::uint64_t>((bx * bpc + firstRow) * BlockBytes);
    map.ReadAt(offset, std::span(span).first(static_cast<std::size_t>(
                           std::min<std::uint64_t>(span.size(), mapBytes - offset))));
    for (std::int64_t x = std::max<std::int64_t>(r.x1, bx * 8);
         x <= std::min<std::int64_t>(r.x2, bx * 8 + 7); ++x) {
      for (std::int64_t y = r.y1; y <= r.y2; ++y) {
        if (!land.Marked(x, y)) continue;
        const std::byte* cell = span.data() + (y / 8 - firstRow) * BlockBytes +
                                MapBlockLayout::CellsOffset +
                                CellIndex(x, y) * static_cast<std::int64_t>(MapCellLayout::Size);
        const std::int8_t z = ReadI8(cell + MapCellLayout::ZOffset);
        land.Set(x, y, NewAltitude(r.mode, z, r.z1, r.z2) - z);
      }
    }
  }
}

// Moves the records block column by block column of the source: each source column's records
// go to the (at most two) destination columns its cells land in, and a destination column is
// written once no later source column can add to it.
class CellMover {
 public:
  // Moves the records of source block columns first..last, reading them with `source` and
  // appending with `dest`.
  CellMover(const CopyRequest& r, const LandShifts& land, const StaticIndexTable& sourceTable,
            StaticIndexTable& destTable, StaticsReader& source, BatchWriter& dest,
            const DirectFile& destStatics, std::int64_t first, std::int64_t last)
      : r_(r),
        a_(AreaOf(r)),
        sb_(a_.SourceBlocks()),
        tb_(a_.TargetBlocks()),
        land_(land),
        sourceTable_(sourceTable),
        destTable_(destTable),
        source_(source),
        dest_(dest),
        destReader_(destStatics),
        first_(first),
        last_(last),
        nextColumn_(tb_.x1b) {}

  // `step(bx)` is called before each source column and says whether to go on.
  template <typename Step>
  void Run(const Step& step) {
    for (std::int64_t bx = first_; bx <= last_ && step(bx); ++bx) {
      if (a_.MovesByBlocks()) {
        MoveColumnByBlocks(bx);
      } else {
        GatherColumn(bx);
        // The next source column's first cell lands in the first column that may still grow.
        const std::int64_t open =
            bx == sb_.x2b ? tb_.x2b + 1 : (std::max<std::int64_t>(a_.x1, (bx + 1) * 8) + Dx()) / 8;
        while (nextColumn_ < open) WriteColumn();
      }
    }
  }

 private:
  // The moved records of one destination column, block row by block row.
  using Column = std::vector<std::vector<std::byte>>;

  std::int64_t Dx() const { return a_.tx1 - a_.x1; }
  std::int64_t Dy() const { return a_.ty1 - a_.y1; }
  std::size_t TargetRows() const { return static_cast<std::size_t>(tb_.y2b - tb_.y1b + 1); }

  std::span<const StaticIndexEntry> ColumnOf(const StaticIndexTable& table, std::int64_t bx,
                                             const BlockRegion& blocks) const {
    // A block column's entries stand one after another in the table.
    return {&table.At(static_cast<int>(bx), static_cast<int>(blocks.y1b)),
            static_cast<std::size_t>(blocks.y2b - blocks.y1b + 1)};
  }

  void GatherColumn(std::int64_t bx) {
    ForEachBlockOfColumn(source_, ColumnOf(sourceTable_, bx, sb_), sb_.y1b, records_,
                         [&](std::int64_t by, std::span<const std::byte> block) {
                           ForEachRecord(
                               block, bx, by,
                               [&](const std::byte* record, std::int64_t x, std::int64_t y) {
                                 if (!a_.InSource(x, y)) return;
                                 const std::int64_t tx = x + Dx(), ty = y + Dy();
                                 // A source block's records land in one or two destination
                                 // columns: the last one found is asked for first.
                                 if (tx / 8 != lastColumn_) {
                                   lastColumn_ = tx / 8;
                                   lastPending_ = &Pending(lastColumn_);
                                 }
                                 std::vector<std::byte>& into =
                                     (*lastPending_)[static_cast<std::size_t>(ty / 8 - tb_.y1b)];
                                 const std::size_t end = into.size();
                                 into.insert(into.end(), record, record + StaticRecordSize);
                                 std::byte* moved = into.data() + end;
                                 moved[TStaticRecLayout::XOffset] = static_cast<std::byte>(tx % 8);
                                 moved[TStaticRecLayout::YOffset] = static_cast<std::byte>(ty % 8);
                                 if (!land_.Empty()) {
                                   std::byte* z = moved + TStaticRecLayout::ZOffset;
                                   WriteI8(z, SaturatedAltitude(ReadI8(z) + land_.At(x, y)));
                                 }
                               });
                         });
  }

  // Points a touched destination block's entry at `bytes` appended to the statics and gives their
  // room; a block left with none gets no room and the entry of a block without statics.
  std::byte* PointAtAppended(StaticIndexEntry& e, std::size_t bytes) {
    if (bytes == 0) {
      e.lookup = StaticIndexEntryLayout::NoStatics;
      e.length = 0;
      return nullptr;
    }
    // The plan counted every byte appended and refused a file that would grow past Lookup.
    e.lookup = static_cast<std::int32_t>(dest_.End());
    e.length = static_cast<std::uint32_t>(bytes);
    return dest_.Extend(bytes).data();
  }

  // Whether destination block (bx, by) may keep records of its own: a block the target covers
  // whole keeps none unless they are all kept.
  bool KeepsOwn(std::int64_t bx, std::int64_t by) const {
    return quorvane::KeepsOwn(r_, a_, bx, by);
  }

  // Reads ahead the records of a few source columns from bx on.
  void ReadAheadSource(std::int64_t bx) {
    ahead_.clear();
    for (std::int64_t x = bx; x <= std::min(last_, bx + ColumnsReadAhead - 1); ++x) {
      const std::span<const StaticIndexEntry> column = ColumnOf(sourceTable_, x, sb_);
      ahead_.insert(ahead_.end(), column.begin(), column.end());
    }
    source_.ReadAhead(ahead_);
  }

  // Reads ahead the records that may stay in destination column bx, before any entry of the
  // column changes.
  void ReadAheadOwn(std::int64_t bx, std::int64_t columns = 1) {
    kept_.clear();
    for (std::int64_t x = bx; x < bx + columns; ++x) {
      const std::span<const StaticIndexEntry> old = ColumnOf(destTable_, x, tb_);
      for (std::size_t i = 0; i < old.size(); ++i) {
        if (KeepsOwn(x, tb_.y1b + static_cast<std::int64_t>(i))) kept_.push_back(old[i]);
      }
    }
    destReader_.ReadAhead(kept_);
  }

  // A move by whole blocks gives each destination block the records of one source block, on the
  // same cells of it: a source column is one destination column, and each of its blocks is
  // written as soon as it is read, with what stays of the destination's block before it. The
  // bytes appended are those the gathering way appends.
  void MoveColumnByBlocks(std::int64_t bx) {
    const std::int64_t dbx = bx + Dx() / 8;
    const std::int64_t rowShift = Dy() / 8;
    if ((bx - first_) % ColumnsReadAhead == 0) {
      // None of the destination columns read ahead has changed yet: they come in order.
      const std::int64_t columns = std::min(last_, bx + ColumnsReadAhead - 1) - bx + 1;
      ReadAheadOwn(dbx, columns);
      ReadAheadSource(bx);
    }
    const std::span<const StaticIndexEntry> from = ColumnOf(sourceTable_, bx, sb_);
    for (std::int64_t by = sb_.y1b; by <= sb_.y2b; ++by) {
      const std::int64_t dby = by + rowShift;
      StaticIndexEntry& e = destTable_.At(static_cast<int>(dbx), static_cast<int>(dby));
      std::span<const std::byte> own;
      if (HasStatics(e) && KeepsOwn(dbx, dby)) own = Held(destReader_, e, records_);
      const StaticIndexEntry& s = from[static_cast<std::size_t>(by - sb_.y1b)];
      std::span<const std::byte> moved;
      if (HasStatics(s)) moved = Held(source_, s, block_);

      const bool allOwn = r_.keepDestStatics;
      const bool allMoved = a_.SourceHoldsBlock(bx, by);
      std::size_t ownBytes = allOwn ? own.size() : 0;
      if (!allOwn) {
        ForEachRecord(own, dbx, dby, [&](const std::byte*, std::int64_t x, std::int64_t y) {
          if (!a_.InTarget(x, y)) ownBytes += StaticRecordSize;
        });
      }
      std::size_t movedBytes = allMoved ? moved.size() : 0;
      if (!allMoved) {
        ForEachRecord(moved, bx, by, [&](const std::byte*, std::int64_t x, std::int64_t y) {
          if (a_.InSource(x, y)) movedBytes += StaticRecordSize;
        });
      }
      std::byte* out = PointAtAppended(e, ownBytes + movedBytes);
      if (out == nullptr) continue;
      if (allOwn) {
        out = std::copy(own.begin(), own.end(), out);
      } else {
        ForEachRecord(own, dbx, dby, [&](const std::byte* record, std::int64_t x, std::int64_t y) {
          if (!a_.InTarget(x, y)) out = std::copy(record, record + StaticRecordSize, out);
        });
      }
      if (allMoved && land_.Empty()) {
        std::copy(moved.begin(), moved.end(), out);
        continue;
      }
      ForEachRecord(moved, bx, by, [&](const std::byte* record, std::int64_t x, std::int64_t y) {
        if (!allMoved && !a_.InSource(x, y)) return;
        std::copy(record, record + StaticRecordSize, out);
        if (!land_.Empty()) {
          std::byte* z = out + TStaticRecLayout::ZOffset;
          WriteI8(z, SaturatedAltitude(ReadI8(z) + land_.At(x, y)));
        }
        out += StaticRecordSize;
      });
    }
  }

  Column& Pending(std::int64_t bx) {
    const auto at = static_cast<std::size_t>(bx - nextColumn_);
    while (pending_.size() <= at) {
      if (spare_.empty()) {
        pending_.emplace_back(TargetRows());
      } else {
        pending_.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    return pending_[at];
  }

  // Writes the blocks of destination column nextColumn_: what stays of each, then what moved in.
  void WriteColumn() {
    const std::int64_t bx = nextColumn_;
    Column& moved = Pending(bx);
    ReadAheadOwn(bx);
    for (std::int64_t by = tb_.y1b; by <= tb_.y2b; ++by) {
      StaticIndexEntry& e = destTable_.At(static_cast<int>(bx), static_cast<int>(by));
      block_.clear();
      if (HasStatics(e) && KeepsOwn(bx, by)) {
        const std::span<const std::byte> held = Held(destReader_, e, records_);
        if (r_.keepDestStatics) {
          block_.assign(held.begin(), held.end());
        } else {
          ForEachRecord(held, bx, by, [&](const std::byte* record, std::int64_t x, std::int64_t y) {
            if (!a_.InTarget(x, y)) {
              block_.insert(block_.end(), record, record + StaticRecordSize);
            }
          });
        }
      }
      const std::vector<std::byte>& in = moved[static_cast<std::size_t>(by - tb_.y1b)];
      std::byte* out = PointAtAppended(e, block_.size() + in.size());
      if (out == nullptr) continue;
      std::copy(in.begin(), in.end(), std::copy(block_.begin(), block_.end(), out));
    }
    // Kept with its rows' room for a later column: a column's worth of small allocations for
    // every column of a facet cost more than the copying itself.
    for (std::vector<std::byte>& row : moved) row.clear();
    spare_.push_back(std::move(moved));
    pending_.pop_front();
    ++nextColumn_;
    lastColumn_ = -1;
  }

  const CopyRequest& r_;
  const CellArea a_;
  const BlockRegion sb_, tb_;
  const LandShifts& land_;
  const StaticIndexTable& sourceTable_;
  StaticIndexTable& destTable_;
  StaticsReader& source_;
  BatchWriter& dest_;
  StaticsReader destReader_;
  const std::int64_t first_, last_;
  // The destination columns from nextColumn_ on that have moved records waiting.
  std::deque<Column> pending_;
  std::vector<Column> spare_;  // written columns, emptied, to be used again
  // The destination column the last moved record went to; a deque keeps its elements in place
  // as it grows at the end.
  std::int64_t lastColumn_ = -1;
  Column* lastPending_ = nullptr;
  std::int64_t nextColumn_;
  std::vector<std::byte> records_, block_;
  std::vector<StaticIndexEntry> kept_;   // the entries of a column whose records are read
  std::vector<StaticIndexEntry> ahead_;  // the entries of the source columns read ahead
};

// Shows the source column the copy is at; false when the window stopped it.
void ShowColumn(ProgressWindow& window, const BlockRegion& sb, std::int64_t bx,
                std::int64_t lastColumn) {
  window.SetInfo("Copying statics cell by cell (" + std::to_string(bx * 8) + "/" +
                 std::to_string(sb.y1b * 8) + ")-(" + std::to_string(bx * 8 + 7) + "/" +
                 std::to_string(sb.y2b * 8 + 7) + ")");
  window.SetPercent(Percent(bx - sb.x1b, lastColumn - sb.x1b + 1));
  window.ProcessMessages();
}

// Moves the records. A move by whole blocks gives each source column's records to one
// destination column, whose appended bytes the check counted: the two halves of the columns are
// moved at once, the second appending from where the first will end. Other moves gather each
// destination column from up to two source columns, in order.
void MoveCells(const CellCopyPlan& plan, const StaticIndexTable& sourceTable,
               StaticIndexTable& destTable, StaticsFiles& files, ProgressWindow& window) {
  const StaticsCopyPlan& s = plan.statics;
  const CellArea a = AreaOf(s.request);
  const BlockRegion sb = a.SourceBlocks();
  if (!a.MovesByBlocks()) {
    CellMover(s.request, plan.land, sourceTable, destTable, files.Source(), files.Destination(),
              s.destStatics, sb.x1b, sb.x2b)
        .Run([&](std::int64_t bx) {
          ShowColumn(window, sb, bx, sb.x2b);
          return true;
        });
    window.SetPercent(100);
    return;
  }
  // The destination column of source column bx is as far from the target's first as bx is from
  // the region's. The first half takes the columns that append the first half of the records.
  const std::uint64_t records = s.appendedBytes / StaticRecordSize;
  std::size_t headColumns = 0;
  std::uint64_t headRecords = 0;
  while (headColumns < plan.movedPerColumn.size() && headRecords * 2 < records) {
    headRecords += plan.movedPerColumn[headColumns] + plan.keptPerColumn[headColumns];
    ++headColumns;
  }
  const std::int64_t split = sb.x1b + static_cast<std::int64_t>(headColumns);
  BatchWriter& headWriter = files.Destination();
  const std::uint64_t tailStart = headWriter.End() + headRecords * StaticRecordSize;
  RunInHalves(
      [&] {
        CellMover(s.request, plan.land, sourceTable, destTable, files.Source(), headWriter,
                  s.destStatics, sb.x1b, split - 1)
            .Run([&](std::int64_t bx) {
              ShowColumn(window, sb, bx, split - 1);
              return true;
            });
      },
      [&](const std::stop_token& stop) {
        StaticsReader source(files.SourceFile());
        BatchWriter tailWriter(files.DestinationFile(), tailStart);
        CellMover(s.request, plan.land, sourceTable, destTable, source, tailWriter, s.destStatics,
                  split, sb.x2b)
            .Run([&stop](std::int64_t) { return !stop.stop_requested(); });
        // A half stopped because the first failed leaves what it gathered unwritten.
        if (!stop.stop_requested()) tailWriter.Flush();
      });
  // The second half's records were put where the first half's end: it must end there.
  if (headWriter.End() != tailStart) {
    throw std::logic_error("the cell copy's first half appended other bytes than were counted");
  }
  window.SetPercent(100);
}

}  // namespace

CellCopyPlan PlanCellCopy(const CopyRequest& request, CommandOutputs& outputs, bool mapCopied) {
  CellCopyPlan plan{.statics = OpenStaticsCopy(request),
                    .land = {},
                    .sourceMap = {},
                    .movedRecords = 0,
                    .movedPerColumn = {},
                    .keptPerColumn = {}};
  StaticsCopyPlan& s = plan.statics;
  const CopyRequest& r = s.request;
  const CellArea a = AreaOf(r);
  CheckCellBlocksInside(a.SourceBlocks(), a.TargetBlocks(), s.sourceIndex.geometry,
                        s.destIndex.geometry);
  const bool follows = r.staticsFollowLand && r.mode != AltitudeMode::KeepAltitude;
  if (follows) plan.land = LandShifts(r.x1, r.y1, r.x2, r.y2);
  CheckAndCount(plan, a);
  CheckGrowth(s.destStaticsBytes, s.appendedBytes, r.destStaticsPath);

  if (follows) {
    plan.land.Seal();
    if (!mapCopied) {
      plan.sourceMap =
          r.wholeFile ? DirectMapFile::OpenToRead(r.sourceMapPath)
                      : DirectMapFile::Open(r.sourceMapPath, OpenMode::ReadOnly, "Read source map");
      CheckSourceMapHoldsTheRegion(r, *plan.sourceMap);
    }
  }
  AddStaticsOutputs(s, outputs);
  return plan;
}

std::uint64_t CopyStaticCells(CellCopyPlan& plan, ProgressWindows& progress) {
  StaticsCopyPlan& s = plan.statics;
  RunStaticsStage(s, progress,
                  [&plan, &s](const StaticIndexTable& sourceTable, StaticIndexTable& destTable,
                              StaticsFiles& files, ProgressWindow& window) {
                    if (plan.sourceMap) {
                      window.SetInfo("Reading the source map's altitudes ...");
                      window.ProcessMessages();
                      ReadLandShifts(*plan.sourceMap, s.request, plan.land);
                      plan.sourceMap->Close();
                    }
                    MoveCells(plan, sourceTable, destTable, files, window);
                  });
  return plan.movedRecords;
}

}  // namespace quorvane
