#include "tools/emptymap.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/intparse.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::array<EmptyMapItem, 6> Items = {{
    {"(map0) 7168x4096 - Mondain's Legacy", "map0.mul", "7168x4096", 0},
    {"(map1) 7168x4096 - Mondain's Legacy (Patch 6.0.x.x)", "map1.mul", "7168x4096", 1},
    {"(map0) 6144x4096 - Felucca+Trammel", "map0.mul", "6144x4096", 0},
    {"(map2) 2304x1600 - Ilshenar", "map2.mul", "2304x1600", 2},
    {"(map3) 2560x2048 - Malas", "map3.mul", "2560x2048", 3},
    {"(map4) 1448x1448 - Tokuno", "map4.mul", "1448x1448", 4},
}};

constexpr int MessageEveryColumns = 20;

const EmptyMapItem& ChosenItem(const EmptyMapRequest& request) {
  CheckEmptyMapItem(request);
  return Items[static_cast<std::size_t>(request.item)];
}

const MapGeometry& GeometryOf(const EmptyMapItem& item) {
  const MapGeometry* geometry = FindGeometry(item.sizeText);
  if (geometry == nullptr) throw InputRefused("Unknown map size " + std::string(item.sizeText));
  return *geometry;
}

std::string PercentText(std::int64_t position, std::int64_t last) {
  return std::to_string(position * 100 / last) + "%";
}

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

const std::array<EmptyMapItem, 6>& EmptyMapItems() { return Items; }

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

void UlozitMapu(const EmptyMapRequest& request, ProgressWindow& progress) {
  const EmptyMapItem& item = ChosenItem(request);
  const EmptyMapCell cell = CheckEmptyMapCell(request);
  const MapGeometry& geometry = GeometryOf(item);
  const std::string path = PathInFolder(request.folder, item.mapFileName);
  const bool wholeFile = request.wholeFile;

  std::unique_ptr<LargeBuffer> buffer;
  std::unique_ptr<AtomicFile> file;
  const auto mapBytes = static_cast<std::size_t>(geometry.mapFileBytes);
  if (wholeFile) {
    progress.SetInfo("Creating temp map file in memory");
    progress.ProcessMessages();
    buffer = std::make_unique<LargeBuffer>(mapBytes);
  } else {
    progress.SetInfo("Creating file " + std::string(item.mapFileName));
    progress.ProcessMessages();
    // Written under a temporary name and put in place at the end: a failure never leaves a
    // half-written map under the final name.
    file = std::make_unique<AtomicFile>(path, "Write map");
  }

  progress.SetBar(0, geometry.width);
  int counter = 0;
  progress.SetInfo("Map in progress ...");
  progress.ProcessMessages();

  const std::vector<std::byte> column = MapBlockColumn(geometry, cell);
  for (int x = 0; x < geometry.width; ++x) {
    if (x % MapBlockLayout::CellsAcross == 0) {
      const auto offset = static_cast<std::size_t>(x / MapBlockLayout::CellsAcross) * column.size();
      if (wholeFile) {
        std::memcpy(buffer->Data() + offset, column.data(), column.size());
      } else {
        file->File().WriteAt(offset, column);
      }
    }
    progress.SetBar(x, geometry.width);
    progress.SetPercentText(PercentText(x, geometry.width - 1));
    if (++counter == MessageEveryColumns) {
      progress.ProcessMessages();
      counter = 0;
    }
  }

  if (wholeFile) {
    progress.SetInfo("Writing map file ...");
    progress.ProcessMessages();
    SaveWholeFile(path, buffer->Bytes());
    buffer.reset();
  } else {
    file->Commit();
  }
}

void UlozitStatiku(const EmptyMapRequest& request, ProgressWindow& progress) {
  const EmptyMapItem& item = ChosenItem(request);
  const MapGeometry& geometry = GeometryOf(item);
  const std::string number = std::to_string(item.number);
  const std::string indexName = "staidx" + number + ".mul";
  const std::string indexPath = PathInFolder(request.folder, indexName);
  const std::string staticsPath = PathInFolder(request.folder, "statics" + number + ".mul");
  const bool wholeFile = request.wholeFile;

  progress.SetBar(0, geometry.blocksAcross);
  std::vector<std::byte> buffer;
  std::unique_ptr<AtomicFile> file;
  if (wholeFile) {
    progress.SetInfo("Creating temp static file in memory");
    progress.ProcessMessages();
    buffer.resize(static_cast<std::size_t>(geometry.staticIndexBytes));
  } else {
    progress.SetInfo("Creating file " + indexName);
    progress.ProcessMessages();
    file = std::make_unique<AtomicFile>(indexPath, "Write destination static");
  }

  progress.SetInfo("Writing statics data ...");
  progress.ProcessMessages();

  // An entry of all bits set is a block without statics (Lookup, Length and Extra all -1).
  const std::vector<std::byte> column(
      static_cast<std::size_t>(geometry.blocksPerColumn) * StaticIndexEntryLayout::Size,
      std::byte{0xFF});
  for (int c = 0; c < geometry.blocksAcross; ++c) {
    const std::size_t offset = static_cast<std::size_t>(c) * column.size();
    if (wholeFile) {
      std::copy(column.begin(), column.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    } else {
      file->File().WriteAt(offset, column);
    }
    progress.SetBar(c, geometry.blocksAcross);
    progress.SetPercentText(PercentText(c, geometry.blocksAcross - 1));
    progress.ProcessMessages();
  }

  progress.SetInfo("Writing statics files ...");
  progress.ProcessMessages();
  if (wholeFile) {
    SaveWholeFile(indexPath, buffer);
    buffer = {};
  } else {
    file->Commit();
  }
  SaveWholeFile(staticsPath, {});
}

}  // namespace quorvane
