#include "copy/staticscopy.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "copy/altitude.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::size_t RecordSize = TStaticRecLayout::Size;
constexpr const char* LengthNotMultiple =
    "StaticPointer.Length is not a multiple of SizeOf(TStaticRec)";
// Lookup is a signed 32-bit field: nothing can be appended where it could not point.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();

// Direct mode batches its I/O; the bytes that end up in the files are those of the
// block-by-block algorithm. Reads of one block column are merged into spans across small gaps,
// appends are collected and written in large pieces at the end of the file.
constexpr std::uint64_t ReadGap = 16 * 1024;
constexpr std::uint64_t LargestReadSpan = 4 * 1024 * 1024;
constexpr std::size_t LargestPrefetch = 16 * 1024 * 1024;
constexpr std::size_t AppendBatch = 1024 * 1024;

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
                                 std::uint64_t sourceBytes, const std::string& sourcePath) {
  std::uint64_t total = 0;
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const StaticIndexEntry e = index.At(static_cast<int>(bx), static_cast<int>(by));
      if (e.lookup == StaticIndexEntryLayout::NoStatics) continue;
      if (e.length % RecordSize != 0) throw IoError(LengthNotMultiple);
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

LargeBuffer ReadWhole(const DirectFile& file, std::uint64_t bytes) {
  LargeBuffer whole(static_cast<std::size_t>(bytes));
  file.ReadAt(0, whole.Bytes());
  return whole;
}

// The whole-file save of the destination statics: what it held, then what was appended,
// through a temporary file that replaces it only when complete.
void SaveStatics(const std::string& path, std::span<const std::byte> before,
                 std::span<const std::byte> appended) {
  try {
    AtomicFile out(path, "Save");
    out.File().WriteAt(0, before);
    out.File().WriteAt(before.size(), appended);
    out.Commit();
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot create file");
  }
}

class MemorySource final : public StaticsSource {
 public:
  explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void Read(std::uint64_t offset, std::span<std::byte> out) override {
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
  }

 private:
  std::span<const std::byte> bytes_;
};

class FileSource final : public StaticsSource {
 public:
  explicit FileSource(const DirectFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const override { return size_; }

  void Read(std::uint64_t offset, std::span<std::byte> out) override {
    // The last span starting at or before the offset is the only one that can hold it.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), offset,
                               [](std::uint64_t o, const Span& s) { return o < s.offset; });
    if (it != spans_.begin()) {
      const Span& s = *std::prev(it);
      if (offset + out.size() <= s.offset + s.size) {
        std::memcpy(out.data(), buffer_.get() + s.at + (offset - s.offset), out.size());
        return;
      }
    }
    file_.ReadAt(offset, out);
  }

  void ReadAhead(std::span<const StaticIndexEntry> entries) override {
    ranges_.clear();
    for (const StaticIndexEntry& e : entries) {
      if (e.lookup != StaticIndexEntryLayout::NoStatics && e.length > 0) {
        ranges_.emplace_back(static_cast<std::uint64_t>(e.lookup), e.length);
      }
    }
    Prefetch(ranges_);
  }

 private:
  // Reads the given byte ranges ahead in as few reads as is sensible. Ranges that do not fit
  // the prefetch buffer are left to Read.
  void Prefetch(std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    spans_.clear();
    if (ranges.empty()) return;
    std::sort(ranges.begin(), ranges.end());
    std::vector<Span> merged;
    Span current{ranges.front().first, ranges.front().second, 0};
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      const auto [offset, length] = ranges[i];
      const std::uint64_t end = std::max(current.offset + current.size, offset + length);
      if (offset <= current.offset + current.size + ReadGap &&
          end - current.offset <= LargestReadSpan) {
        current.size = end - current.offset;
      } else {
        merged.push_back(current);
        current = {offset, length, 0};
      }
    }
    merged.push_back(current);
    std::size_t total = 0;
    for (Span& span : merged) {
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
  const DirectFile& file_;
  std::uint64_t size_;
  std::vector<Span> spans_;  // in ascending offsets, not overlapping
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// The destination in whole-file mode: its loaded bytes stay as they are, the appended ones are
// collected after them and both are saved together.
class MemoryDestination final : public StaticsDestination {
 public:
  MemoryDestination(std::uint64_t loaded, LargeBuffer& appended)
      : loaded_(loaded), appended_(appended) {}
  std::uint64_t End() const override { return loaded_ + used_; }
  void Append(std::span<const std::byte> bytes) override {
    // Nothing to append may meet a buffer that was never allocated: no copy at all.
    if (bytes.empty()) return;
    if (used_ + bytes.size() > appended_.Size()) appended_.Resize(used_ + bytes.size());
    std::memcpy(appended_.Data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  std::span<const std::byte> Appended() const { return appended_.Bytes().first(used_); }

 private:
  std::uint64_t loaded_;
  LargeBuffer& appended_;
  std::size_t used_ = 0;
};

class FileDestination final : public StaticsDestination {
 public:
  explicit FileDestination(DirectFile& file) : file_(file), written_(file.Size()) {
    pending_.reserve(AppendBatch);
  }
  std::uint64_t End() const override { return written_ + pending_.size(); }
  void Append(std::span<const std::byte> bytes) override {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= AppendBatch) Flush();
  }
  void Flush() {
    if (pending_.empty()) return;
    file_.WriteAt(written_, pending_);
    written_ += pending_.size();
    pending_.clear();
  }

 private:
  DirectFile& file_;
  std::uint64_t written_;
  std::vector<std::byte> pending_;
};

// One draw per block, an empty block included, so that the generator advances as often as
// there are blocks.
void ApplyAltitude(StaticBlock& block, const CopyRequest& r) {
  if (r.mode != AltitudeMode::FixedAltitude && r.mode != AltitudeMode::AddAltitude) return;
  const std::int32_t drawn = DrawAltitude(r.z1, r.z2);
  std::byte* z = block.records.data() + TStaticRecLayout::ZOffset;
  for (std::uint32_t i = 0; i < block.count; ++i, z += RecordSize) {
    const std::int32_t value = r.mode == AltitudeMode::FixedAltitude ? drawn : ReadI8(z) + drawn;
    WriteI8(z, SaturatedAltitude(value));
  }
}

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// "Copying statics (1024/512)-(2048/1024)", built once per block and so kept cheap: the parts
// that belong to the column are made once per column.
class CopyingText {
 public:
  void StartColumn(std::int64_t bx, std::int64_t dbx) {
    source_.assign("Copying statics (");
    AppendNumber(source_, bx * 8);
    source_ += '/';
    dest_.assign(")-(");
    AppendNumber(dest_, dbx * 8);
    dest_ += '/';
  }
  const std::string& For(std::int64_t by, std::int64_t dby) {
    text_.assign(source_);
    AppendNumber(text_, by * 8);
    text_.append(dest_);
    AppendNumber(text_, dby * 8);
    text_ += ')';
    return text_;
  }

 private:
  std::string source_, dest_, text_;
};

}  // namespace

StaticBlock::StaticBlock() { records.reserve(UsualRecords * RecordSize); }

void ReadStaticBlock(const StaticIndexEntry& entry, StaticBlock& block, StaticsSource& source) {
  block.count = 0;
  block.records.clear();
  if (entry.lookup == StaticIndexEntryLayout::NoStatics) return;
  if (entry.length % RecordSize != 0) throw IoError(LengthNotMultiple);
  if (entry.length == 0) return;
  if (entry.lookup < 0 || static_cast<std::uint64_t>(entry.lookup) + entry.length > source.Size()) {
    throw IoError("The statics at Lookup " + std::to_string(entry.lookup) + ", Length " +
                  std::to_string(entry.length) + " lie outside the source statics of " +
                  std::to_string(source.Size()) + " bytes.");
  }
  // A block of more than the usual 2,048 records gets a bigger buffer: nothing is cut.
  block.records.resize(entry.length);
  source.Read(static_cast<std::uint64_t>(entry.lookup), block.records);
  block.count = entry.length / static_cast<std::uint32_t>(RecordSize);
}

void AppendStaticBlock(StaticIndexEntry& entry, const StaticBlock& block,
                       StaticsDestination& destination) {
  const std::uint64_t end = destination.End();
  if (end > LargestLookup) {
    throw IoError(
        "The destination statics have grown past what a static index entry can "
        "point at.");
  }
  entry.lookup = static_cast<std::int32_t>(end);
  entry.length = block.count * static_cast<std::uint32_t>(RecordSize);
  destination.Append(std::span(block.records).first(entry.length));
}

StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request) {
  const CopyRequest& r = request;
  StaticIndexFile sourceIndex = ReadStaticIndexFile(IndexRole::Source, r.sourceStaidxPath,
                                                    r.sourceSizeText, r.sourceBlocksPerColumn);
  StaticIndexFile destIndex = ReadStaticIndexFile(IndexRole::Destination, r.destStaidxPath,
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
      CheckSourceEntries(region, sourceIndex, sourceBytes, r.sourceStaticsPath);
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
  virtual StaticsDestination& Destination() = 0;
  virtual void Finish(ProgressWindow& window) = 0;
};

namespace {

// Whole-file mode: both statics in memory, saved whole through a temporary file. When source
// and destination are one file, it is loaded once: appends never touch the bytes below its
// original end, which are all that source entries can point at.
class WholeFileStatics final : public StaticsFiles {
 public:
  WholeFileStatics(StaticsCopyPlan& plan, ProgressWindow& window)
      : path_(plan.request.destStaticsPath),
        shared_(plan.sharedStatics),
        sourceFile_(plan.sourceStatics),
        destFile_(plan.destStatics) {
    window.SetInfo("Loading source statics into memory ...");
    window.ProcessMessages();
    sourceBytes_ = ReadWhole(plan.sourceStatics, plan.sourceStaticsBytes);
    window.SetInfo("Loading destination statics into memory ...");
    window.ProcessMessages();
    if (!shared_) destBytes_ = ReadWhole(plan.destStatics, plan.destStaticsBytes);
    appendedBytes_ = LargeBuffer(static_cast<std::size_t>(plan.appendedBytes));
    source_.emplace(sourceBytes_.Bytes());
    dest_.emplace(Before().size(), appendedBytes_);
  }

  StaticsSource& Source() override { return *source_; }
  StaticsDestination& Destination() override { return *dest_; }

  void Finish(ProgressWindow& window) override {
    window.SetInfo("Saving destination statics ...");
    window.ProcessMessages();
    // All the copy needs of them is in memory, and Windows does not replace a file that is
    // still open.
    sourceFile_.Close();
    destFile_.Close();
    SaveStatics(path_, Before(), dest_->Appended());
  }

 private:
  std::span<const std::byte> Before() const {
    return shared_ ? sourceBytes_.Bytes() : destBytes_.Bytes();
  }

  std::string path_;
  bool shared_;
  DirectFile& sourceFile_;
  DirectFile& destFile_;
  LargeBuffer sourceBytes_;
  LargeBuffer destBytes_;  // empty when the source's bytes are the destination's too
  LargeBuffer appendedBytes_;
  std::optional<MemorySource> source_;
  std::optional<MemoryDestination> dest_;
};

// Direct mode: reads and appends in the files themselves.
class DirectStatics final : public StaticsFiles {
 public:
  explicit DirectStatics(StaticsCopyPlan& plan)
      : sourceFile_(plan.sourceStatics),
        destFile_(plan.destStatics),
        source_(plan.sourceStatics),
        dest_(plan.destStatics) {}

  StaticsSource& Source() override { return source_; }
  StaticsDestination& Destination() override { return dest_; }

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
  FileDestination dest_;
};

std::unique_ptr<StaticsFiles> OpenStaticsFiles(StaticsCopyPlan& plan, ProgressWindow& window) {
  if (plan.request.wholeFile) return std::make_unique<WholeFileStatics>(plan, window);
  return std::make_unique<DirectStatics>(plan);
}

}  // namespace

StaticsCopyOutputs::StaticsCopyOutputs(StaticsCopyPlan& plan, ProgressWindows& progress)
    : plan_(plan), progress_(progress), window_(progress.Open()) {}

StaticsCopyOutputs::StaticsCopyOutputs(StaticsCopyOutputs&&) noexcept = default;
StaticsCopyOutputs::~StaticsCopyOutputs() = default;

StaticsCopyOutputs CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress) {
  const CopyRequest& r = plan.request;
  StaticsCopyOutputs outputs(plan, progress);
  ProgressWindow& window = *outputs.window_;
  outputs.files_ = OpenStaticsFiles(plan, window);
  StaticsSource& source = outputs.files_->Source();
  StaticsDestination& dest = outputs.files_->Destination();

  StaticIndexTable sourceTable;
  FillStaticIndexTable(IndexRole::Source, plan.sourceIndex, sourceTable, progress);
  FillStaticIndexTable(IndexRole::Destination, plan.destIndex, outputs.destTable_, progress);

  const BlockRegion region = RegionOf(r);
  const auto rows = static_cast<std::size_t>(region.y2b - region.y1b + 1);
  StaticBlock block;
  CopyingText info;
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    const std::int64_t dbx = bx - region.x1b + region.dxb;
    info.StartColumn(bx, dbx);
    // A block column's entries stand one after another in the table.
    source.ReadAhead({&sourceTable.At(static_cast<int>(bx), static_cast<int>(region.y1b)), rows});
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const std::int64_t dby = by - region.y1b + region.dyb;
      window.SetInfo(info.For(by, dby));
      ReadStaticBlock(sourceTable.At(static_cast<int>(bx), static_cast<int>(by)), block, source);
      ApplyAltitude(block, r);
      AppendStaticBlock(outputs.destTable_.At(static_cast<int>(dbx), static_cast<int>(dby)), block,
                        dest);
    }
    // The percent follows the absolute block column; a region in column 0 is done at once.
    window.SetPercent(region.x2b == 0 ? 100 : static_cast<int>(bx * 100 / region.x2b));
    window.ProcessMessages();
  }
  return outputs;
}

void StaticsCopyOutputs::Finish() {
  // The statics are complete on disk before the index that points into them is replaced, so
  // that a failure at any step leaves an index whose every entry points at sound data.
  files_->Finish(*window_);
  files_.reset();
  window_->SetInfo("Saving staidx file");
  window_->ProcessMessages();
  SaveStaticIndexTable(plan_.request.destStaidxPath, plan_.destIndex.geometry, destTable_,
                       progress_, plan_.destIndex.PastGeometry());
  window_.reset();
}

void CheckStaticsCopy(const CopyRequest& request) { PlanStaticsCopy(request); }

void CopyStaticBlocks(const CopyRequest& request, ProgressWindows& progress) {
  StaticsCopyPlan plan = PlanStaticsCopy(request);
  CopyStaticBlocks(plan, progress).Finish();
}

}  // namespace quorvane
