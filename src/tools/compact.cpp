#include "tools/compact.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/batchwriter.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/halves.hpp"
#include "core/inputread.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/mapbesideindex.hpp"
#include "core/outputs.hpp"
#include "core/progress.hpp"
#include "core/staticrecords.hpp"
#include "tools/verify.hpp"

namespace quorvane {
namespace {

constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;
constexpr std::uint32_t RecordSize = TStaticRecLayout::Size;
// Lookup is a signed 32-bit field: records cannot start past this byte.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();

// Read rather than mapped: another program that cuts a mapped file short would end the command
// with a bus error, while a read finds the change and says so.
LargeBuffer ReadWhole(const std::string& path, const std::string& operation) {
  // Opened for writing although the new file replaces it by a rename: a file the user has
  // protected is refused, as every command that changes a file refuses it.
  DirectFile file = DirectFile::Open(path, OpenMode::ReadWrite, operation);
  LargeBuffer whole = ReadWholeInput(file);
  file.Close();
  return whole;
}

// The static index and the statics, each read whole as ReadWhole reads one.
std::vector<LargeBuffer> ReadBothWhole(const CompactRequest& request) {
  DirectFile index = DirectFile::Open(request.staidxPath, OpenMode::ReadWrite, "Read static index");
  DirectFile statics = DirectFile::Open(request.staticsPath, OpenMode::ReadWrite, "Read statics");
  const DirectFile* const files[] = {&index, &statics};
  std::vector<LargeBuffer> wholes = ReadWholeInputs(files);
  index.Close();
  statics.Close();
  return wholes;
}

// The map whose geometry says how many entries the index must have: the one given, else the
// one beside the index by its number. Without either the index cannot be shown whole, and a
// guess could throw away the records of every block past its end.
std::string MapOf(const CompactRequest& request) {
  if (!request.mapPath.empty()) return request.mapPath;
  if (auto found = FindMapBesideIndex(request.staidxPath)) return *std::move(found);
  throw InputRefused(NoMapText(request.staidxPath, "give the map the static index belongs to"));
}

// One file in two roles would be replaced while it is read, or measured as a map while it is
// rewritten as statics.
void RefuseSharedFiles(const CompactRequest& request, const std::string& map) {
  const FileRole roles[] = {{"the static index", request.staidxPath},
                            {"the statics", request.staticsPath},
                            {"the map", map}};
  try {
    CheckDistinctFiles(roles);
  } catch (const InputRefused& e) {
    throw InputRefused("Cannot compact the statics: " + std::string(e.what()));
  }
}

// The records an entry points at, for an entry already known to be sound; empty for an entry
// without any.
std::span<const std::byte> RecordsOf(const std::byte* entry, std::span<const std::byte> statics) {
  const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
  const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
  if (lookup == StaticIndexEntryLayout::NoStatics || length == 0) return {};
  return statics.subspan(static_cast<std::uint32_t>(lookup), length);
}

[[noreturn]] void RefuseFirstError(const FindingList& findings) {
  const auto& list = findings.Findings();
  const auto first = std::find_if(list.begin(), list.end(),
                                  [](const Finding& f) { return f.severity == Severity::Error; });
  std::string text = "Cannot compact the statics: ";
  if (first->block) text += BlockName(*first) + ": ";
  text += first->text;
  if (const std::uint64_t more = findings.CountOf(Severity::Error) - 1; more > 0) {
    text += " " + std::to_string(more) + (more == 1 ? " more error" : " more errors") +
            "; verify lists them.";
  }
  throw InputRefused(text);
}

// Verify's own check of the lengths: a map too short to measure, or an index without an entry
// for every block of the map (an empty one included), whose missing blocks would lose the
// records they point at.
void RefuseShortFiles(const MapShape& shape, std::uint64_t indexBytes) {
  FindingList findings(1);
  CheckMapSize(shape, findings);
  CheckIndexSize(shape, indexBytes, findings);
  findings.Finish();
  if (findings.HasErrors()) RefuseFirstError(findings);
}

// Runs verify's own check of the entries, so that a refusal names the same block and fault as
// verify does, and refuses when it finds an error.
void RefuseIfBroken(std::span<const std::byte> index, std::span<const std::byte> statics,
                    const BlockGrid& grid) {
  FindingList findings(1);
  CheckStatics(index, statics, grid, findings);
  findings.Finish();
  if (findings.HasErrors()) RefuseFirstError(findings);
}

// For an entry found broken on the way: verify names it.
[[noreturn]] void RefuseBroken(std::span<const std::byte> index, std::span<const std::byte> statics,
                               const BlockGrid& grid) {
  RefuseIfBroken(index, statics, grid);
  throw std::logic_error("compact found a broken entry that verify does not call an error");
}

// Where the records go in the compacted statics.
struct NewLayout {
  std::uint64_t end = 0;  // the size of the compacted statics
  std::uint64_t blocksWithStatics = 0;
  bool inPlace = true;  // every entry already says what it would say
  bool broken = false;  // an entry points outside the statics or at part of a record
  std::optional<std::uint64_t> unreachable;  // the first block a Lookup could not point at
  std::uint64_t unreachableStart = 0;
};

// Whether a walk over the entries writes each one's new Lookup in place.
enum class Lookups { Kept, Rewritten };

// Gives every entry with records the next bytes of the compacted statics from byte `start` on,
// in the index's order, and every entry without any Lookup -1; stops at the first entry found
// broken.
NewLayout PlanNewLayout(std::span<std::byte> entries, std::uint64_t staticsSize,
                        Lookups lookups = Lookups::Kept, std::uint64_t start = 0) {
  NewLayout layout;
  layout.end = start;
  const std::uint64_t count = entries.size() / EntrySize;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::byte* entry = entries.data() + i * EntrySize;
    const std::int32_t lookup = ReadI32LE(entry + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset);
    if (lookup == StaticIndexEntryLayout::NoStatics) continue;
    std::int32_t newLookup = StaticIndexEntryLayout::NoStatics;
    if (length != 0) {
      if (lookup < 0 || length % RecordSize != 0 ||
          std::uint64_t{static_cast<std::uint32_t>(lookup)} + length > staticsSize) {
        layout.broken = true;
        break;
      }
      if (layout.end > LargestLookup && !layout.unreachable) {
        layout.unreachable = i;
        layout.unreachableStart = layout.end;
      }
      newLookup = static_cast<std::int32_t>(std::min(layout.end, LargestLookup));
      layout.end += length;
      ++layout.blocksWithStatics;
    }
    layout.inPlace = layout.inPlace && newLookup == lookup;
    if (lookups == Lookups::Rewritten) {
      WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, newLookup);
    }
  }
  return layout;
}

// The first entry of the second half of the records, and where its records go.
struct Split {
  std::uint64_t entry = 0;
  std::uint64_t start = 0;
};

Split SplitInHalves(std::span<const std::byte> entries, std::span<const std::byte> statics,
                    std::uint64_t total) {
  Split split;
  const std::uint64_t count = entries.size() / EntrySize;
  for (; split.entry < count && split.start * 2 < total; ++split.entry) {
    split.start += RecordsOf(entries.data() + split.entry * EntrySize, statics).size();
  }
  return split;
}

// How many entries go between two questions whether to go on.
constexpr std::uint64_t EntriesPerStep = 4096;

// One half of the compaction: checks the records of the sound entries [first, last) and writes
// them one after another from byte `start` of the new statics on, then the same entries with
// their new Lookups where they stand in the new index. False when a record is off its block;
// the entries may have changed then. `goOn(i)` is asked at every step whether to go on: when it
// says no, the half stops with its work unwritten.
template <typename GoOn>
bool CompactHalf(std::span<std::byte> entries, std::span<const std::byte> statics,
                 std::uint64_t first, std::uint64_t last, std::uint64_t start, Output& staticsOut,
                 Output& indexOut, const GoOn& goOn) {
  BatchWriter writer(staticsOut.File(), start);
  for (std::uint64_t i = first; i < last; ++i) {
    if ((i - first) % EntriesPerStep == 0 && !goOn(i)) return true;
    const std::span<const std::byte> records = RecordsOf(entries.data() + i * EntrySize, statics);
    if (records.empty()) continue;
    if (!EveryRecordInItsBlock(records)) return false;
    writer.Append(records);
  }
  writer.Flush();
  // The old entries have said where the records were; now they say where they are.
  const std::span<std::byte> half = entries.subspan(first * EntrySize, (last - first) * EntrySize);
  PlanNewLayout(half, statics.size(), Lookups::Rewritten, start);
  indexOut.File().WriteAt(first * EntrySize, half);
  return true;
}

}  // namespace

std::string NoMapText(const std::string& staidxPath, std::string_view howToGive) {
  const std::string names = MapNamesBesideIndex(staidxPath);
  std::string text = "Cannot compact the statics: no map was given, and ";
  text += names.empty() ? "the name of " + Quoted(staidxPath) + " has no number to find its map by"
                        : "there is no " + names + " beside " + Quoted(staidxPath);
  return text +
         ". Only the map's size tells whether the index has an entry for every block, "
         "without which their records would be lost: " +
         std::string(howToGive) + ".";
}

CompactResult CompactStatics(const CompactRequest& request, ProgressWindows& progress,
                             Backups* backups) {
  auto window = progress.Open();
  window->SetInfo("Reading the static index and the statics");
  window->ProcessMessages();
  const std::string mapPath = MapOf(request);
  RefuseSharedFiles(request, mapPath);
  // Both files change: no other command may read or write them until both are in place, nor
  // change the map they are measured by.
  CommandLocks locks;
  locks.ForWriting(request.staidxPath);
  locks.ForWriting(request.staticsPath);
  locks.ForReading(mapPath);
  const MapShape shape = MeasureMap(mapPath, request.heightText);
  const BlockGrid grid = shape.Grid();
  // Both at once, in two halves of their bytes together.
  std::vector<LargeBuffer> wholes = ReadBothWhole(request);
  LargeBuffer index = std::move(wholes[0]);
  const LargeBuffer statics = std::move(wholes[1]);
  RefuseShortFiles(shape, index.Size());

  window->SetInfo("Checking the static index");
  window->SetPercent(20);
  window->ProcessMessages();
  // Where every block's records go: the same pass looks for what verify calls an error in an
  // entry; the records themselves are looked at while they are copied, so that the statics are
  // gone through once.
  CompactResult result;
  result.entries = index.Size() / EntrySize;
  result.bytesBefore = statics.Size();
  const std::span<std::byte> entries = index.Bytes().first(result.entries * EntrySize);
  const NewLayout layout = PlanNewLayout(entries, statics.Size());
  // A broken entry is named as verify names it, first of all; a result that no entry could
  // point into is refused once the entries are known to be sound.
  if (layout.broken) RefuseBroken(index.Bytes(), statics.Bytes(), grid);
  if (layout.unreachable) RefuseIfBroken(index.Bytes(), statics.Bytes(), grid);
  if (layout.unreachable) {
    throw InputRefused(
        "Cannot compact the statics: with every block holding its own copy of "
        "its records, block " +
        std::to_string(*layout.unreachable) + " would start at byte " +
        std::to_string(layout.unreachableStart) + ", past the " + std::to_string(LargestLookup) +
        " bytes a static index entry can point at.");
  }
  result.blocksWithStatics = layout.blocksWithStatics;
  result.bytesAfter = layout.end;
  // Every entry already points where it would, and nothing else is in the file.
  if (layout.end == statics.Size() && layout.inPlace) {
    for (std::uint64_t i = 0; i < result.entries; ++i) {
      if (!EveryRecordInItsBlock(RecordsOf(index.Data() + i * EntrySize, statics.Bytes()))) {
        RefuseBroken(index.Bytes(), statics.Bytes(), grid);
      }
    }
    return result;
  }

  window->SetInfo("Writing the compacted statics");
  window->SetPercent(40);
  window->ProcessMessages();
  CommandOutputs outputs(locks, backups);
  Output& staticsOut = outputs.Add(request.staticsPath, "Write statics", OutputMode::ToFile);
  Output& indexOut = outputs.Add(request.staidxPath, "Write static index", OutputMode::ToFile);
  // Two halves of the entries at once, each writing its own part of both new files: checking and
  // gathering the records is most of the work, and their new places are known already.
  const Split split = SplitInHalves(entries, statics.Bytes(), layout.end);
  bool headSound = true;
  bool tailSound = true;
  int shown = 40;
  RunInHalves(
      [&] {
        headSound = CompactHalf(
            entries, statics.Bytes(), 0, split.entry, 0, staticsOut, indexOut,
            [&](std::uint64_t i) {
              const int percent =
                  40 +
                  Percent(static_cast<std::int64_t>(i), static_cast<std::int64_t>(split.entry)) / 2;
              if (percent != shown) {
                window->SetPercent(percent);
                window->ProcessMessages();
                shown = percent;
              }
              return true;
            });
      },
      [&](const std::stop_token& stop) {
        tailSound = CompactHalf(entries, statics.Bytes(), split.entry, result.entries, split.start,
                                staticsOut, indexOut,
                                [&stop](std::uint64_t) { return !stop.stop_requested(); });
      });
  // A record off its block is what verify calls an error; refused here, the new files are
  // removed unseen. The entries in memory may already say where the records would have gone:
  // verify reads the index as it is in its file.
  if (!headSound || !tailSound) {
    RefuseBroken(ReadWhole(request.staidxPath, "Read static index").Bytes(), statics.Bytes(), grid);
  }
  // Bytes past the last whole entry stay as they were.
  const std::uint64_t entryBytes = result.entries * EntrySize;
  indexOut.File().WriteAt(entryBytes, index.Bytes().subspan(entryBytes));
  // Both files on their way to the disk before either is flushed: the first flush then commits
  // the new blocks of both at once, and the second finds its work done.
  indexOut.File().StartSync(0, index.Size());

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

namespace {

// Calls pointed(begin, end) for the bytes [begin, end) inside the file that each whole entry of
// the index points at, in the index's order; entries without records, or pointing past the end,
// are left out.
template <typename Pointed>
void ForEachPointedRange(std::span<const std::byte> index, std::uint64_t staticsSize,
                         const Pointed& pointed) {
  for (std::size_t at = 0; at + StaticIndexEntryLayout::Size <= index.size();
       at += StaticIndexEntryLayout::Size) {
    const std::int32_t lookup = ReadI32LE(&index[at + StaticIndexEntryLayout::LookupOffset]);
    const std::uint32_t length = ReadU32LE(&index[at + StaticIndexEntryLayout::LengthOffset]);
    if (lookup < 0 || length == 0) continue;
    const auto begin = static_cast<std::uint64_t>(lookup);
    const std::uint64_t end = std::min<std::uint64_t>(begin + length, staticsSize);
    if (begin < end) pointed(begin, end);
  }
}

}  // namespace

std::uint64_t UnreferencedStaticsBytes(std::span<const std::byte> index,
                                       std::uint64_t staticsSize) {
  // One bit per byte of the statics, set where an entry points: entries may overlap and stand in
  // any order, and marking them costs one pass over the index where sorting them cost many
  // (the window asks after every statics copy). The bits start zero where the system maps them.
  constexpr std::uint64_t Bits = 8;
  LargeBuffer referenced(static_cast<std::size_t>((staticsSize + Bits - 1) / Bits));
  std::byte* bits = referenced.Data();
  const auto mark = [bits](std::uint64_t begin, std::uint64_t end) {
    const std::uint64_t first = begin / Bits;
    const std::uint64_t last = (end - 1) / Bits;
    const auto head = static_cast<std::byte>(0xFFu << (begin % Bits));
    const auto tail = static_cast<std::byte>(0xFFu >> (Bits - 1 - (end - 1) % Bits));
    if (first == last) {
      bits[first] |= head & tail;
      return;
    }
    bits[first] |= head;
    std::memset(bits + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    bits[last] |= tail;
  };
  ForEachPointedRange(index, staticsSize, mark);
  std::uint64_t covered = 0;
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= referenced.Size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bits + at, sizeof word);
    covered += static_cast<std::uint64_t>(std::popcount(word));
  }
  for (; at < referenced.Size(); ++at) {
    covered += static_cast<std::uint64_t>(std::popcount(std::to_integer<unsigned char>(bits[at])));
  }
  return staticsSize - covered;
}

bool MostlyUnreferencedStatics(std::span<const std::byte> index, std::uint64_t staticsSize) {
  // The entries cover no more than their lengths add up to, shared or not: lengths that add up
  // to less than half the file answer without marking a byte. A file that copies grew (the case
  // this is asked for) mostly ends there.
  std::uint64_t lengths = 0;
  ForEachPointedRange(index, staticsSize, [&lengths](std::uint64_t begin, std::uint64_t end) {
    lengths += end - begin;
  });
  if (lengths * 2 < staticsSize) return true;
  return UnreferencedStaticsBytes(index, staticsSize) * 2 > staticsSize;
}

}  // namespace quorvane
