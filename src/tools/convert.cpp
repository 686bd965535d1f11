#include "tools/convert.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/mapfile.hpp"
#include "core/uop.hpp"

namespace quorvane {
namespace {

// Writes are cut to this size so that the bar moves while a large map is written.
constexpr std::size_t WriteStep = std::size_t{8} << 20;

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
}

void ConvertMapFile(const ConvertRequest& request, ProgressWindow& progress) {
  CheckConversion(request);
  const ConvertDirection direction = DirectionOf(request);
  const bool toUop = direction == ConvertDirection::MulToUop;

  progress.SetPercent(0);
  progress.SetInfo("Loading map ...");
  progress.ProcessMessages();
  MapImage image = MapImage::Load(request.sourcePath, toUop ? std::nullopt : request.number);
  if (toUop) {
    image.ConvertTo(MapFileKind::Uop, NewContainerNumber(request));
  } else {
    image.ConvertTo(MapFileKind::Mul);
  }

  progress.SetInfo(toUop ? "Writing UOP file ..." : "Writing MUL file ...");
  progress.ProcessMessages();
  const std::uint64_t total = image.FileBytes();
  std::uint64_t written = 0;
  try {
    AtomicFile out(request.newPath, "Save");
    image.WriteTo([&](std::uint64_t offset, std::span<const std::byte> bytes) {
      for (std::size_t at = 0; at < bytes.size(); at += WriteStep) {
        const auto part = bytes.subspan(at, std::min(WriteStep, bytes.size() - at));
        out.File().WriteAt(offset + at, part);
        written += part.size();
        progress.SetPercent(static_cast<int>(written * 100 / total));
        progress.ProcessMessages();
      }
    });
    out.Commit();
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot create file");
  }
  progress.SetPercent(100);
  progress.SetInfo("Done");
}

}  // namespace quorvane
