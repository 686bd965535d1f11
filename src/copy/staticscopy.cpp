#include "copy/staticscopy.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "copy/altitude.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/interrupt.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::size_t RecordSize = TStaticRecLayout::Size;
constexpr const char* LengthNotMultiple =
    "StaticPointer.Length is not a multiple of SizeOf(TStaticRec)";
// Lookup is a signed 32-bit field: nothing can be appended where it could not point.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();

// Both modes batch their I/O; the bytes that end up in the files are those of the
// block-by-block algorithm. Direct mode merges the reads of one block column into spans across
// small gaps; appends are collected and written in large pieces at the end of the file, and a
// long run of them is written from where it already stands in memory.
constexpr std::uint64_t ReadGap = 16 * 1024;
constexpr std::uint64_t LargestReadSpan = 4 * 1024 * 1024;
constexpr std::size_t LargestPrefetch = 16 * 1024 * 1024;
constexpr std::size_t AppendBatch = 1024 * 1024;
constexpr std::size_t WrittenWhereItStands = AppendBatch / 4;
// Whole-file mode copies the destination's old bytes into its new version in pieces this big.
constexpr std::uint64_t CopyPiece = 1024 * 1024;

// The region in blocks; the blocks that hold the region's first and last cells are whole.
struct BlockRegion {
  std::int64_t x1b, y1b, x2b, y2b, dxb, dyb;
};

BlockRegion RegionOf(const CopyRequest& r) {
  return {r.x1 / 8, r.y1 / 8, r.x2 / 8, r.y2 / 8, r.destX / 8, r.destY / 8};
}

std::string BlockName(std::int64_t bx, std::int64_t by) {
  return "block (" + std::to_string(bx) + ", " + std::to_string(by) + ") at cells (" +
         std::to_string(bx * 8) + "/" + std::to_string(by * 8) + ")";
}

std::string MapSize(const IndexGeometry& g) {
  return std::to_string(g.columns) + " block columns and " + std::to_string(g.rows) + " block rows";
}

bool Inside(std::int64_t value, int count) { return value >= 0 && value < count; }

// Refuses the first block of the region, in copy order, that lies outside the source map or
// would land outside the destination map: neither has an entry for it in its file.
void CheckBlocksInside(const BlockRegion& region, const IndexGeometry& source,
                       const IndexGeometry& dest) {
  // The region is a rectangle: when its corner blocks lie inside both maps, all blocks do, and
  // only a refusal needs to find the first one that does not.
  const std::int64_t dx2b = region.x2b - region.x1b + region.dxb;
  const std::int64_t dy2b = region.y2b - region.y1b + region.dyb;
  if (Inside(region.x1b, source.columns) && Inside(region.x2b, source.columns) &&
      Inside(region.y1b, source.rows) && Inside(region.y2b, source.rows) &&
      Inside(region.dxb, dest.columns) && Inside(dx2b, dest.columns) &&
      Inside(region.dyb, dest.rows) && Inside(dy2b, dest.rows)) {
    return;
  }
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    const std::int64_t dbx = bx - region.x1b + region.dxb;
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const std::int64_t dby = by - region.y1b + region.dyb;
      if (!Inside(bx, source.columns) || !Inside(by, source.rows)) {
        throw InputRefused("Cannot copy statics: " + BlockName(bx, by) +
                           " lies outside the source map, which has " + MapSize(source) + ".");
      }
      if (!Inside(dbx, dest.columns) || !Inside(dby, dest.rows)) {
        throw InputRefused("Cannot copy statics: " + BlockName(bx, by) + " would land on " +
                           BlockName(dbx, dby) + ", outside the destination map, which has " +
                           MapSize(dest) + ".");
      }
    }
  }
}

// Refuses the first source entry of the region, in copy order, that cannot be read whole;
// returns the number of bytes the copy will append.
std::uint64_t CheckSourceEntries(const BlockRegion& region, const StaticIndexFile& index,
                                 const std::string& indexPath, std::uint64_t sourceBytes,
                                 const std::string& sourcePath) {
  std::uint64_t total = 0;
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const StaticIndexEntry e = index.At(static_cast<int>(bx), static_cast<int>(by));
      if (e.lookup == StaticIndexEntryLayout::NoStatics) continue;
      if (e.length % RecordSize != 0) {
        throw IoError(std::string(LengthNotMultiple) + ": entry " +
                      std::to_string(bx * index.geometry.rows + by) + " of the static index " +
                      Quoted(indexPath) + ", source " + BlockName(bx, by) + ", has Length " +
                      std::to_string(e.length) + ".");
      }
      if (e.length == 0) continue;
      if (e.lookup < 0 || static_cast<std::uint64_t>(e.lookup) + e.length > sourceBytes) {
        throw IoError("Cannot copy statics: the statics of source " + BlockName(bx, by) +
                      " (Lookup " + std::to_string(e.lookup) + ", Length " +
                      std::to_string(e.length) + ") lie outside the source statics file " +
                      Quoted(sourcePath) + " of " + std::to_string(sourceBytes) + " bytes.");
      }
      total += e.length;
    }
  }
  return total;
}

void CheckGrowth(std::uint64_t destBytes, std::uint64_t appended, const std::string& destPath) {
  if (destBytes + appended > LargestLookup) {
    throw InputRefused("Cannot copy statics: the destination statics file " + Quoted(destPath) +
                       " would grow to " + std::to_string(destBytes + appended) +
                       " bytes, past the " + std::to_string(LargestLookup) +
                       " bytes a static index entry can point at.");
  }
}

DirectFile OpenStatics(const std::string& path, OpenMode mode, bool wholeFile,
                       const std::string& operation) {
  if (!wholeFile) return DirectFile::Open(path, mode, operation);
  // A whole-file load that fails is a plain file error, not the direct-access report.
  try {
    return DirectFile::Open(path, mode, operation);
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot open file");
  }
}

// Where a block's records are read from: the source statics file, a span at a time.
class StaticsSource {
 public:
  virtual ~StaticsSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual void Read(std::uint64_t offset, std::span<std::byte> out) = 0;
  // The bytes where they already stand in memory, valid until the next ReadAhead; empty when
  // they do not.
  virtual std::span<const std::byte> Peek(std::uint64_t offset, std::size_t bytes) = 0;
  // Told the entries whose statics the next reads ask for, so that they can be read ahead.
  virtual void ReadAhead(std::span<const StaticIndexEntry> /*entries*/) {}
};

class FileSource final : public StaticsSource {
 public:
  explicit FileSource(const DirectFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const override { return size_; }

  void Read(std::uint64_t offset, std::span<std::byte> out) override {
    const std::span<const std::byte> ahead = Peek(offset, out.size());
    if (ahead.empty() && !out.empty()) return file_.ReadAt(offset, out);
    std::copy(ahead.begin(), ahead.end(), out.begin());
  }

  std::span<const std::byte> Peek(std::uint64_t offset, std::size_t bytes) override {
    // Blocks mostly follow each other in the file: the span of the last read comes first.
    if (last_ < spans_.size() && Holds(spans_[last_], offset, bytes)) {
      return View(spans_[last_], offset, bytes);
    }
    // The last span starting at or before the offset is the only one that can hold it.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), offset,
                               [](std::uint64_t o, const Span& s) { return o < s.offset; });
    if (it != spans_.begin() && Holds(*std::prev(it), offset, bytes)) {
      last_ = static_cast<std::size_t>(std::prev(it) - spans_.begin());
      return View(spans_[last_], offset, bytes);
    }
    return {};
  }

  void ReadAhead(std::span<const StaticIndexEntry> entries) override {
    // Statics are usually stored in the order of their blocks: then the entries are merged as
    // they come, otherwise their ranges are sorted first.
    std::uint64_t previous = 0;
    const bool inOrder = std::all_of(entries.begin(), entries.end(), [&](const auto& e) {
      if (!HasStatics(e)) return true;
      const bool after = static_cast<std::uint64_t>(e.lookup) >= previous;
      previous = static_cast<std::uint64_t>(e.lookup);
      return after;
    });
    if (inOrder) {
      MergeSpans([&](const auto& add) {
        for (const StaticIndexEntry& e : entries) {
          if (HasStatics(e)) add(static_cast<std::uint64_t>(e.lookup), e.length);
        }
      });
    } else {
      ranges_.clear();
      for (const StaticIndexEntry& e : entries) {
        if (HasStatics(e)) ranges_.emplace_back(static_cast<std::uint64_t>(e.lookup), e.length);
      }
      std::sort(ranges_.begin(), ranges_.end());
      MergeSpans([&](const auto& add) {
        for (const auto& [offset, length] : ranges_) add(offset, length);
      });
    }
    ReadSpans();
  }

 private:
  static bool HasStatics(const StaticIndexEntry& e) {
    return e.lookup != StaticIndexEntryLayout::NoStatics && e.length > 0;
  }

  // Merges byte ranges, given in ascending order, into spans across small gaps.
  template <typename ForEachRange>
  void MergeSpans(const ForEachRange& forEachRange) {
    merged_.clear();
    bool open = false;
    Span current{};
    forEachRange([&](std::uint64_t offset, std::uint64_t length) {
      if (open) {
        const std::uint64_t end = std::max(current.offset + current.size, offset + length);
        if (offset <= current.offset + current.size + ReadGap &&
            end - current.offset <= LargestReadSpan) {
          current.size = end - current.offset;
          return;
        }
        merged_.push_back(current);
      }
      current = {offset, length, 0};
      open = true;
    });
    if (open) merged_.push_back(current);
  }

  // Reads the merged spans ahead, in as few reads as is sensible. Spans that do not fit the
  // prefetch buffer are left to Read.
  void ReadSpans() {
    spans_.clear();
    last_ = 0;
    std::size_t total = 0;
    for (Span& span : merged_) {
      if (total + span.size > LargestPrefetch) continue;
      span.at = total;
      total += static_cast<std::size_t>(span.size);
      spans_.push_back(span);
    }
    if (total > capacity_) {
      buffer_ = std::make_unique_for_overwrite<std::byte[]>(total);
      capacity_ = total;
    }
    for (const Span& span : spans_) {
      file_.ReadAt(span.offset, {buffer_.get() + span.at, static_cast<std::size_t>(span.size)});
    }
  }

  struct Span {
    std::uint64_t offset;
    std::uint64_t size;
    std::size_t at;  // where its bytes start in buffer_
  };

  static bool Holds(const Span& s, std::uint64_t offset, std::size_t bytes) {
    return offset >= s.offset && offset + bytes <= s.offset + s.size;
  }
  std::span<const std::byte> View(const Span& s, std::uint64_t offset, std::size_t bytes) const {
    return {buffer_.get() + s.at + (offset - s.offset), bytes};
  }

  const DirectFile& file_;
  std::uint64_t size_;
  std::vector<Span> merged_;
  std::vector<Span> spans_;  // in ascending offsets, not overlapping
  std::size_t last_ = 0;     // the span the last read came from
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Where blocks are appended: the end of a statics file, the destination itself in direct mode
// and its new version in whole-file mode. Appends are collected and written in large pieces.
class StaticsAppender {
 public:
  StaticsAppender(DirectFile& file, std::uint64_t end)
      : file_(file),
        written_(end),
        buffer_(std::make_unique_for_overwrite<std::byte[]>(InitialRoom)),
        capacity_(InitialRoom) {}

  // The size of the file with everything appended so far.
  std::uint64_t End() const { return written_ + used_; }

  // Room for `bytes` more at the end, which the caller fills before it asks again.
  std::span<std::byte> Extend(std::size_t bytes) {
    if (used_ >= AppendBatch) Flush();
    if (used_ + bytes > capacity_) Grow(used_ + bytes);
    std::byte* room = buffer_.get() + used_;
    used_ += bytes;
    return {room, bytes};
  }

  // Appends bytes that stand elsewhere in memory, without copying them first.
  void Write(std::span<const std::byte> bytes) {
    Flush();
    file_.WriteAt(written_, bytes);
    written_ += bytes.size();
  }

  void Flush() {
    if (used_ == 0) return;
    file_.WriteAt(written_, {buffer_.get(), used_});
    written_ += used_;
    used_ = 0;
  }

 private:
  // A batch and one block of the usual size past it fit without growing.
  static constexpr std::size_t InitialRoom = AppendBatch + StaticBlock::UsualRecords * RecordSize;

  void Grow(std::size_t needed) {
    const std::size_t capacity = std::max(needed, 2 * capacity_);
    auto bigger = std::make_unique_for_overwrite<std::byte[]>(capacity);
    std::memcpy(bigger.get(), buffer_.get(), used_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }

  DirectFile& file_;
  std::uint64_t written_;
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// The byte length of the block's records; 0 for an entry with Lookup -1 or Length 0. Throws
// IoError for a Length that is not a multiple of 7 or bytes past the source's end.
std::uint32_t RecordBytes(const StaticIndexEntry& entry, std::uint64_t sourceBytes) {
  if (entry.lookup == StaticIndexEntryLayout::NoStatics) return 0;
  if (entry.length % RecordSize != 0) throw IoError(LengthNotMultiple);
  if (entry.length == 0) return 0;
  if (entry.lookup < 0 || static_cast<std::uint64_t>(entry.lookup) + entry.length > sourceBytes) {
    throw IoError("The statics at Lookup " + std::to_string(entry.lookup) + ", Length " +
                  std::to_string(entry.length) + " lie outside the source statics of " +
                  std::to_string(sourceBytes) + " bytes.");
  }
  return entry.length;
}

// One draw per block, an empty block included, so that the generator advances as often as
// there are blocks.
void ApplyAltitude(std::span<std::byte> records, const CopyRequest& r) {
  if (r.mode != AltitudeMode::FixedAltitude && r.mode != AltitudeMode::AddAltitude) return;
  const std::int32_t drawn = DrawAltitude(r.z1, r.z2);
  for (std::size_t z = TStaticRecLayout::ZOffset; z < records.size(); z += RecordSize) {
    const std::int32_t value =
        r.mode == AltitudeMode::FixedAltitude ? drawn : ReadI8(&records[z]) + drawn;
    WriteI8(&records[z], SaturatedAltitude(value));
  }
}

// Appends each source block's records, their altitudes changed as the request says, at the
// end of the destination and points the destination entry at them (an empty block too: Lookup
// is then the end and Length 0). Extra is kept. Blocks of more than the usual 2,048 records are
// copied whole. Where the altitudes stay, blocks that follow each other in the source are
// copied as one run: the bytes that end up in the destination are the same.
class BlockCopier {
 public:
  BlockCopier(StaticsSource& source, StaticsAppender& dest, const CopyRequest& r)
      : source_(source),
        dest_(dest),
        request_(r),
        keep_(r.mode == AltitudeMode::KeepAltitude),
        sourceBytes_(source.Size()),
        end_(dest.End()) {}

  void Copy(const StaticIndexEntry& from, StaticIndexEntry& to) {
    const std::uint32_t bytes = RecordBytes(from, sourceBytes_);
    if (end_ > LargestLookup) {
      throw IoError(
          "The destination statics have grown past what a static index entry can point at.");
    }
    to.lookup = static_cast<std::int32_t>(end_);
    to.length = bytes;
    end_ += bytes;
    const auto at = static_cast<std::uint64_t>(from.lookup);
    if (!keep_) {
      const std::span<std::byte> records = dest_.Extend(bytes);
      if (bytes > 0) source_.Read(at, records);
      ApplyAltitude(records, request_);
      return;
    }
    if (bytes == 0) return;
    if (at == runEnd_ && runBytes_ + bytes <= AppendBatch) {
      runBytes_ += bytes;
      runEnd_ += bytes;
      return;
    }
    Flush();
    runEnd_ = at + bytes;
    runBytes_ = bytes;
  }

  // Appends the run in hand; before the source reads ahead anew and at the end.
  void Flush() {
    if (runBytes_ == 0) return;
    const std::uint64_t start = runEnd_ - runBytes_;
    const auto bytes = static_cast<std::size_t>(runBytes_);
    runBytes_ = 0;
    // A long run is written from where it stands; a short one joins the appends collected
    // for one larger write.
    const std::span<const std::byte> ahead =
        bytes >= WrittenWhereItStands ? source_.Peek(start, bytes) : std::span<const std::byte>();
    if (!ahead.empty()) return dest_.Write(ahead);
    source_.Read(start, dest_.Extend(bytes));
  }

 private:
  StaticsSource& source_;
  StaticsAppender& dest_;
  const CopyRequest& request_;
  bool keep_;
  std::uint64_t sourceBytes_;
  std::uint64_t end_;  // the destination's end with every block so far
  // Source bytes not yet appended, up to runEnd_.
  std::uint64_t runEnd_ = 0;
  std::uint64_t runBytes_ = 0;
};

// "Copying statics (1024/512)-(2048/1024)", made once per block and so kept cheap: the
// numbers of the region's rows are written once per copy, the parts that belong to a column
// once per column, and a block's text only changes the end of the column's text in place.
class CopyingText {
 public:
  explicit CopyingText(const BlockRegion& region) {
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      sourceRows_.push_back(Number(by * 8, ""));
      destRows_.push_back(Number((by - region.y1b + region.dyb) * 8, ")"));
    }
  }

  void StartColumn(std::int64_t bx, std::int64_t dbx) {
    const Digits x = Number(bx * 8, "/");
    text_.assign("Copying statics (").append(x.text, x.length);
    rowStart_ = text_.size();
    const Digits dx = Number(dbx * 8, "/");
    std::copy_n(dx.text, dx.length, std::copy_n(")-(", 3, middleText_));
    middleLength_ = dx.length + 3;
  }

  // The text of the region's row'th block row of the column.
  const std::string& For(std::size_t row) {
    const Digits& source = sourceRows_[row];
    const Digits& dest = destRows_[row];
    text_.resize(rowStart_ + source.length + middleLength_ + dest.length);
    char* p = text_.data() + rowStart_;
    p = std::copy_n(source.text, source.length, p);
    p = std::copy_n(middleText_, middleLength_, p);
    std::copy_n(dest.text, dest.length, p);
    return text_;
  }

 private:
  struct Digits {
    char text[24];
    std::size_t length;
  };
  static Digits Number(std::int64_t value, std::string_view then) {
    Digits d{};
    char* end = std::to_chars(d.text, std::end(d.text) - 1, value).ptr;
    end = std::copy(then.begin(), then.end(), end);
    d.length = static_cast<std::size_t>(end - d.text);
    return d;
  }

  std::vector<Digits> sourceRows_;
  std::vector<Digits> destRows_;
  std::string text_;
  std::size_t rowStart_ = 0;
  char middleText_[32]{};
  std::size_t middleLength_ = 0;
};

}  // namespace

StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request) {
  const CopyRequest& r = request;
  StaticIndexFile sourceIndex = ReadStaticIndexFile(IndexRole::Source, r.sourceStaidxPath,
                                                    r.sourceSizeText, r.sourceBlocksPerColumn);
  OpenStaticIndex destIndex = OpenStaticIndexFile(IndexRole::Destination, r.destStaidxPath,
                                                  r.destSizeText, r.destBlocksPerColumn);
  DirectFile sourceStatics =
      OpenStatics(r.sourceStaticsPath, OpenMode::ReadOnly, r.wholeFile, "Read source static index");
  // Opened for writing in both modes, so that a write-protected file is refused before anything
  // is copied, also where the whole-file save could replace it.
  DirectFile destStatics = OpenStatics(r.destStaticsPath, OpenMode::ReadWrite, r.wholeFile,
                                       "Read destination static index");
  const std::uint64_t sourceBytes = sourceStatics.Size();
  const std::uint64_t destBytes = destStatics.Size();

  const BlockRegion region = RegionOf(r);
  CheckBlocksInside(region, sourceIndex.geometry, destIndex.geometry);
  const std::uint64_t appended =
      CheckSourceEntries(region, sourceIndex, r.sourceStaidxPath, sourceBytes, r.sourceStaticsPath);
  CheckGrowth(destBytes, appended, r.destStaticsPath);

  return StaticsCopyPlan{
      .request = r,
      .sourceIndex = std::move(sourceIndex),
      .destIndex = std::move(destIndex),
      .sourceStatics = std::move(sourceStatics),
      .destStatics = std::move(destStatics),
      .sourceStaticsBytes = sourceBytes,
      .destStaticsBytes = destBytes,
      .sharedStatics = SameFile(r.sourceStaticsPath, r.destStaticsPath),
      .appendedBytes = appended,
  };
}

// Where one copy's blocks are read from and appended to, and how the appended blocks are made
// lasting: one kind per mode.
class StaticsFiles {
 public:
  virtual ~StaticsFiles() = default;
  virtual StaticsSource& Source() = 0;
  virtual StaticsAppender& Destination() = 0;
  virtual void Finish(ProgressWindow& window) = 0;
};

namespace {

// Whole-file mode: the source statics are read block column by block column, as in direct mode;
// the destination's new version is written under a temporary name, its old bytes first and the
// appended blocks after them, and replaces it only when complete. When source and destination
// are one file, the source is read from the file as it was: appends go to the new version only.
class WholeFileStatics final : public StaticsFiles {
 public:
  WholeFileStatics(StaticsCopyPlan& plan, Output& out, ProgressWindow& window)
      : sourceFile_(plan.sourceStatics), destFile_(plan.destStatics), out_(out) {
    window.SetInfo("Loading source statics into memory ...");
    window.ProcessMessages();
    source_.emplace(plan.sourceStatics);

    window.SetInfo("Loading destination statics into memory ...");
    window.ProcessMessages();
    DirectFile& file = out_.File();
    dest_.emplace(file, plan.destStaticsBytes);
    // The old bytes go over on a second thread while the blocks are copied: the appended blocks
    // all land past them. The thread starts with the stop signals held, so that a stop is
    // always taken where the command holds it back.
    const StopSignalsHeld held;
    copyingStart_ =
        std::async(std::launch::async, [&from = plan.destStatics, bytes = plan.destStaticsBytes,
                                        &file] { CopyStart(from, bytes, file); });
  }

  StaticsSource& Source() override { return *source_; }
  StaticsAppender& Destination() override { return *dest_; }

  void Finish(ProgressWindow& window) override {
    window.SetInfo("Saving destination statics ...");
    window.ProcessMessages();
    copyingStart_.get();
    dest_->Flush();
    // All the copy needs of them is read, and Windows does not replace a file that is still
    // open.
    sourceFile_.Close();
    destFile_.Close();
    // On the disk now; put in place with the command's other outputs.
    out_.Finish();
  }

 private:
  // Copies the first `bytes` of one file into another, piece by piece.
  static void CopyStart(const DirectFile& from, std::uint64_t bytes, DirectFile& to) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, CopyPiece));
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(piece);
    for (std::uint64_t at = 0; at < bytes; at += piece) {
      const std::span<std::byte> part(
          buffer.get(), static_cast<std::size_t>(std::min<std::uint64_t>(piece, bytes - at)));
      from.ReadAt(at, part);
      to.WriteAt(at, part);
    }
  }

  DirectFile& sourceFile_;
  DirectFile& destFile_;
  Output& out_;
  std::optional<FileSource> source_;
  std::optional<StaticsAppender> dest_;
  // Last: a copy still running when the command fails is waited for before the rest goes.
  std::future<void> copyingStart_;
};

// Direct mode: reads and appends in the files themselves.
class DirectStatics final : public StaticsFiles {
 public:
  explicit DirectStatics(StaticsCopyPlan& plan)
      : sourceFile_(plan.sourceStatics),
        destFile_(plan.destStatics),
        source_(plan.sourceStatics),
        dest_(plan.destStatics, plan.destStaticsBytes) {}

  StaticsSource& Source() override { return source_; }
  StaticsAppender& Destination() override { return dest_; }

  void Finish(ProgressWindow& /*window*/) override {
    dest_.Flush();
    destFile_.Sync();
    sourceFile_.Close();
    destFile_.Close();
  }

 private:
  DirectFile& sourceFile_;
  DirectFile& destFile_;
  FileSource source_;
  StaticsAppender dest_;
};

std::unique_ptr<StaticsFiles> OpenStaticsFiles(StaticsCopyPlan& plan, const StaticsOutputs& outputs,
                                               ProgressWindow& window) {
  if (plan.request.wholeFile) {
    return std::make_unique<WholeFileStatics>(plan, *outputs.statics, window);
  }
  return std::make_unique<DirectStatics>(plan);
}

}  // namespace

StaticsOutputs AddStaticsOutputs(const StaticsCopyPlan& plan, CommandOutputs& outputs) {
  const CopyRequest& r = plan.request;
  StaticsOutputs out;
  if (r.wholeFile) {
    try {
      out.statics = &outputs.Add(r.destStaticsPath, "Save", OutputMode::ToFile);
    } catch (const FileOpenError& e) {
      ThrowAsIoError(e, "Cannot create file");
    }
  }
  // The whole file, the bytes past the geometry included, so that its memory is had at once.
  out.index = &outputs.Add(r.destStaidxPath, "Write destination static", OutputMode::InMemory,
                           plan.destIndex.size);
  return out;
}

StaticsCopyOutputs::StaticsCopyOutputs(StaticsCopyPlan& plan, const StaticsOutputs& outputs,
                                       ProgressWindows& progress)
    : plan_(plan), outputs_(outputs), progress_(progress), window_(progress.Open()) {}

StaticsCopyOutputs::StaticsCopyOutputs(StaticsCopyOutputs&&) noexcept = default;
StaticsCopyOutputs::~StaticsCopyOutputs() = default;

StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress) {
  auto own = std::make_unique<CommandOutputs>();
  const StaticsOutputs added = AddStaticsOutputs(plan, *own);
  StaticsCopyOutputs outputs = CopyStaticBlocks(plan, added, progress);
  outputs.own_ = std::move(own);
  return outputs;
}

StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, const StaticsOutputs& added,
                                    ProgressWindows& progress) {
  const CopyRequest& r = plan.request;
  StaticsCopyOutputs outputs(plan, added, progress);
  ProgressWindow& window = *outputs.window_;
  outputs.files_ = OpenStaticsFiles(plan, added, window);
  StaticsSource& source = outputs.files_->Source();
  StaticsAppender& dest = outputs.files_->Destination();

  StaticIndexTable sourceTable;
  FillStaticIndexTable(IndexRole::Source, plan.sourceIndex, sourceTable, progress);
  LoadStaticIndexTable(IndexRole::Destination, plan.destIndex, outputs.destTable_, progress);

  const BlockRegion region = RegionOf(r);
  const auto rows = static_cast<std::size_t>(region.y2b - region.y1b + 1);
  CopyingText info(region);
  BlockCopier copier(source, dest, r);
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    const std::int64_t dbx = bx - region.x1b + region.dxb;
    info.StartColumn(bx, dbx);
    // A block column's entries stand one after another in the table.
    source.ReadAhead({&sourceTable.At(static_cast<int>(bx), static_cast<int>(region.y1b)), rows});
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const std::int64_t dby = by - region.y1b + region.dyb;
      window.SetInfo(info.For(static_cast<std::size_t>(by - region.y1b)));
      copier.Copy(sourceTable.At(static_cast<int>(bx), static_cast<int>(by)),
                  outputs.destTable_.At(static_cast<int>(dbx), static_cast<int>(dby)));
    }
    copier.Flush();
    // The percent follows the absolute block column; a region in column 0 is done at once.
    window.SetPercent(region.x2b == 0 ? 100 : static_cast<int>(bx * 100 / region.x2b));
    window.ProcessMessages();
  }
  copier.Flush();
  return outputs;
}

void StaticsCopyOutputs::Finish() {
  // The statics are complete on disk before the index that points into them is written, so
  // that in direct mode, where they grow in place, a failure at any later step leaves the old
  // index pointing at sound data.
  files_->Finish(*window_);
  files_.reset();
  window_->SetInfo("Saving staidx file");
  window_->ProcessMessages();
  const std::vector<std::byte> pastGeometry = ReadPastGeometry(plan_.destIndex);
  // Windows does not replace a file that is still open.
  plan_.destIndex.file.Close();
  Output& index = *outputs_.index;
  WriteStaticIndexTable(
      [&index](std::uint64_t offset, std::span<const std::byte> bytes) {
        index.WriteAt(offset, bytes);
      },
      plan_.destIndex.geometry, destTable_, progress_, pastGeometry);
  window_.reset();
  if (own_) own_->Commit();
}

void CheckStaticsCopy(const CopyRequest& request) { PlanStaticsCopy(request); }

void CopyStaticBlocks(const CopyRequest& request, ProgressWindows& progress) {
  StaticsCopyPlan plan = PlanStaticsCopy(request);
  CopyStaticBlocks(plan, progress).Finish();
}

}  // namespace quorvane
