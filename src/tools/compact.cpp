#include "tools/compact.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/outputs.hpp"
#include "tools/verify.hpp"

namespace quorvane {
namespace {

constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;
// Lookup is a signed 32-bit field: records cannot start past this byte.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();
// The new statics are gathered and written in pieces of about this size.
constexpr std::size_t WriteBatch = 4 << 20;

LargeBuffer ReadWhole(const std::string& path, const std::string& operation) {
  // Opened for writing although the new file replaces it by a rename: a file the user has
  // protected is refused, as every command that changes a file refuses it.
  DirectFile file = DirectFile::Open(path, OpenMode::ReadWrite, operation);
  LargeBuffer whole(static_cast<std::size_t>(file.Size()));
  file.ReadAt(0, whole.Bytes());
  file.Close();
  return whole;
}

[[noreturn]] void RefuseFirstError(const FindingList& findings) {
  const auto& list = findings.Findings();
  const auto first = std::find_if(list.begin(), list.end(),
                                  [](const Finding& f) { return f.severity == Severity::Error; });
  std::string text = "Cannot compact the statics: " + BlockName(*first) + ": " + first->text;
  if (const std::uint64_t more = findings.CountOf(Severity::Error) - 1; more > 0) {
    text += " " + std::to_string(more) + (more == 1 ? " more error" : " more errors") +
            "; verify lists them.";
  }
  throw InputRefused(text);
}

class BatchWriter {
 public:
  explicit BatchWriter(DirectFile& file) : file_(file), batch_(WriteBatch) {}

  void Append(std::span<const std::byte> bytes) {
    if (used_ + bytes.size() > batch_.Size()) Flush();
    if (bytes.size() >= batch_.Size()) {
      file_.WriteAt(written_, bytes);
      written_ += bytes.size();
      return;
    }
    std::memcpy(batch_.Data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void Flush() {
    if (used_ == 0) return;
    file_.WriteAt(written_, batch_.Bytes().first(used_));
    written_ += used_;
    used_ = 0;
  }

 private:
  DirectFile& file_;
  LargeBuffer batch_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace

CompactResult CompactStatics(const CompactRequest& request, ProgressWindows& progress) {
  auto window = progress.Open();
  window->SetInfo("Reading the static index and the statics");
  window->ProcessMessages();
  if (SameFile(request.staidxPath, request.staticsPath)) {
    throw InputRefused(
        "Cannot compact the statics: the static index and the statics are one file, " +
        Quoted(request.staticsPath) + ".");
  }
  // Both files change: no other command may read or write them until both are in place.
  CommandLocks locks;
  locks.ForWriting(request.staidxPath);
  locks.ForWriting(request.staticsPath);
  const LargeBuffer index = ReadWhole(request.staidxPath, "Read static index");
  const LargeBuffer statics = ReadWhole(request.staticsPath, "Read statics");

  window->SetInfo("Checking the static index");
  window->SetPercent(20);
  window->ProcessMessages();
  FindingList findings(1);
  CheckStatics(index.Bytes(), statics.Bytes(), BlockGrid{}, findings);
  findings.Finish();
  if (findings.HasErrors()) RefuseFirstError(findings);

  // The new entries: every block with records gets the next bytes of the new file.
  CompactResult result;
  result.entries = index.Size() / EntrySize;
  result.bytesBefore = statics.Size();
  std::vector<std::byte> newIndex(index.Bytes().begin(), index.Bytes().end());
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < result.entries; ++i) {
    std::byte* entry = newIndex.data() + i * EntrySize;
    const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
    if (lookup == StaticIndexEntryLayout::NoStatics) continue;
    if (length == 0) {
      WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, StaticIndexEntryLayout::NoStatics);
      continue;
    }
    if (end > LargestLookup) {
      throw InputRefused(
          "Cannot compact the statics: with every block holding its own copy of "
          "its records, block " +
          std::to_string(i) + " would start at byte " + std::to_string(end) + ", past the " +
          std::to_string(LargestLookup) + " bytes a static index entry can point at.");
    }
    WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, static_cast<std::int32_t>(end));
    end += length;
    ++result.blocksWithStatics;
  }
  result.bytesAfter = end;
  // Every entry already points where it would, and nothing else is in the file.
  if (end == statics.Size() &&
      std::equal(newIndex.begin(), newIndex.end(), index.Bytes().begin())) {
    return result;
  }

  window->SetInfo("Writing the compacted statics");
  window->SetPercent(40);
  window->ProcessMessages();
  CommandOutputs outputs(locks);
  Output& staticsOut = outputs.Add(request.staticsPath, "Write statics", OutputMode::ToFile);
  Output& indexOut = outputs.Add(request.staidxPath, "Write static index", OutputMode::ToFile);
  BatchWriter writer(staticsOut.File());
  int shown = 40;
  for (std::uint64_t i = 0; i < result.entries; ++i) {
    // The old entry says where the records are now.
    const std::byte* entry = index.Data() + i * EntrySize;
    const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
    if (lookup == StaticIndexEntryLayout::NoStatics || length == 0) continue;
    writer.Append(statics.Bytes().subspan(static_cast<std::size_t>(lookup), length));
    if (const int percent = 40 + static_cast<int>(i * 50 / result.entries); percent != shown) {
      window->SetPercent(percent);
      window->ProcessMessages();
      shown = percent;
    }
  }
  writer.Flush();
  indexOut.File().WriteAt(0, newIndex);

  // Both are complete and flushed before either goes in place, so that the index and the statics
  // it points into disagree only for as long as two renames take.
  window->SetInfo("Putting the new files in place");
  window->SetPercent(95);
  window->ProcessMessages();
  outputs.Commit();
  result.written = true;
  window->SetPercent(100);
  return result;
}

}  // namespace quorvane
