#include "tools/mergediffs.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "copy/staticindex.hpp"
#include "core/backups.hpp"
#include "core/batchwriter.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/freespace.hpp"
#include "core/inputread.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/recognition.hpp"
#include "core/uopname.hpp"
#include "tools/verify.hpp"

namespace quorvane {
namespace {

constexpr std::size_t NumberSize = 4;
constexpr std::uint64_t BlockBytes = MapBlockLayout::Size;
constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;
constexpr std::uint32_t RecordSize = TStaticRecLayout::Size;
// Lookup is a signed 32-bit field: nothing can be appended where it could not point.
constexpr std::uint64_t LargestLookup = std::numeric_limits<std::int32_t>::max();
// The old statics go over into their new version in pieces this big.
constexpr std::uint64_t CopyPiece = 4 * 1024 * 1024;

[[noreturn]] void Refuse(const std::string& text) {
  throw InputRefused("Cannot merge the diff files: " + text);
}

struct DiffNames {
  std::string mapList, mapBlocks, staticsList, staticsIndex, statics;
};

DiffNames NamesOf(int number) {
  const std::string n = std::to_string(number);
  return {"mapdifl" + n + ".mul", "mapdif" + n + ".mul", "stadifl" + n + ".mul",
          "stadifi" + n + ".mul", "stadif" + n + ".mul"};
}

// The paths found; empty where none is.
struct DiffFiles {
  DiffNames names;
  DiffNames paths;
  bool HasMap() const { return !paths.mapList.empty() || !paths.mapBlocks.empty(); }
  bool HasStatics() const {
    return !paths.staticsList.empty() || !paths.staticsIndex.empty() || !paths.statics.empty();
  }
};

std::string FolderName(const std::string& folder) { return Quoted(folder); }

// `folderPart` is what goes before a name found in `folder`: a map typed without a folder keeps
// its diff files without one too.
DiffFiles FindDiffFiles(const std::string& folder, const std::string& folderPart, int number) {
  DiffFiles files{NamesOf(number), {}};
  const std::vector<std::string> names = NamesInFolder(folder);
  const auto find = [&](const std::string& wanted) {
    const std::string stored = NameInAnyCase(names, wanted);
    return stored.empty() ? stored : folderPart + stored;
  };
  files.paths = {find(files.names.mapList), find(files.names.mapBlocks),
                 find(files.names.staticsList), find(files.names.staticsIndex),
                 find(files.names.statics)};
  return files;
}

// A file of a set that makes no sense without the others.
void RequireAll(std::initializer_list<std::pair<const std::string*, const std::string*>> set,
                const std::string& folder) {
  const std::string* present = nullptr;
  for (const auto& [path, name] : set) {
    if (!path->empty()) present = path;
  }
  if (present == nullptr) return;
  for (const auto& [path, name] : set) {
    if (path->empty()) {
      Refuse(Quoted(*present) + " is there but " + *name + " is not, in " + FolderName(folder) +
             "; one is of no use without the other.");
    }
  }
}

// Read whole, not mapped: another program that cuts the file short must not end the command
// with a bus error.
LargeBuffer ReadDiffFile(const std::string& path) {
  return ReadWholeInput(DirectFile::Open(path, OpenMode::ReadOnly, "Read diff file"));
}

std::vector<std::int32_t> BlockNumbers(const std::string& path, const LargeBuffer& list) {
  if (list.Size() % NumberSize != 0) {
    Refuse("the block list " + Quoted(path) + " holds " + std::to_string(list.Size()) +
           " bytes, which is not a multiple of 4: it is damaged.");
  }
  std::vector<std::int32_t> numbers(list.Size() / NumberSize);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    numbers[i] = ReadI32LE(list.Data() + i * NumberSize);
  }
  return numbers;
}

// A block to patch, and the diff entry that patches it.
struct Patch {
  std::uint64_t block;
  std::size_t entry;
};

// One patch per block, in block order, the last entry of a block winning; entries outside the
// map are counted.
std::vector<Patch> LatestPerBlock(const std::vector<std::int32_t>& numbers, std::uint64_t blocks,
                                  std::uint64_t& outside) {
  std::vector<Patch> patches;
  patches.reserve(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] < 0 || static_cast<std::uint64_t>(numbers[i]) >= blocks) {
      ++outside;
      continue;
    }
    patches.push_back({static_cast<std::uint64_t>(numbers[i]), i});
  }
  std::stable_sort(patches.begin(), patches.end(),
                   [](const Patch& a, const Patch& b) { return a.block < b.block; });
  std::vector<Patch> latest;
  latest.reserve(patches.size());
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (i + 1 < patches.size() && patches[i + 1].block == patches[i].block) continue;
    latest.push_back(patches[i]);
  }
  return latest;
}

struct MapDiffs {
  std::vector<Patch> patches;
  LargeBuffer blocks;  // mapdif
};

MapDiffs ReadMapDiffs(const DiffFiles& files, std::uint64_t mapBlocks, std::uint64_t& outside) {
  const LargeBuffer list = ReadDiffFile(files.paths.mapList);
  const std::vector<std::int32_t> numbers = BlockNumbers(files.paths.mapList, list);
  MapDiffs diffs;
  diffs.blocks = ReadDiffFile(files.paths.mapBlocks);
  const std::uint64_t needed = numbers.size() * BlockBytes;
  if (diffs.blocks.Size() < needed) {
    Refuse(Quoted(files.paths.mapBlocks) + " holds " + std::to_string(diffs.blocks.Size()) +
           " bytes, but the " + std::to_string(numbers.size()) + " block numbers of " +
           Quoted(files.paths.mapList) + " need " + std::to_string(needed) +
           " (196 bytes each): it is cut short.");
  }
  diffs.patches = LatestPerBlock(numbers, mapBlocks, outside);
  return diffs;
}

struct StaticsDiffs {
  std::vector<Patch> patches;
  LargeBuffer index;    // stadifi
  LargeBuffer records;  // stadif
  std::uint64_t appended = 0;

  StaticIndexEntry Entry(std::size_t i) const {
    return ReadIndexEntry(index.Data() + i * EntrySize);
  }
};

bool EmptyEntry(const StaticIndexEntry& e) {
  return e.lookup == StaticIndexEntryLayout::NoStatics || e.length == 0;
}

StaticsDiffs ReadStaticsDiffs(const DiffFiles& files, std::uint64_t mapBlocks,
                              std::uint64_t& outside) {
  const LargeBuffer list = ReadDiffFile(files.paths.staticsList);
  const std::vector<std::int32_t> numbers = BlockNumbers(files.paths.staticsList, list);
  StaticsDiffs diffs;
  diffs.index = ReadDiffFile(files.paths.staticsIndex);
  diffs.records = ReadDiffFile(files.paths.statics);
  const std::string& indexPath = files.paths.staticsIndex;
  if (diffs.index.Size() % EntrySize != 0 || diffs.index.Size() / EntrySize != numbers.size()) {
    Refuse(Quoted(indexPath) + " holds " + std::to_string(diffs.index.Size()) + " bytes, not the " +
           std::to_string(numbers.size()) + " entries of 12 bytes that the block numbers of " +
           Quoted(files.paths.staticsList) + " need: the two do not belong together.");
  }
  // Every entry is checked, also one a later entry overrides: a damaged file is not merged.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const StaticIndexEntry e = diffs.Entry(i);
    if (EmptyEntry(e)) continue;
    const std::string where = "entry " + std::to_string(i) + " of " + Quoted(indexPath) +
                              " (Lookup " + std::to_string(e.lookup) + ", Length " +
                              std::to_string(e.length) + ")";
    if (e.lookup < 0) Refuse(where + " has a negative Lookup other than -1: it is damaged.");
    if (e.length % RecordSize != 0) {
      Refuse(where + " has a Length that is not a multiple of 7: it is damaged.");
    }
    const std::uint64_t end = std::uint64_t{static_cast<std::uint32_t>(e.lookup)} + e.length;
    if (end > diffs.records.Size()) {
      Refuse(where + " points past the end of " + Quoted(files.paths.statics) + " at " +
             std::to_string(diffs.records.Size()) + " bytes: it is damaged.");
    }
  }
  diffs.patches = LatestPerBlock(numbers, mapBlocks, outside);
  for (const Patch& p : diffs.patches) {
    const StaticIndexEntry e = diffs.Entry(p.entry);
    if (!EmptyEntry(e)) diffs.appended += e.length;
  }
  return diffs;
}

std::span<const std::byte> RecordsOf(const StaticsDiffs& diffs, const StaticIndexEntry& e) {
  return diffs.records.Bytes().subspan(static_cast<std::uint32_t>(e.lookup), e.length);
}

// Copies the first `bytes` of one file into another, each piece on its way to the disk while
// the next is read.
void CopyStart(const DirectFile& from, std::uint64_t bytes, DirectFile& to) {
  const auto piece = static_cast<std::size_t>(std::min(bytes, CopyPiece));
  std::vector<std::byte> buffer(piece);
  for (std::uint64_t at = 0; at < bytes; at += piece) {
    const std::span<std::byte> part(
        buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(piece, bytes - at)));
    from.ReadAt(at, part);
    to.WriteAt(at, part);
    to.StartSync(at, part.size());
  }
}

// Gives the map's bytes [offset, offset + bytes.size()) the diff blocks that lie in them.
void PatchWindow(const MapDiffs& diffs, std::uint64_t offset, std::span<std::byte> bytes) {
  const std::uint64_t first = offset / BlockBytes;
  auto it = std::lower_bound(diffs.patches.begin(), diffs.patches.end(), first,
                             [](const Patch& p, std::uint64_t block) { return p.block < block; });
  for (; it != diffs.patches.end(); ++it) {
    const std::uint64_t at = it->block * BlockBytes;
    if (at + BlockBytes > offset + bytes.size()) break;
    std::copy_n(diffs.blocks.Data() + it->entry * BlockBytes, BlockBytes,
                bytes.data() + (at - offset));
  }
}

void PatchMapDirect(const MapDiffs& diffs, DirectMapFile& map) {
  if (diffs.patches.empty()) return;
  const std::uint64_t first = diffs.patches.front().block * BlockBytes;
  const std::uint64_t end = (diffs.patches.back().block + 1) * BlockBytes;
  // The blocks lie in one run of the file: a container journals their entries once.
  map.ExpectWrites(first, end - first);
  for (const Patch& p : diffs.patches) {
    map.WriteAt(p.block * BlockBytes,
                diffs.blocks.Bytes().subspan(p.entry * BlockBytes, BlockBytes));
  }
}

void Tell(ProgressWindow& window, const std::string& info, int percent) {
  window.SetInfo(info);
  window.SetPercent(percent);
  window.ProcessMessages();
}

}  // namespace

std::optional<int> DiffNumberOfMap(std::string_view mapPath) {
  if (const auto facet = FacetNumberOfUopName(mapPath)) return facet;
  const std::string name = AsciiLower(NameOf(std::string(mapPath)));
  constexpr std::string_view Before = "map", After = ".mul";
  if (name.size() <= Before.size() + After.size() || !name.starts_with(Before) ||
      !name.ends_with(After)) {
    return std::nullopt;
  }
  const std::string digits = name.substr(Before.size(), name.size() - Before.size() - After.size());
  if (digits.size() > 4) return std::nullopt;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string MergeOutcomeText(const MergeDiffsResult& r) {
  const auto counted = [](std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = "Patched " + counted(r.mapBlocks, "map block", "map blocks") + " and " +
                     counted(r.staticsBlocks, "statics block", "statics blocks");
  if (r.outside > 0) {
    text += "; " + counted(r.outside, "entry outside the map was", "entries outside the map were") +
            " left out";
  }
  return text + ".";
}

MergeDiffsResult MergeDiffs(const MergeDiffsRequest& request, ProgressWindows& progress,
                            Backups* backups) {
  auto window = progress.Open();
  Tell(*window, "Reading the diff files", 0);
  const bool withStatics = !request.staidxPath.empty() || !request.staticsPath.empty();
  if (withStatics && (request.staidxPath.empty() || request.staticsPath.empty())) {
    Refuse("the statics diffs need both the static index and the statics.");
  }
  const std::optional<int> number =
      request.number ? request.number : DiffNumberOfMap(request.mapPath);
  if (!number) {
    Refuse("the name of " + Quoted(request.mapPath) +
           " has no number to find its diff files by (map<N>.mul or map<N>LegacyMUL.uop); give "
           "the number.");
  }
  const bool besideMap = request.diffFolder.empty();
  const std::string folder = besideMap ? FolderOf(request.mapPath) : request.diffFolder;
  const DiffFiles files = FindDiffFiles(
      folder, besideMap ? FolderPartOf(request.mapPath) : JoinPath(request.diffFolder, ""),
      *number);
  const DiffNames& n = files.names;
  const DiffNames& p = files.paths;
  RequireAll({{&p.mapList, &n.mapList}, {&p.mapBlocks, &n.mapBlocks}}, folder);
  RequireAll({{&p.staticsList, &n.staticsList},
              {&p.staticsIndex, &n.staticsIndex},
              {&p.statics, &n.statics}},
             folder);
  MergeDiffsResult result;
  const bool mergeStatics = withStatics && files.HasStatics();
  result.staticsDiffsLeft = !withStatics && files.HasStatics();
  if (!files.HasMap() && !mergeStatics) {
    if (files.HasStatics()) {
      Refuse("there are no map diffs in " + FolderName(folder) + " (" + n.mapList + ", " +
             n.mapBlocks +
             "), and the statics diffs there need the static index and the "
             "statics.");
    }
    Refuse("no diff file of map " + std::to_string(*number) + " is in " + FolderName(folder) +
           "; looked for " + n.mapList + ", " + n.mapBlocks + ", " + n.staticsList + ", " +
           n.staticsIndex + " and " + n.statics + " in any letter case.");
  }

  // The diff files this merge reads.
  std::vector<std::string> diffPaths;
  for (const std::string* diff : {&p.mapList, &p.mapBlocks}) {
    if (!diff->empty()) diffPaths.push_back(*diff);
  }
  if (mergeStatics) diffPaths.insert(diffPaths.end(), {p.staticsList, p.staticsIndex, p.statics});

  // One file in two roles would be read by one while the other writes it.
  std::vector<std::string> diffRoles;
  for (const std::string& diff : diffPaths) diffRoles.push_back("diff file " + NameOf(diff));
  std::vector<FileRole> roles = {{"map", request.mapPath}};
  if (mergeStatics) {
    roles.push_back({"static index", request.staidxPath});
    roles.push_back({"statics", request.staticsPath});
  }
  for (std::size_t i = 0; i < diffPaths.size(); ++i) roles.push_back({diffRoles[i], diffPaths[i]});
  CheckDistinctFiles(roles, RoleNames::Described);

  // Open and check. The locks are held from before anything is read until every output is in
  // place or gone: declared before the outputs, they are released after them.
  CommandLocks locks;
  locks.ForWriting(request.mapPath);
  if (mergeStatics) {
    locks.ForWriting(request.staidxPath);
    locks.ForWriting(request.staticsPath);
  }
  for (const std::string& diff : diffPaths) locks.ForReading(diff);
  CommandOutputs outputs(locks, backups);

  const MapShape shape = MeasureMap(request.mapPath, request.heightText);
  // Patched, a file of no whole blocks would be rewritten as if it were a map.
  CheckWholeBlocks(request.mapPath, ExamineMapFile(request.mapPath));
  if (shape.mapBytes < shape.geometryBytes) {
    Refuse("the map " + Quoted(request.mapPath) + " holds " + std::to_string(shape.mapBytes) +
           " bytes, fewer than the " + std::to_string(shape.geometryBytes) + " of its " +
           shape.sizeText + " geometry; verify tells more.");
  }
  const std::uint64_t blocks = shape.IndexEntries();
  std::optional<MapDiffs> mapDiffs;
  if (files.HasMap()) mapDiffs = ReadMapDiffs(files, blocks, result.outside);
  std::optional<StaticsDiffs> staticsDiffs;
  if (mergeStatics) staticsDiffs = ReadStaticsDiffs(files, blocks, result.outside);

  std::optional<DirectMapFile> map;
  Output* mapOutput = nullptr;
  if (mapDiffs) {
    if (request.wholeFile) {
      map = DirectMapFile::OpenToRead(request.mapPath);
      mapOutput =
          &outputs.Add(request.mapPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);
    } else {
      map = DirectMapFile::Open(request.mapPath, OpenMode::ReadWrite, "Read map");
    }
  }

  std::optional<LargeBuffer> index;
  std::optional<DirectFile> statics;
  std::uint64_t staticsBytes = 0;
  Output* staticsOutput = nullptr;
  Output* indexOutput = nullptr;
  if (staticsDiffs) {
    index = ReadWholeInput(
        DirectFile::Open(request.staidxPath, OpenMode::ReadOnly, "Read static index"));
    if (index->Size() < blocks * EntrySize) {
      Refuse("the static index " + Quoted(request.staidxPath) + " holds " +
             std::to_string(index->Size()) + " bytes; the map's " + std::to_string(blocks) +
             " blocks need " + std::to_string(blocks * EntrySize) + ". Verify tells more.");
    }
    // Opened for writing in both modes, so that a write-protected file is refused before
    // anything is written, also where the whole-file save could replace it.
    statics = DirectFile::Open(request.staticsPath, OpenMode::ReadWrite, "Read statics");
    staticsBytes = statics->Size();
    if (staticsBytes + staticsDiffs->appended > LargestLookup) {
      Refuse("the statics " + Quoted(request.staticsPath) + " would grow to " +
             std::to_string(staticsBytes + staticsDiffs->appended) + " bytes, past the " +
             std::to_string(LargestLookup) + " bytes a static index entry can point at.");
    }
    if (request.wholeFile) {
      staticsOutput =
          &outputs.Add(request.staticsPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);
    } else {
      const std::uint64_t indexBytes = index->Size();
      if (KeyOf(request.staticsPath).device == KeyOf(request.staidxPath).device) {
        RequireFreeSpace(request.staticsPath, staticsDiffs->appended + indexBytes);
      } else {
        RequireFreeSpace(request.staticsPath, staticsDiffs->appended);
        RequireFreeSpace(request.staidxPath, indexBytes);
      }
    }
    indexOutput = &outputs.Add(request.staidxPath, "Write static index", OutputMode::ToFile);
  }

  // Direct mode changes the map and the statics in the files themselves: their previous
  // versions are kept (when the command keeps backups) once every check has passed.
  if (!request.wholeFile) {
    PendingBackup mapBackup;
    PendingBackup staticsBackup;
    if (map) mapBackup = PrepareBackupBeforeChanging(request.mapPath, backups);
    if (statics) staticsBackup = PrepareBackupBeforeChanging(request.staticsPath, backups);
    mapBackup.Place();
    staticsBackup.Place();
  }

  // The statics first: what is appended in place is unseen until the new index points at it.
  if (staticsDiffs) {
    Tell(*window, "Appending the statics blocks", 20);
    DirectFile& target = request.wholeFile ? staticsOutput->File() : *statics;
    if (request.wholeFile) CopyStart(*statics, staticsBytes, target);
    // No larger than what is appended: a batch's memory is cleared by the system when first
    // touched, and a few thousand blocks' records are far less than a batch.
    BatchWriter writer(target, staticsBytes,
                       static_cast<std::size_t>(std::clamp<std::uint64_t>(
                           staticsDiffs->appended, 1, BatchWriter::DefaultBatch)));
    for (const Patch& patch : staticsDiffs->patches) {
      const StaticIndexEntry diff = staticsDiffs->Entry(patch.entry);
      StaticIndexEntry entry{StaticIndexEntryLayout::NoStatics, 0, diff.extra};
      if (!EmptyEntry(diff)) {
        entry.lookup = static_cast<std::int32_t>(writer.End());
        entry.length = diff.length;
        writer.Append(RecordsOf(*staticsDiffs, diff));
      }
      WriteIndexEntry(index->Data() + patch.block * EntrySize, entry);
    }
    writer.Flush();
    // In place, the appended records reach the disk together with the new index, and before it
    // goes in place.
    if (request.wholeFile) {
      statics->Close();
    } else {
      outputs.FlushWithOutputs(*statics);
    }
    result.staticsBlocks = staticsDiffs->patches.size();

    Tell(*window, "Writing the static index", 40);
    DirectFile& out = indexOutput->File();
    WriteRepairedIndex(
        index->Bytes(),
        [&out](std::uint64_t offset, std::span<const std::byte> bytes) {
          out.WriteAt(offset, bytes);
          out.StartSync(offset, bytes.size());
        },
        progress);
  }

  if (mapDiffs) {
    Tell(*window, "Patching the map", 60);
    if (request.wholeFile) {
      DirectFile& out = mapOutput->File();
      // In the file's own form: a container stays a container.
      map->Form().Write(
          map->Size(),
          [&](std::uint64_t offset, std::span<std::byte> bytes) {
            map->ReadAt(offset, bytes);
            PatchWindow(*mapDiffs, offset, bytes);
          },
          [&](std::uint64_t offset, std::span<const std::byte> bytes) {
            out.WriteAt(offset, bytes);
            out.StartSync(offset, bytes.size());
          });
    } else {
      PatchMapDirect(*mapDiffs, *map);
    }
    map->Close();
    result.mapBlocks = mapDiffs->patches.size();
  }

  Tell(*window, "Putting the new files in place", 90);
  outputs.Commit();
  window->SetPercent(100);
  return result;
}

}  // namespace quorvane
