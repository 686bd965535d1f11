#include "render/radarcommand.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/geometry.hpp"
#include "core/intparse.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "render/bytesource.hpp"
#include "render/pngwriter.hpp"

namespace quorvane {
namespace {

constexpr std::string_view RadarColoursName = "radarcol.mul";

CellRegion RegionOf(const RenderPictureInput& input, const MapShape& shape) {
  if (!input.regionTexts) return {0, 0, shape.Width() - 1, shape.Height() - 1};
  const auto& t = *input.regionTexts;
  const CellRegion r{ParseInt(t[0]), ParseInt(t[1]), ParseInt(t[2]), ParseInt(t[3])};
  if (r.x1 > r.x2 || r.y1 > r.y2) throw InputRefused("X1 and Y1 cannot be bigger than X2 and Y2!");
  if (r.x1 < 0 || r.y1 < 0 || r.x2 >= shape.Width() || r.y2 >= shape.Height()) {
    throw InputRefused("Some coordinates are wrong!");
  }
  return r;
}

// Everything a picture is drawn from, opened and checked before anything is written.
struct RenderPlan {
  std::unique_ptr<ByteSource> map;
  std::unique_ptr<ByteSource> staticIndex;
  std::unique_ptr<ByteSource> statics;
  std::optional<RadarPalette> palette;
  MapShape shape;
  CellRegion region;
};

RenderPlan OpenAndCheck(const RenderPictureInput& input, const std::string& colours) {
  if (input.scale < 1) throw InputRefused("The scale must be at least 1!");
  if (input.staticIndexPath.empty() != input.staticsPath.empty()) {
    throw InputRefused("Statics need both the static index and the statics file!");
  }
  // The picture is put in place by a rename, which would throw away a map file named by
  // mistake; and an input read in two roles is a mistake too.
  std::vector<FileRole> roles{{"map", input.mapPath}};
  if (!input.staticIndexPath.empty()) {
    roles.push_back({"static index", input.staticIndexPath});
    roles.push_back({"statics", input.staticsPath});
  }
  if (!colours.empty()) roles.push_back({"radar colours", colours});
  roles.push_back({"picture", input.outPath});
  CheckDistinctFiles(roles, RoleNames::Described);

  RenderPlan plan;
  // Read as each band needs them, never mapped: a file another program cuts short meanwhile
  // ends the command with a message naming it instead of a signal.
  plan.map = OpenMapBytes(input.mapPath, WhenCutShort::Fails);
  // A container is known by the map it holds, the bytes it shows as a MUL file.
  FileIdentity identity{NameOf(input.mapPath), plan.map->Size()};
  const MapFileSummary summary = ExamineMapFile(input.mapPath);
  // Drawn, a file of no whole blocks would be a picture of whatever it holds.
  CheckWholeBlocks(input.mapPath, summary);
  if (summary.kind == MapFileKind::Uop) {
    identity.container = true;
    identity.facet = summary.facet;
    identity.mapBytes = summary.mulBytes;
  }
  const Recognition recognised = Recognise(MainWindowMaps, identity);
  plan.shape = ShapeOfMap(recognised, plan.map->Size(), input.customHeightText);
  plan.region = RegionOf(input, plan.shape);

  if (!input.staticIndexPath.empty()) {
    plan.staticIndex =
        OpenFileBytes(input.staticIndexPath, "Read static index", WhenCutShort::Fails);
    plan.statics = OpenFileBytes(input.staticsPath, "Read statics", WhenCutShort::Fails);
  }
  if (!colours.empty()) plan.palette.emplace(RadarPalette::LoadWhole(colours));
  return plan;
}

}  // namespace

std::string FindRadarColours(const std::string& mapPath) {
  const std::string folder = FolderOf(mapPath);
  std::vector<std::string> found;
  for (const std::string& name : NamesInFolder(folder)) {
    const std::string path = JoinPath(folder, name);
    if (AsciiLower(name) == RadarColoursName && IsExistingFile(path)) found.push_back(path);
  }
  if (found.empty()) return {};
  // Folders list their entries in no set order; the same folder always gives the same file.
  return *std::min_element(found.begin(), found.end());
}

MapShape ShapeOfMap(const Recognition& map, std::uint64_t fileSize,
                    const std::string& customHeightText) {
  if (map.displayName == UnknownCustomName && customHeightText == "0") {
    throw InputRefused("Cannot render unknown map!");
  }
  const std::int32_t customHeight = ParseInt(customHeightText);
  if (const MapGeometry* g = FindGeometry(map.sizeText)) {
    return {g->blocksAcross, g->blocksPerColumn};
  }
  const std::int32_t blocksPerColumn = customHeight / 8;
  if (blocksPerColumn < 1) throw InputRefused("Map height must be at least 8!");
  const std::uint64_t columnBytes =
      static_cast<std::uint64_t>(blocksPerColumn) * MapBlockLayout::Size;
  const std::uint64_t columns = fileSize / columnBytes;
  if (columns < 1) throw InputRefused("The map file is smaller than one column of that height!");
  // Beyond this the cells could not be named by coordinates anyway.
  const auto across = static_cast<int>(std::min<std::uint64_t>(columns, 0x7FFFFFFF / 8));
  return {across, blocksPerColumn};
}

void RenderPicture(const RenderPictureInput& input, ProgressWindows& windows) {
  // Held from before anything is read until the picture is in place: no other command changes
  // an input meanwhile, nor writes beside the picture. Declared before the outputs, so that
  // they are released after them.
  CommandLocks locks;
  locks.ForWriting(input.outPath);
  for (const std::string* path :
       {&input.mapPath, &input.staticIndexPath, &input.staticsPath, &input.radarColoursPath}) {
    if (!path->empty()) locks.ForReading(*path);
  }
  CommandOutputs outputs(locks);
  // Beside the map, in the folder just locked.
  const std::string colours =
      input.radarColoursPath.empty() ? FindRadarColours(input.mapPath) : input.radarColoursPath;
  const RenderPlan plan = OpenAndCheck(input, colours);
  const RadarSources sources{plan.map.get(), plan.shape, plan.staticIndex.get(), plan.statics.get(),
                             plan.palette ? &*plan.palette : nullptr};
  const RadarRenderer renderer(sources, RadarView{plan.region, input.scale, input.format, 0});
  Output& out = outputs.Add(input.outPath, "Write picture", OutputMode::ToFile);

  const auto window = windows.Open();
  window->SetInfo("Drawing " + NameOf(input.mapPath) + " into " + NameOf(input.outPath));
  window->SetPercent(0);
  window->ProcessMessages();

  // Tens of megabytes at one pixel a cell: memory the system backs with large pages where it
  // can, instead of faulting it in page by page.
  LargeBuffer picture(renderer.PictureBytes());
  const std::span<std::uint8_t> pixels(reinterpret_cast<std::uint8_t*>(picture.Data()),
                                       picture.Size());
  PngWriter png(out.File(), renderer.Width(), renderer.Height(), input.format);
  RenderOptions options;
  options.threads = input.threads;
  // The whole picture is held anyway: drawn at once, in strips of whole columns of blocks, each
  // column of the files is read in one go instead of once for every band.
  options.bandsTogether = renderer.BandCount();
  // Then each band is compressed on whichever thread is free, and written here in order.
  std::vector<PngWriter::PackedRows> packed(static_cast<std::size_t>(renderer.BandCount()));
  options.bandDrawn = [&](int band) {
    const BandRows rows = renderer.Band(band);
    packed[static_cast<std::size_t>(band)] =
        png.Pack(pixels.subspan(static_cast<std::size_t>(rows.first) * renderer.RowBytes(),
                                static_cast<std::size_t>(rows.count) * renderer.RowBytes()),
                 rows.count);
  };
  options.bandDone = [&](int band) {
    const BandRows rows = renderer.Band(band);
    png.WritePacked(std::move(packed[static_cast<std::size_t>(band)]));
    window->SetPercent(
        static_cast<int>(std::int64_t{rows.first + rows.count} * 100 / renderer.Height()));
    window->ProcessMessages();
  };
  RenderRadar(renderer, pixels, options);
  png.Finish();
  // A picture of files that changed while they were drawn is of no version of them.
  for (const ByteSource* source : {sources.map, sources.staticIndex, sources.statics}) {
    if (source != nullptr) source->CheckUnchanged();
  }
  outputs.Commit();
}

}  // namespace quorvane
