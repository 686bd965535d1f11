#include "tools/enlarge.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/recognition.hpp"
#include "core/windowpipeline.hpp"
#include "tools/mapoutput.hpp"

namespace quorvane {
namespace {

constexpr int MessageEveryColumns = 20;
// About this many bytes of the new map go in one write.
constexpr std::size_t WriteBytes = 1 << 20;

}  // namespace

void CheckEnlargeSource(std::string_view displayName, std::string_view sizeText) {
  if (sizeText == LargestGeometry.sizeText) throw InputRefused(std::string(AlreadyLargestMessage));
  if (displayName == UnknownName || FindGeometry(sizeText) == nullptr) {
    throw InputRefused(std::string(UnrecognisedSourceMessage));
  }
}

void CheckEnlargeSource(std::string_view displayName, std::string_view sizeText,
                        const std::string& path) {
  if (sizeText == LargestGeometry.sizeText) throw InputRefused(std::string(AlreadyLargestMessage));
  if (displayName != UnknownName && FindGeometry(sizeText) != nullptr) return;
  // Recognition only tells that the file is not one it knows; the refusal says why.
  const std::string refusal = "Source map is not recognised! ";
  if (const auto unreadable = WhyUnreadable(path)) {
    if (unreadable->noFile) {
      throw InputRefused(refusal + "There is no file " + Quoted(path) + ": " + unreadable->reason +
                         ".");
    }
    ThrowAs(FileOpenError("Open source map", path, unreadable->reason), OpenFailure::CannotOpen);
  }
  // A damaged container says what is wrong with it.
  if (HasUopName(path) || StartsWithUopMagic(path)) ExamineMapFile(path);
  throw InputRefused(
      refusal + Quoted(path) + " (" + std::to_string(RegularFileSize(path).value_or(0)) +
      " bytes) is no map0.mul to map5.mul of a known size, nor the UOP file of one.");
}

std::optional<int> NewMapContainerNumber(const std::string& newPath) {
  if (!HasUopName(newPath)) return std::nullopt;
  if (const auto facet = FacetNumberOfUopName(newPath)) return facet;
  throw InputRefused(std::string(NewUopMapNumberMessage));
}

void EnlargeMap(const EnlargeRequest& request, ProgressWindow& progress, Backups* backups) {
  // Held from before the source is read until the new map is in place.
  CommandLocks locks;
  locks.ForWriting(request.newPath);
  locks.ForReading(request.sourcePath);
  CommandOutputs outputs(locks, backups);

  CheckEnlargeSource(request.sourceName, request.sourceSizeText, request.sourcePath);
  const MapGeometry& source = *FindGeometry(request.sourceSizeText);
  const MapGeometry& target = *request.target;
  if (target.width < source.width || target.height < source.height) {
    throw InputRefused("The new map (" + std::string(target.sizeText) +
                       ") cannot be smaller than the source map (" + std::string(source.sizeText) +
                       ").");
  }
  const bool wholeFile = request.wholeFile;
  // In memory the source may be its own new map: it is read before the new map is put in its
  // place. Written directly, it may not.
  const int sameFileAllowed = wholeFile ? 1 : 0;
  const FileRole roles[] = {{"source map", request.sourcePath, sameFileAllowed},
                            {"new map", request.newPath, sameFileAllowed}};
  try {
    CheckDistinctFiles(roles, RoleNames::Described);
  } catch (const InputRefused&) {
    if (request.directOption.empty()) throw InputRefused(std::string(NewMapIsSourceMessage));
    throw InputRefused("The new map cannot replace its own source with " + request.directOption +
                       "! Choose another file, or leave out " + request.directOption +
                       " to build the new map in memory.");
  }
  if (KindOf(request.newPath) == PathKind::Folder) {
    throw InputRefused(std::string(NewMapIsFolderMessage));
  }
  const std::optional<int> newFacet = NewMapContainerNumber(request.newPath);
  const MapFileKind newKind = newFacet ? MapFileKind::Uop : MapFileKind::Mul;
  const auto newBytes = static_cast<std::uint64_t>(target.mapFileBytes);

  // A container source is read by MUL offset like a MUL file; a damaged one is refused here,
  // before the new map is begun.
  DirectMapFile in = DirectMapFile::Open(request.sourcePath, OpenMode::ReadOnly, "Open source map",
                                         std::nullopt, OpenFailure::CannotOpen);
  // Written straight to its temporary file in both modes: the new map is the source's columns
  // and blank ones, each written once, and needs no image in memory.
  Output& output = outputs.Add(request.newPath, "Create map", OutputMode::ToFile,
                               MapOutputStartSize(newKind, newBytes), OpenFailure::CannotCreate);
  MapOutput map(output, newKind, newFacet.value_or(-1), newBytes);

  constexpr std::size_t BlockSize = MapBlockLayout::Size;
  const std::size_t targetColumnBytes =
      static_cast<std::size_t>(target.blocksPerColumn) * BlockSize;
  const std::size_t sourceColumnBytes =
      static_cast<std::size_t>(source.blocksPerColumn) * BlockSize;

  // First pass: tile 0, altitude 0 everywhere, a column of blocks at a time; only the columns
  // the second pass does not write are written here.
  progress.SetBar(0, target.width);
  progress.SetInfo("");
  MessagePacer messages(progress, MessageEveryColumns);
  const std::vector<std::byte> blankColumn(targetColumnBytes);
  for (int x = 0; x < target.width; ++x) {
    if (x % MapBlockLayout::CellsAcross == 0 && x >= source.width) {
      map.WriteAt(static_cast<std::uint64_t>(x / MapBlockLayout::CellsAcross) * targetColumnBytes,
                  blankColumn);
    }
    progress.SetBar(x, target.width);
    progress.SetInfo("Creating map with size of Mondains Legacy (" + PercentText(x, target.width) +
                     ")");
    messages.Step();
  }
  progress.SetInfo("Done");
  messages.Restart();
  progress.ProcessMessages();

  // Second pass: a block column of the source is one run of bytes, read at once. Its blocks
  // land at the same block coordinates of the new map with their cells in the same order, so
  // the run goes over as it is, but for the headers, which stay zero; the blank blocks below it
  // in the new, taller column go with it, so that each byte of a file is written once. A few
  // columns make one write, made on a second thread while the next are read.
  const int lastColumn = source.width - 1;
  progress.SetBar(0, lastColumn);
  const int blockColumns = source.width / MapBlockLayout::CellsAcross;
  const int columnsPerWrite = std::max<int>(1, static_cast<int>(WriteBytes / targetColumnBytes));
  const ByteSink write = [&map](std::uint64_t offset, std::span<const std::byte> bytes) {
    map.WriteAt(offset, bytes);
  };
  WindowPipeline pipeline(write);
  for (int x = 0; x < source.width; ++x) {
    if (const int bx = x / MapBlockLayout::CellsAcross;
        x % MapBlockLayout::CellsAcross == 0 && bx % columnsPerWrite == 0) {
      const int count = std::min(columnsPerWrite, blockColumns - bx);
      const std::size_t slot = pipeline.Take(static_cast<std::size_t>(count) * targetColumnBytes);
      const std::span<std::byte> window = pipeline.Bytes(slot);
      for (int c = 0; c < count; ++c) {
        const std::span<std::byte> column =
            window.subspan(static_cast<std::size_t>(c) * targetColumnBytes, targetColumnBytes);
        const std::span<std::byte> run = column.first(sourceColumnBytes);
        in.ReadAt(static_cast<std::uint64_t>(bx + c) * sourceColumnBytes, run);
        for (std::size_t at = 0; at < run.size(); at += BlockSize) {
          std::memset(run.data() + at, 0, MapBlockLayout::HeaderSize);
        }
        // A window holds what its last use left: the blank blocks are made zero each time.
        std::fill(column.begin() + static_cast<std::ptrdiff_t>(sourceColumnBytes), column.end(),
                  std::byte{0});
      }
      pipeline.Put(slot, static_cast<std::uint64_t>(bx) * targetColumnBytes, nullptr);
    }
    progress.SetBar(x, lastColumn);
    progress.SetInfo("Copying source map (" + PercentText(x, lastColumn) + ")");
    messages.Step();
  }
  pipeline.Finish();
  in.Close();

  if (wholeFile) {
    progress.SetInfo("Saving map file");
    progress.ProcessMessages();
  }
  map.Finish();
  outputs.Commit();
  progress.SetInfo("Done");
  progress.SetBar(0, lastColumn);
}

}  // namespace quorvane
