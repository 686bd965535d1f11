#include "tools/emptymap.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/geometry.hpp"
#include "core/intparse.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "tools/mapoutput.hpp"

namespace quorvane {
namespace {

constexpr std::array<EmptyMapItem, 7> Items = {{
    {"(map0) 7168x4096 - Mondain's Legacy", "map0.mul", "7168x4096", 0},
    {"(map1) 7168x4096 - Mondain's Legacy (Patch 6.0.x.x)", "map1.mul", "7168x4096", 1},
    {"(map0) 6144x4096 - Felucca+Trammel", "map0.mul", "6144x4096", 0},
    {"(map2) 2304x1600 - Ilshenar", "map2.mul", "2304x1600", 2},
    {"(map3) 2560x2048 - Malas", "map3.mul", "2560x2048", 3},
    {"(map4) 1448x1448 - Tokuno", "map4.mul", "1448x1448", 4},
    {"(map5) 1280x4096 - Ter Mur", "map5.mul", "1280x4096", 5},
}};

constexpr int MessageEveryColumns = 20;
// About this many bytes of a new map go in one write.
constexpr std::size_t WriteBytes = 1 << 20;

const EmptyMapItem& ChosenItem(const EmptyMapRequest& request) {
  CheckEmptyMapItem(request);
  return Items[static_cast<std::size_t>(request.item)];
}

const MapGeometry& GeometryOf(const EmptyMapItem& item) {
  const MapGeometry* geometry = FindGeometry(item.sizeText);
  if (geometry == nullptr) throw InputRefused("Unknown map size " + std::string(item.sizeText));
  return *geometry;
}

// A file that cannot be made is reported by its operation in direct mode, where the file is made
// first; built in memory, it is the save that fails.
OpenFailure ReportedAs(bool wholeFile) {
  return wholeFile ? OpenFailure::CannotCreate : OpenFailure::Reported;
}

Output& AddOutput(CommandOutputs& outputs, const std::string& path, const char* operation,
                  bool wholeFile, OutputMode mode, std::int64_t size) {
  return outputs.Add(path, operation, mode, static_cast<std::uint64_t>(size),
                     ReportedAs(wholeFile));
}

OutputMode ModeOf(bool wholeFile) { return wholeFile ? OutputMode::InMemory : OutputMode::ToFile; }

// One column of blocks as the cell-by-cell fill leaves it: every cell holds the same tile and
// altitude and every header stays zero. The map is that column repeated, so it is built once.
std::vector<std::byte> MapBlockColumn(const MapGeometry& geometry, EmptyMapCell cell) {
  std::array<std::byte, MapBlockLayout::Size> block{};
  for (int i = 0; i < MapBlockLayout::CellsPerBlock; ++i) {
    std::byte* p = block.data() + MapBlockLayout::CellsOffset +
                   static_cast<std::size_t>(i) * MapCellLayout::Size;
    WriteU16LE(p + MapCellLayout::TileIdOffset, static_cast<std::uint16_t>(cell.tile));
    WriteI8(p + MapCellLayout::ZOffset, static_cast<std::int8_t>(cell.altitude));
  }
  std::vector<std::byte> column(static_cast<std::size_t>(geometry.blocksPerColumn) * block.size());
  for (std::size_t at = 0; at < column.size(); at += block.size()) {
    std::memcpy(column.data() + at, block.data(), block.size());
  }
  return column;
}

}  // namespace

const std::array<EmptyMapItem, 7>& EmptyMapItems() { return Items; }

std::string EmptyMapFileName(const EmptyMapItem& item, bool uop) {
  return uop ? UopFileName(item.number) : std::string(item.mapFileName);
}

std::string PathInFolder(const std::string& folder, std::string_view fileName) {
  if (folder.empty()) return std::string(fileName);
  if (folder.back() == '/') return folder + std::string(fileName);
  return folder + "/" + std::string(fileName);
}

void CheckEmptyMapItem(const EmptyMapRequest& request) {
  if (request.item < 0 || request.item >= static_cast<int>(Items.size())) {
    throw InputRefused(std::string(NoMapSizeMessage));
  }
}

EmptyMapCell CheckEmptyMapCell(const EmptyMapRequest& request) {
  const int altitude = ParseInt(request.altitudeText);
  if (altitude < -128 || altitude > 127) throw InputRefused(std::string(AltitudeRangeMessage));
  const int tile = ParseInt(request.tileText);
  if (tile < 0 || tile > 16382) throw InputRefused(std::string(TileRangeMessage));
  return {altitude, tile};
}

void WriteEmptyMap(const EmptyMapRequest& request, CommandOutputs& outputs,
                   ProgressWindow& progress) {
  const EmptyMapItem& item = ChosenItem(request);
  const EmptyMapCell cell = CheckEmptyMapCell(request);
  const MapGeometry& geometry = GeometryOf(item);
  const std::string fileName = EmptyMapFileName(item, request.uop);
  const std::string path = PathInFolder(request.folder, fileName);
  const bool wholeFile = request.wholeFile;
  const MapFileKind kind = request.uop ? MapFileKind::Uop : MapFileKind::Mul;
  const auto mapBytes = static_cast<std::uint64_t>(geometry.mapFileBytes);

  progress.SetInfo(wholeFile ? "Creating temp map file in memory" : "Creating file " + fileName);
  progress.ProcessMessages();
  // Written straight to its temporary file in both modes, as the enlargement's new map is: the
  // map is one column of blocks over and over and needs no image in memory. The modes differ
  // only in what they report.
  Output& output = AddOutput(outputs, path, "Write map", wholeFile, OutputMode::ToFile,
                             static_cast<std::int64_t>(MapOutputStartSize(kind, mapBytes)));
  MapOutput map(output, kind, item.number, mapBytes);

  progress.SetBar(0, geometry.width);
  progress.SetInfo("Map in progress ...");
  progress.ProcessMessages();

  MessagePacer messages(progress, MessageEveryColumns);
  // Every block column is the same: a few of them go in one write.
  const std::vector<std::byte> column = MapBlockColumn(geometry, cell);
  const std::size_t perWrite = std::max<std::size_t>(1, WriteBytes / column.size());
  std::vector<std::byte> columns;
  for (std::size_t i = 0; i < perWrite; ++i)
    columns.insert(columns.end(), column.begin(), column.end());
  const auto blockColumns = static_cast<std::size_t>(
      (geometry.width + MapBlockLayout::CellsAcross - 1) / MapBlockLayout::CellsAcross);
  for (int x = 0; x < geometry.width; ++x) {
    if (const auto bx = static_cast<std::size_t>(x / MapBlockLayout::CellsAcross);
        x % MapBlockLayout::CellsAcross == 0 && bx % perWrite == 0) {
      const std::size_t count = std::min(perWrite, blockColumns - bx);
      map.WriteAt(bx * column.size(), std::span(columns).first(count * column.size()));
    }
    progress.SetBar(x, geometry.width);
    progress.SetPercentText(PercentText(x, geometry.width - 1));
    messages.Step();
  }

  if (wholeFile) {
    progress.SetInfo("Writing map file ...");
    progress.ProcessMessages();
  }
  map.Finish();
}

void WriteEmptyStatics(const EmptyMapRequest& request, CommandOutputs& outputs,
                       ProgressWindow& progress) {
  const EmptyMapItem& item = ChosenItem(request);
  const MapGeometry& geometry = GeometryOf(item);
  const std::string number = std::to_string(item.number);
  const std::string indexName = "staidx" + number + ".mul";
  const std::string indexPath = PathInFolder(request.folder, indexName);
  const std::string staticsPath = PathInFolder(request.folder, "statics" + number + ".mul");
  const bool wholeFile = request.wholeFile;

  progress.SetBar(0, geometry.blocksAcross);
  progress.SetInfo(wholeFile ? "Creating temp static file in memory"
                             : "Creating file " + indexName);
  progress.ProcessMessages();
  Output& index = AddOutput(outputs, indexPath, "Write destination static", wholeFile,
                            ModeOf(wholeFile), geometry.staticIndexBytes);
  // Saved whole in either mode; it stays empty.
  AddOutput(outputs, staticsPath, "Save", true, OutputMode::InMemory, 0);

  progress.SetInfo("Writing statics data ...");
  progress.ProcessMessages();

  // An entry of all bits set is a block without statics (Lookup, Length and Extra all -1). A few
  // columns of them go in one write.
  const std::size_t columnBytes =
      static_cast<std::size_t>(geometry.blocksPerColumn) * StaticIndexEntryLayout::Size;
  const std::size_t perWrite = std::max<std::size_t>(1, WriteBytes / columnBytes);
  const std::vector<std::byte> columns(perWrite * columnBytes, std::byte{0xFF});
  const auto blockColumns = static_cast<std::size_t>(geometry.blocksAcross);
  for (int c = 0; c < geometry.blocksAcross; ++c) {
    if (const auto bx = static_cast<std::size_t>(c); bx % perWrite == 0) {
      const std::size_t count = std::min(perWrite, blockColumns - bx);
      index.WriteAt(bx * columnBytes, std::span(columns).first(count * columnBytes));
    }
    progress.SetBar(c, geometry.blocksAcross);
    progress.SetPercentText(PercentText(c, geometry.blocksAcross - 1));
    progress.ProcessMessages();
  }

  progress.SetInfo("Writing statics files ...");
  progress.ProcessMessages();
  index.Finish();
}

void WriteEmptyMap(const EmptyMapRequest& request, ProgressWindow& progress) {
  CommandLocks locks;
  CommandOutputs outputs(locks);
  WriteEmptyMap(request, outputs, progress);
  outputs.Commit();
}

void WriteEmptyStatics(const EmptyMapRequest& request, ProgressWindow& progress) {
  CommandLocks locks;
  CommandOutputs outputs(locks);
  WriteEmptyStatics(request, outputs, progress);
  outputs.Commit();
}

void CreateEmptyFiles(const EmptyMapRequest& request, const EmptyMapParts& parts,
                      ProgressWindows& windows, Backups* backups) {
  const EmptyMapItem& item = ChosenItem(request);
  if (parts.map) CheckEmptyMapCell(request);
  const std::string number = std::to_string(item.number);
  struct Target {
    std::string path;
    const char* operation;
    bool wholeFile;
  };
  std::vector<Target> targets;
  if (parts.map) {
    targets.push_back({PathInFolder(request.folder, EmptyMapFileName(item, request.uop)),
                       "Write map", request.wholeFile});
  }
  if (parts.statics) {
    targets.push_back({PathInFolder(request.folder, "staidx" + number + ".mul"),
                       "Write destination static", request.wholeFile});
    targets.push_back({PathInFolder(request.folder, "statics" + number + ".mul"), "Save", true});
  }

  // Every file is locked and checked before the first is written: a folder in the place of the
  // last one must not cost the work on the first.
  CommandLocks locks;
  CommandOutputs outputs(locks, backups);
  std::vector<FileRole> roles;
  for (const Target& target : targets) {
    locks.ForWriting(target.path);
    // The role is the file's own name, a view into the path that outlives the check.
    const std::string_view path = target.path;
    roles.push_back({path.substr(path.find_last_of('/') + 1), target.path});
  }
  CheckDistinctFiles(roles);
  for (const Target& target : targets) {
    CheckDestinationFile(target.path, target.operation, ReportedAs(target.wholeFile));
  }

  if (parts.map) WriteEmptyMap(request, outputs, *windows.Open());
  if (parts.statics) WriteEmptyStatics(request, outputs, *windows.Open());
  outputs.Commit();
}

}  // namespace quorvane
