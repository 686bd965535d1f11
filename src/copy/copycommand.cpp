#include "copy/copycommand.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "copy/cellcopy.hpp"
#include "copy/mapcopy.hpp"
#include "copy/staticscopy.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/outputs.hpp"

namespace quorvane {
namespace {

struct FileUse {
  const char* role;  // as a refusal names it
  const std::string* path;
  const char* operation;  // as a file error names it
  bool written;
  // Loaded whole in whole-file mode, where a file that cannot be had is a plain file error.
  bool loadedWhole;
};

// Each source before its destination, in the order the stages open them.
std::vector<FileUse> FilesOf(const CopyRequest& r) {
  std::vector<FileUse> files;
  if (r.copyMap) {
    files.push_back({"source map", &r.sourceMapPath, "Read source map", false, true});
    files.push_back({"destination map", &r.destMapPath, "Read destination map", true, true});
  }
  if (r.copyStatics) {
    files.push_back(
        {"source static index", &r.sourceStaidxPath, "Read source static", false, false});
    files.push_back(
        {"destination static index", &r.destStaidxPath, "Read destination static", true, false});
    files.push_back(
        {"source statics", &r.sourceStaticsPath, "Read source static index", false, true});
    files.push_back(
        {"destination statics", &r.destStaticsPath, "Read destination static index", true, true});
  }
  return files;
}

bool UsesSkipList(const CopyRequest& r) {
  return r.copyMap && !r.skipListName.empty() && r.skipListName != "none";
}

bool ByCell(const CopyRequest& r) { return r.copyStatics && r.staticsBy == StaticsWay::ByCell; }

// Statics that follow the land where the map is not copied read the source map's altitudes.
bool ReadsSourceLand(const CopyRequest& r) {
  return ByCell(r) && !r.copyMap && r.staticsFollowLand && r.mode != AltitudeMode::KeepAltitude;
}

// Everything about the files that can be told without opening them: opening a FIFO would wait
// for a writer, and a write-protected destination would be replaced by a rename that only
// needs its folder.
void CheckFiles(const CopyRequest& r, const std::vector<FileUse>& files) {
  for (const FileUse& file : files) {
    // Every file of a copy exists already, its destinations included: they are read too.
    // A file loaded or saved whole reports a failure as any other input/output failure.
    const bool whole = r.wholeFile && file.loadedWhole;
    CheckSourceFile(*file.path, file.operation,
                    whole ? OpenFailure::CannotOpen : OpenFailure::Reported);
    if (!file.written) continue;
    CheckDestinationFile(*file.path, file.operation,
                         whole ? OpenFailure::CannotCreate : OpenFailure::Reported);
  }

  // One file in two roles would be read by one while the other writes it, or replaced twice.
  // A source that is the destination of its own kind is the same-file copy, which reads the
  // source as it was before the run: each destination and its source form a group.
  std::vector<FileRole> roles;
  for (std::size_t i = 0; i + 1 < files.size(); i += 2) {
    const int group = static_cast<int>(i / 2) + 1;
    roles.push_back({files[i + 1].role, *files[i + 1].path, group});
    roles.push_back({files[i].role, *files[i].path, group});
  }
  if (ReadsSourceLand(r)) {
    CheckSourceFile(r.sourceMapPath, "Read source map",
                    r.wholeFile ? OpenFailure::CannotOpen : OpenFailure::Reported);
    roles.push_back({"source map", r.sourceMapPath});
  }
  CheckDistinctFiles(roles, RoleNames::Described);
}

}  // namespace

void RunCopy(const CopyRequest& request, ProgressWindows& windows, Backups* backups,
             CopyCounts* counts) {
  const std::vector<FileUse> files = FilesOf(request);
  if (files.empty()) return;

  // Open and check. The locks are held from before anything is read until every output is in
  // place or gone: declared before the outputs, they are released after them.
  CommandLocks locks;
  for (const FileUse& file : files) {
    if (file.written) locks.ForWriting(*file.path);
  }
  for (const FileUse& file : files) {
    if (!file.written) locks.ForReading(*file.path);
  }
  if (ReadsSourceLand(request)) locks.ForReading(request.sourceMapPath);
  if (UsesSkipList(request)) locks.ForReading(request.definitionsPath);
  CommandOutputs outputs(locks, backups);

  CheckFiles(request, files);
  std::optional<MapCopyPlan> map;
  if (request.copyMap) map.emplace(PlanMapCopy(request, outputs));
  // The statics files are read for their checks once, and the copy works from what was read.
  std::optional<StaticsCopyPlan> blocks;
  std::optional<CellCopyPlan> cells;
  if (ByCell(request)) {
    cells.emplace(PlanCellCopy(request, outputs, request.copyMap));
    // The map copy tells the statics how far each cell's land moved, its random draws too.
    if (map && !cells->land.Empty()) map->shifts = &cells->land;
  } else if (request.copyStatics) {
    blocks.emplace(PlanStaticsCopy(request, outputs));
  }
  StaticsCopyPlan* statics = cells ? &cells->statics : blocks ? &*blocks : nullptr;

  // Direct mode changes the map and the statics in the files themselves, so their previous
  // versions are kept (when the command keeps backups) before the first write and only once
  // every check has passed: a refused copy keeps none, and every older backup stays. The index
  // goes in through its output, whose commit keeps its own.
  if (!request.wholeFile) {
    PendingBackup mapBackup;
    PendingBackup staticsBackup;
    if (map) mapBackup = PrepareBackupBeforeChanging(request.destMapPath, backups);
    if (statics) {
      staticsBackup = PrepareBackupBeforeChanging(request.destStaticsPath, backups);
      // A backup that had to be a full copy took room the appends were counted on.
      RequireRoomForDirectStatics(*statics);
    }
    mapBackup.Place();
    staticsBackup.Place();
  }

  // Work: whole-file mode writes only to the outputs; direct mode changes the map and appends
  // to the statics in the files themselves, and writes the index to its output.
  CopyCounts done;
  if (map) {
    CopyMapCells(*map, windows);
    done.skippedCells = map->skipped;
  }
  if (blocks) CopyStaticBlocks(*blocks, windows);
  if (cells) done.movedStatics = CopyStaticCells(*cells, windows);

  // Commit: every output in place, back to back.
  outputs.Commit();
  if (counts != nullptr) *counts = done;
}

}  // namespace quorvane
