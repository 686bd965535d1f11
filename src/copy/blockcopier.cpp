#include "copy/blockcopier.hpp"

#include <span>
#include <string>

#include "copy/altitude.hpp"
#include "copy/staticschecks.hpp"
#include "core/errors.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

// A run of blocks that follow each other in the source is appended in one piece of at most this
// many bytes.
constexpr std::uint64_t LongestRun = 1024 * 1024;

// The byte length of the block's records; 0 for an entry with Lookup -1 or Length 0. Throws
// IoError for a Length that is not a multiple of 7 or bytes past the source's end.
std::uint32_t RecordBytes(const StaticIndexEntry& entry, std::uint64_t sourceBytes) {
  if (entry.lookup == StaticIndexEntryLayout::NoStatics) return 0;
  if (entry.length % StaticRecordSize != 0) throw IoError(LengthNotMultiple);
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
  for (std::size_t z = TStaticRecLayout::ZOffset; z < records.size(); z += StaticRecordSize) {
    const std::int32_t value =
        r.mode == AltitudeMode::FixedAltitude ? drawn : ReadI8(&records[z]) + drawn;
    WriteI8(&records[z], SaturatedAltitude(value));
  }
}

}  // namespace

BlockCopier::BlockCopier(StaticsReader& source, BatchWriter& dest, const CopyRequest& r)
    : source_(source),
      dest_(dest),
      request_(r),
      keep_(r.mode == AltitudeMode::KeepAltitude),
      sourceBytes_(source.Size()),
      end_(dest.End()) {}

void BlockCopier::Copy(const StaticIndexEntry& from, StaticIndexEntry& to) {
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
  if (at == runEnd_ && runBytes_ + bytes <= LongestRun) {
    runBytes_ += bytes;
    runEnd_ += bytes;
    return;
  }
  Flush();
  runEnd_ = at + bytes;
  runBytes_ = bytes;
}

void BlockCopier::Flush() {
  if (runBytes_ == 0) return;
  const std::uint64_t start = runEnd_ - runBytes_;
  const auto bytes = static_cast<std::size_t>(runBytes_);
  runBytes_ = 0;
  // Read ahead, the run goes from where it stands; otherwise it is read into its place.
  const std::span<const std::byte> ahead = source_.Peek(start, bytes);
  if (!ahead.empty()) return dest_.Append(ahead);
  source_.Read(start, dest_.Extend(bytes));
}

}  // namespace quorvane
