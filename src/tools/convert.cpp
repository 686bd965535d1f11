#include "tools/convert.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/uop.hpp"

namespace quorvane {
namespace {

std::optional<int> CheckedNumber(const ConvertRequest& request) {
  if (request.number && (*request.number < 0 || *request.number >= UopMapLayout::FacetNumbers)) {
    throw InputRefused(std::string(MapNumberRangeMessage));
  }
  return request.number;
}

// The map number of a new container: asked for, or from the new file's name.
int NewContainerNumber(const ConvertRequest& request) {
  if (const auto number = CheckedNumber(request)) return *number;
  if (const auto named = FacetNumberOfUopName(request.newPath)) return *named;
  throw InputRefused(std::string(UnknownMapNumberMessage));
}

}  // namespace

ConvertDirection DirectionOf(const ConvertRequest& request) {
  return HasUopName(request.newPath) ? ConvertDirection::MulToUop : ConvertDirection::UopToMul;
}

void CheckConversion(const ConvertRequest& request) {
  const ConvertDirection direction = DirectionOf(request);
  if (direction == ConvertDirection::MulToUop) {
    NewContainerNumber(request);
  } else {
    CheckedNumber(request);
  }
  if (IsFolder(request.newPath)) {
    throw InputRefused(std::string(ConvertedMapIsFolderMessage));
  }
  // The new map is written while the source is read: through a link or a second name, one file
  // in both roles would become what was read from it.
  const FileRole roles[] = {{"source map", request.sourcePath}, {"new map", request.newPath}};
  CheckDistinctFiles(roles, RoleNames::Described);

  const MapFileSummary source = ExamineMapFile(
      request.sourcePath, direction == ConvertDirection::UopToMul ? request.number : std::nullopt);
  if (direction == ConvertDirection::MulToUop) {
    if (source.kind == MapFileKind::Uop) {
      throw InputRefused("The source map " + Quoted(request.sourcePath) +
                         " is a UOP file already!");
    }
    if (source.mulBytes == 0) {
      throw InputRefused("The source map " + Quoted(request.sourcePath) + " is empty!");
    }
  } else if (source.kind == MapFileKind::Mul) {
    throw InputRefused("The source map " + Quoted(request.sourcePath) + " is not a UOP file!");
  }
  // Stored whole, anything would become a "map" that every other command then misreads.
  CheckWholeBlocks(request.sourcePath, source);
}

void ConvertMapFile(const ConvertRequest& request, ProgressWindow& progress, Backups* backups) {
  // Held from before the source is read until the new map is in place, so that no other
  // command changes the source meanwhile or writes beside the new map. Declared before the
  // outputs, so that they are released after them.
  CommandLocks locks;
  locks.ForWriting(request.newPath);
  locks.ForReading(request.sourcePath);
  CommandOutputs outputs(locks, backups);
  CheckConversion(request);
  const bool toUop = DirectionOf(request) == ConvertDirection::MulToUop;

  progress.SetPercent(0);
  progress.SetInfo("Loading map ...");
  progress.ProcessMessages();
  DirectMapFile source =
      DirectMapFile::OpenToRead(request.sourcePath, toUop ? std::nullopt : request.number);
  const MapForm form = toUop ? MapForm::NewContainer(NewContainerNumber(request)) : MapForm();
  Output& out = outputs.Add(request.newPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);

  progress.SetInfo(toUop ? "Writing UOP file ..." : "Writing MUL file ...");
  progress.ProcessMessages();
  // The map goes through a window at a time, never whole in memory.
  const std::uint64_t total = source.Size();
  std::uint64_t done = 0;
  int shown = 0;
  DirectFile& file = out.File();
  form.Write(
      total,
      [&](std::uint64_t offset, std::span<std::byte> window) {
        source.ReadAt(offset, window);
        done += window.size();
        if (const int percent = static_cast<int>(done * 100 / total); percent != shown) {
          shown = percent;
          progress.SetPercent(percent);
          progress.ProcessMessages();
        }
      },
      [&](std::uint64_t offset, std::span<const std::byte> bytes) { file.WriteAt(offset, bytes); });
  // The new map may replace its source, which is not replaced while open.
  source.Close();
  outputs.Commit();
  progress.SetPercent(100);
  progress.SetInfo("Done");
}

}  // namespace quorvane
