/*
 * Exports a rectangle of a map file's cells to PNG pictures, altitudes as 8-bit grey (z + 128) and
 * tile ids as 16-bit grey, and imports such pictures back into the map, optionally moving its
 * statics with the land. Cells lie in blocks of 8x8 stored column by column, block (bx, by) at (bx
 * * blocksPerColumn + by) * BlockBytes, so the blocks of one block column that a region covers
 * form one run of the file, and both commands work one block column at a time. Each command first
 * takes locks, checks that its files are distinct and finds the map's Shape. Export then reads the
 * columns and writes both pictures at once. Import reads the pictures into Layers first, places
 * them by the request or by their Region text, and then patches the columns either while copying
 * the whole file to a new output or in place through a WindowPipeline. Outputs are committed last,
 * after any statics have followed.
 */
#include "tools/terrainpictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/geometry.hpp"
#include "core/interrupt.hpp"
#include "core/intparse.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/outputs.hpp"
#include "core/recognition.hpp"
#include "core/version.hpp"
#include "core/windowpipeline.hpp"
#include "render/pngwriter.hpp"
#include "tools/pngdecoder.hpp"
#include "tools/terrainstatics.hpp"

namespace quorvane {
namespace {

// Signed 64-bit, so offset arithmetic such as (bx * blocksPerColumn + by) * BlockBytes stays in
// one signed type.
constexpr std::int64_t BlockBytes = static_cast<std::int64_t>(MapBlockLayout::Size);
// Examples: z = -128 is grey 0, z = -5 is grey 123 and z = 127 is grey 255.
constexpr int AltitudeOffset = 128;  // an altitude picture's grey is z + 128
// Tile ids read from a picture must be below this (16384); ReadLayer refuses any other.
constexpr std::uint32_t TileLimit = 0x4000;

// A map's size in blocks; Width and Height give it in cells, eight to a block.
struct Shape {
  std::int64_t blocksAcross = 0, blocksPerColumn = 0;
  std::int64_t Width() const { return blocksAcross * 8; }
  std::int64_t Height() const { return blocksPerColumn * 8; }
};

// Cells from (x1, y1) to (x2, y2), both included.
struct Rect {
  // Inclusive, so x1 = 16 and x2 = 23 give a Width of 8.
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int Width() const { return static_cast<int>(x2 - x1 + 1); }
  int Height() const { return static_cast<int>(y2 - y1 + 1); }
};

// The "x1,y1,x2,y2" form that export stores under RegionKeyword and that ParseRegionText splits
// again on its three commas.
std::string RegionText(const Rect& r) {
  return std::to_string(r.x1) + ',' + std::to_string(r.y1) + ',' + std::to_string(r.x2) + ',' +
         std::to_string(r.y2);
}

// The map's blocks: those of its size when the program knows it, else whole columns of the
// given height that the file holds.
Shape ShapeOf(const std::string& path, const DirectMapFile& map, const std::string& heightText) {
  // The file's name and size, plus its facet when it is a Uop container, are what recognition goes
  // by.
  FileIdentity identity{NameOf(path), map.Size()};
  MapFileSummary summary{.kind = map.Kind(), .facet = -1, .mulBytes = map.Size(), .fileBytes = 0};
  if (map.Kind() == MapFileKind::Uop) {
    identity.container = true;
    identity.facet = map.Facet();
    identity.mapBytes = map.Size();
    summary.facet = map.Facet();
  }
  // A file of no whole blocks is no map, whatever height it is given.
  CheckWholeBlocks(path, summary);
  // A size the program recognises wins over the given height; the height is used only when
  // FindGeometry knows no geometry.
  const Recognition recognised = Recognise(MainWindowMaps, identity);
  const std::int32_t height = heightText.empty() ? 0 : ParseInt(heightText);
  if (const MapGeometry* g = FindGeometry(recognised.sizeText)) {
    return {g->blocksAcross, g->blocksPerColumn};
  }
  if (height == 0) {
    throw InputRefused("The size of the map " + Quoted(path) +
                       " is not known: give its height in cells.");
  }
  // Whole blocks only: a height of 4100 gives 512 blocks, the same as 4096, and one below 8 gives
  // 0, which is refused.
  const std::int64_t perColumn = height / 8;
  if (perColumn < 1) throw InputRefused("Map height must be at least 8!");
  // Only whole columns count: a file holding three and a half columns of that height gives 3.
  const auto columns =
      static_cast<std::int64_t>(map.Size() / static_cast<std::uint64_t>(perColumn * BlockBytes));
  if (columns < 1) throw InputRefused("The map file is smaller than one column of that height!");
  // Capped so that Width(), columns * 8, stays within 0x7FFFFFF8 and fits a signed 32-bit int.
  return {std::min<std::int64_t>(columns, 0x7FFFFFFF / 8), perColumn};
}

// The size in cells as "widthxheight", e.g. "6144x4096", for messages.
std::string SizeText(const Shape& s) {
  return std::to_string(s.Width()) + 'x' + std::to_string(s.Height());
}

// Visits the region block column by block column, with a span for the blocks a column of the
// region covers, which are one run of the image.
template <typename Visit>
void ForEachBlockColumn(const Rect& r, const Shape& shape, Visit visit) {
  // One buffer, reused for every column, of the block rows by0..by1 inclusive; y1 = 10 and y2 = 30
  // give block rows 1 to 3, three blocks.
  std::vector<std::byte> span;
  const std::int64_t by0 = r.y1 / 8, by1 = r.y2 / 8;
  span.resize(static_cast<std::size_t>((by1 - by0 + 1) * BlockBytes));
  for (std::int64_t bx = r.x1 / 8; bx <= r.x2 / 8; ++bx) {
    // The column's first covered block; the block rows after it follow in the file, so one read
    // fills the span.
    const auto offset = static_cast<std::uint64_t>((bx * shape.blocksPerColumn + by0) * BlockBytes);
    visit(bx, offset, std::span<std::byte>(span));
  }
}

// Offset of cell (x, y) in a span of the block rows from by0 on of its block column.
std::size_t CellInSpan(std::int64_t x, std::int64_t y, std::int64_t by0) {
  // Within a block the cells go row by row, so cell (13, 21) with by0 = 1 lies one block in, at
  // cell 5 * 8 + 5 = 45; only x % 8 is used, so x must belong to the span's block column.
  return static_cast<std::size_t>(
      (y / 8 - by0) * BlockBytes + static_cast<std::int64_t>(MapBlockLayout::CellsOffset) +
      ((y % 8) * 8 + x % 8) * static_cast<std::int64_t>(MapCellLayout::Size));
}

// Gives the `count` cells from `cells` on the altitudes of as many grey bytes (z + 128); the
// number of cells whose altitude changed.
inline std::uint64_t SetAltitudes(std::byte* cells, const std::uint8_t* greys, std::size_t count) {
  // The count is added without a branch, so the loop over a block row stays straight code.
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::byte* z = cells + i * MapCellLayout::Size + MapCellLayout::ZOffset;
    // The int result is cut to its low byte: grey 100 gives -28, stored as 0xE4, and grey 0 gives
    // -128.
    const auto to = static_cast<std::byte>(greys[i] - AltitudeOffset);
    changed += *z != to ? 1u : 0u;
    *z = to;
  }
  return changed;
}

void CheckFitsImage(const Rect& r, const Shape& shape, const DirectMapFile& map,
                    const std::string& path) {
  // Besides the shape, the region's last cell must lie within the file, since a recognised size
  // can be larger than a short file; (x2, y2) is the region cell furthest into the file, being in
  // its last block column, its last block row and the last place of that block it covers.
  if (r.x1 < 0 || r.y1 < 0 || r.x2 >= shape.Width() || r.y2 >= shape.Height() ||
      static_cast<std::uint64_t>(CellOffset(r.x2, r.y2, shape.blocksPerColumn)) +
              MapCellLayout::Size >
          map.Size()) {
    throw InputRefused("The cells " + RegionText(r) + " do not fit the map " + Quoted(path) +
                       " of " + SizeText(shape) + " cells.");
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures read for import.

// One picture's wish for each cell: nothing (a transparent pixel), or a value.
struct Layer {
  // Picture size in pixels; the region's size in cells once placed.
  int width = 0, height = 0;
  // Row by row; -1: leave the cell. Tile ids stop below 0x4000, altitudes below 256.
  std::unique_ptr<std::int16_t[]> values;
  // A plain 8-bit grey picture is its own layer: every byte is z + 128, read where it was
  // unpacked.
  std::optional<DecodedPng> bytes;
  // Kept as text and parsed by ParseRegionText only when the request gives no place.
  std::string regionText;
  bool hasRegion = false;
  // Row y of `values`.
  const std::int16_t* ValueRow(int y) const {
    // Rows are `width` values apart, with no padding.
    return values.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
};

// Names a pixel for refusals, e.g. "pixel 12,7".
std::string PixelText(int x, int y) {
  return "pixel " + std::to_string(x) + ',' + std::to_string(y);
}

// Decodes the whole file and turns each pixel into a wish: -1 for a transparent pixel, else a tile
// id or z + 128; any picture the kind cannot hold exactly is refused before the map is opened.
Layer ReadLayer(const std::string& path, bool tiles) {
  DecodedPng png = DecodePng(LoadLargeFile(path).Bytes(), path);
  Layer layer;
  layer.width = png.width;
  layer.height = png.height;
  // A picture without Region text can still be used when the request gives a place.
  if (const std::string* region = png.Text(RegionKeyword)) {
    layer.hasRegion = true;
    layer.regionText = *region;
  }
  // Builds the exception rather than throwing it, so each use reads as `throw refuse(...)` and
  // names the picture's kind.
  const auto refuse = [&](const std::string& why) {
    return InputRefused("The " + std::string(tiles ? "tiles" : "altitude") + " picture " +
                        Quoted(path) + ' ' + why);
  };
  const int type = png.colourType;
  if (tiles) {
    // Tile ids go past 255, so tiles need 16-bit grey (0) or grey with alpha (4); every other
    // colour type or depth is refused here, so the RGB and palette cases below only see altitude
    // pictures.
    if ((type != 0 && type != 4) || png.bitDepth != 16) {
      throw refuse(png.bitDepth < 16 && (type == 0 || type == 4)
                       ? "has " + std::to_string(png.bitDepth) +
                             "-bit grey: tile ids need 16-bit grey, or they would be wrong."
                       : "is not grey: tile ids need 16-bit grey.");
    }
  } else if ((type == 0 || type == 4) && png.bitDepth < 8) {
    throw refuse("has " + std::to_string(png.bitDepth) +
                 "-bit grey: altitudes need 8-bit or 16-bit grey.");
  }

  // An 8-bit grey picture without a colour key has no transparent pixel, so its decoded rows serve
  // as the values unchanged; `png` is moved from and not used after.
  if (!tiles && type == 0 && png.bitDepth == 8 && !png.hasColourKey) {
    // What an export writes and most paint programs save.
    layer.bytes = std::move(png);
    return layer;
  }
  const auto width = static_cast<std::size_t>(png.width);
  layer.values =
      std::make_unique_for_overwrite<std::int16_t[]>(width * static_cast<std::size_t>(png.height));
  const bool sixteen = png.bitDepth == 16;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      std::uint32_t grey = 0;
      bool transparent = false;
      switch (type) {
        case 0:
          grey = png.Sample(x, y, 0);
          // The key is compared at the stored depth, as is the sample.
          transparent = png.hasColourKey && grey == png.colourKey[0];
          break;
        case 4:
          grey = png.Sample(x, y, 0);
          // Only an alpha of 0 leaves the cell; any other alpha takes the grey.
          transparent = png.Sample(x, y, 1) == 0;
          break;
        case 2:
        case 6: {
          const std::uint32_t r = png.Sample(x, y, 0), g = png.Sample(x, y, 1),
                              b = png.Sample(x, y, 2);
          // An RGB pixel is transparent by alpha 0 (type 6) or by matching all three channels of
          // the colour key (type 2); any other must have equal channels.
          transparent = type == 6 ? png.Sample(x, y, 3) == 0
                                  : png.hasColourKey && r == png.colourKey[0] &&
                                        g == png.colourKey[1] && b == png.colourKey[2];
          if (!transparent && (r != g || g != b)) {
            throw refuse("has a colour at " + PixelText(x, y) + ": altitudes are grey.");
          }
          // With the channels equal, red is the grey.
          grey = r;
          break;
        }
        // PNG's one remaining colour type, 3, an index into the palette.
        default: {  // a palette
          const std::size_t index = png.Sample(x, y, 0);
          // Three bytes an entry: with a palette of 4 entries (12 bytes), index 4 needs byte 14
          // and is refused.
          if (index * 3 + 2 >= png.palette.size()) {
            throw refuse("is damaged: " + PixelText(x, y) + " is past its palette.");
          }
          // A tRNS list shorter than the palette leaves the later indices opaque.
          transparent = index < png.paletteAlpha.size() && png.paletteAlpha[index] == 0;
          const std::uint8_t* rgb = png.palette.data() + index * 3;
          if (!transparent && (rgb[0] != rgb[1] || rgb[1] != rgb[2])) {
            throw refuse("has a colour at " + PixelText(x, y) + ": altitudes are grey.");
          }
          // Palette entries are always 8 bits, so this grey needs no scaling, hence type != 3
          // below.
          grey = rgb[0];
          break;
        }
      }
      std::int16_t value = -1;
      if (!transparent) {
        if (tiles) {
          // The 16-bit grey is the id itself: 0x3FFF passes, 0x4000 is refused.
          if (grey >= TileLimit) {
            throw refuse("has tile " + std::to_string(grey) + " at " + PixelText(x, y) +
                         ": land tiles are below " + std::to_string(TileLimit) + '.');
          }
          value = static_cast<std::int16_t>(grey);
        } else {
          // 16 bits: the usual x257 of an 8-bit grey comes back exactly.
          const std::uint32_t eight = sixteen && type != 3 ? (grey + 128) / 257 : grey;
          value = static_cast<std::int16_t>(eight);  // z + 128
        }
      }
      layer.values[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = value;
    }
  }
  return layer;
}

// Reads the picture's Region as four integers; their size must be the picture's, though the import
// uses only x1 and y1 from it.
Rect ParseRegionText(const Layer& layer, const std::string& path) {
  std::array<std::int32_t, 4> n{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const auto comma = layer.regionText.find(',', start);
    // The first three fields must each end at a comma and the fourth must have none, so "1,2,3"
    // and "1,2,3,4,5" are both refused.
    if ((comma == std::string::npos) != (i == 3)) {
      throw InputRefused("The picture " + Quoted(path) + " has a Region that is not X1,Y1,X2,Y2: " +
                         Quoted(layer.regionText) + '.');
    }
    try {
      // At the fourth field comma is npos, and substr clamps the too-long count to the end of the
      // text.
      n[i] = ParseInt(std::string_view(layer.regionText).substr(start, comma - start));
    } catch (const ConversionError&) {
      throw InputRefused("The picture " + Quoted(path) + " has a Region that is not X1,Y1,X2,Y2: " +
                         Quoted(layer.regionText) + '.');
    }
    start = comma + 1;
  }
  const Rect r{n[0], n[1], n[2], n[3]};
  // "10,20,73,83" fits only a picture of 64x64 pixels; the order checks come first, so a reversed
  // Region is reported as one of another size.
  if (r.x2 < r.x1 || r.y2 < r.y1 || r.Width() != layer.width || r.Height() != layer.height) {
    throw InputRefused("The picture " + Quoted(path) + " of " + std::to_string(layer.width) + 'x' +
                       std::to_string(layer.height) + " pixels has the Region " +
                       Quoted(layer.regionText) + " of another size.");
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ExportTerrain(const ExportTerrainRequest& request, ProgressWindows& windows) {
  // An export with no picture to write is refused before any lock is taken.
  if (request.altitudePath.empty() && request.tilesPath.empty()) {
    throw InputRefused("Give the altitude picture, the tiles picture or both.");
  }
  // The pictures are locked for writing and the map for reading until the command ends.
  CommandLocks locks;
  for (const std::string* path : {&request.altitudePath, &request.tilesPath}) {
    if (!path->empty()) locks.ForWriting(*path);
  }
  locks.ForReading(request.mapPath);
  CommandOutputs outputs(locks);

  // A picture is put in place by a rename, which would throw away a map named by mistake.
  std::vector<FileRole> roles{{"map", request.mapPath}};
  if (!request.altitudePath.empty()) roles.push_back({"altitude picture", request.altitudePath});
  if (!request.tilesPath.empty()) roles.push_back({"tiles picture", request.tilesPath});
  // Refuses when two of the roles name one file, before any file is opened.
  CheckDistinctFiles(roles, RoleNames::Described);

  DirectMapFile map = DirectMapFile::OpenToRead(request.mapPath);
  const Shape shape = ShapeOf(request.mapPath, map, request.heightText);
  // Each corner is parsed from the request's text; the ordering and bounds are checked next.
  const Rect r{ParseInt(request.x1), ParseInt(request.y1), ParseInt(request.x2),
               ParseInt(request.y2)};
  if (r.x1 > r.x2 || r.y1 > r.y2) throw InputRefused("X1 and Y1 cannot be bigger than X2 and Y2!");
  CheckFitsImage(r, shape, map, request.mapPath);

  // The pictures are written into the outputs' files and put in place only by Commit below.
  Output* altitude = request.altitudePath.empty()
                         ? nullptr
                         : &outputs.Add(request.altitudePath, "Write picture", OutputMode::ToFile);
  Output* tiles = request.tilesPath.empty()
                      ? nullptr
                      : &outputs.Add(request.tilesPath, "Write picture", OutputMode::ToFile);

  const auto window = windows.Open();
  window->SetInfo("Reading " + NameOf(request.mapPath) + " ...");
  window->SetPercent(0);
  window->ProcessMessages();

  // `at` gives a cell's pixel index, row by row across the region.
  const int w = r.Width(), h = r.Height();
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return static_cast<std::size_t>(y - r.y1) * static_cast<std::size_t>(w) +
           static_cast<std::size_t>(x - r.x1);
  };
  // One byte a pixel for altitudes and two, most significant first as 16-bit PNG rows need, for
  // tile ids; a picture not asked for gets an empty buffer.
  std::vector<std::uint8_t> altitudes(
      altitude ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0);
  std::vector<std::uint8_t> tileIds(
      tiles ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 2 : 0);
  const std::int64_t by0 = r.y1 / 8;
  ForEachBlockColumn(
      r, shape, [&](std::int64_t bx, std::uint64_t offset, std::span<std::byte> span) {
        // The read is cut at the file's end; CheckFitsImage has already shown that every cell of
        // the region lies within the file, so only bytes outside it go unread.
        map.ReadAt(offset, span.first(std::min<std::size_t>(span.size(), map.Size() - offset)));
        // Only the columns that both this block column and the region cover.
        for (std::int64_t x = std::max(r.x1, bx * 8); x <= std::min(r.x2, bx * 8 + 7); ++x) {
          for (std::int64_t y = r.y1; y <= r.y2; ++y) {
            const std::byte* cell = span.data() + CellInSpan(x, y, by0);
            if (altitude) {
              // The signed altitude plus 128, so -128 becomes grey 0.
              altitudes[at(x, y)] =
                  static_cast<std::uint8_t>(ReadI8(cell + MapCellLayout::ZOffset) + AltitudeOffset);
            }
            if (tiles) {
              // The id is the cell's first two bytes, little-endian in the map, written most
              // significant first for the picture.
              const std::uint16_t id = ReadU16LE(cell);
              tileIds[at(x, y) * 2] = static_cast<std::uint8_t>(id >> 8);
              tileIds[at(x, y) * 2 + 1] = static_cast<std::uint8_t>(id & 0xFF);
            }
          }
        }
        // Reading fills 0..50 percent by cells across: with x1 = 20 and x2 = 59, block columns
        // 2..7 span 48 cells, so bx = 2 gives 8 * 50 / 48 = 8 and bx = 7 gives 50.
        window->SetPercent(
            static_cast<int>((bx * 8 + 8 - r.x1 / 8 * 8) * 50 / (r.x2 / 8 * 8 + 8 - r.x1 / 8 * 8)));
        window->ProcessMessages();
      });
  // The map is closed before the pictures are written; everything needed is in the two buffers.
  map.Close();

  // The Region lets an import find the place again without the user giving it.
  const PngWriter::Texts texts{{RegionKeyword, RegionText(r)},
                               {"Software", std::string("quorvane ") + VersionText}};
  window->SetInfo("Writing the pictures ...");
  window->ProcessMessages();
  // The two pictures are compressed side by side; the altitudes' on a helper thread.
  std::future<void> altitudeWritten;
  if (altitude) {
    const StopSignalsHeld held;  // a stop must reach the command's own thread
    // The lambda holds references to locals; they outlive the thread because the future is waited
    // on below before the function leaves, and a std::async future's destructor waits as well.
    altitudeWritten = std::async(std::launch::async, [&] {
      PngWriter png(altitude->File(), w, h, PixelFormat::Grey, PngWriter::DefaultCompression,
                    texts);
      png.WriteRows(altitudes, h);
      png.Finish();
    });
  }
  // A failure of the tiles picture is held rather than thrown, so that the altitude thread is
  // always waited on first.
  std::exception_ptr failure;
  try {
    if (tiles) {
      PngWriter png(tiles->File(), w, h, PixelFormat::Grey16, PngWriter::DefaultCompression, texts);
      png.WriteRows(tileIds, h);
      png.Finish();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (altitudeWritten.valid()) {
    try {
      altitudeWritten.get();
    } catch (...) {
      // When both fail, the tiles picture's failure is the one reported.
      if (!failure) failure = std::current_exception();
    }
  }
  // On failure Commit is not reached, so neither picture is put in place.
  if (failure) std::rethrow_exception(failure);
  window->SetPercent(90);
  window->ProcessMessages();
  // Puts both pictures in place once both are fully written.
  outputs.Commit();
  window->SetPercent(100);
  window->ProcessMessages();
}

ImportTerrainResult ImportTerrain(const ImportTerrainRequest& request, ProgressWindows& windows,
                                  Backups* backups) {
  // Each pairing below is checked before any lock is taken or file read.
  if (request.altitudePath.empty() && request.tilesPath.empty()) {
    throw InputRefused("Give the altitude picture, the tiles picture or both.");
  }
  if (request.staidxPath.empty() != request.staticsPath.empty()) {
    throw InputRefused("Statics need both the static index and the statics file!");
  }
  if (request.toX.has_value() != request.toY.has_value()) {
    throw InputRefused("The place needs both X and Y.");
  }
  // Statics come only with both their index and their data file, as checked above.
  const bool withStatics = !request.staidxPath.empty();

  // Open and check: locks from before the first read, until every output is in place.
  CommandLocks locks;
  // The map, and any statics, are locked for writing and the pictures for reading, until every
  // output is committed.
  locks.ForWriting(request.mapPath);
  if (withStatics) {
    locks.ForWriting(request.staidxPath);
    locks.ForWriting(request.staticsPath);
  }
  for (const std::string* path : {&request.altitudePath, &request.tilesPath}) {
    if (!path->empty()) locks.ForReading(*path);
  }
  // Given the backups, so that changed files can be backed up before they change.
  CommandOutputs outputs(locks, backups);

  std::vector<FileRole> roles{{"map", request.mapPath}};
  if (withStatics) {
    roles.push_back({"static index", request.staidxPath});
    roles.push_back({"statics", request.staticsPath});
  }
  if (!request.altitudePath.empty()) roles.push_back({"altitude picture", request.altitudePath});
  if (!request.tilesPath.empty()) roles.push_back({"tiles picture", request.tilesPath});
  // Refuses when two of the roles name one file, e.g. the map given as a picture.
  CheckDistinctFiles(roles, RoleNames::Described);

  // How a map that cannot be opened is refused depends on whether it is rewritten as a new file or
  // changed in place.
  const OpenFailure failure = request.wholeFile ? OpenFailure::CannotOpen : OpenFailure::Reported;
  CheckSourceFile(request.mapPath, "Read map", failure);
  CheckDestinationFile(request.mapPath, "Read map",
                       request.wholeFile ? OpenFailure::CannotCreate : OpenFailure::Reported);

  const auto window = windows.Open();
  window->SetInfo("Reading the pictures ...");
  window->SetPercent(0);
  window->ProcessMessages();
  std::optional<Layer> altitude, tiles;
  // Both pictures are read and checked before the map is opened, so a bad picture is refused
  // before any map byte changes.
  if (!request.altitudePath.empty()) altitude = ReadLayer(request.altitudePath, false);
  if (!request.tilesPath.empty()) tiles = ReadLayer(request.tilesPath, true);
  // The two pictures are laid over one rectangle, so they must be of one size.
  if (altitude && tiles && (altitude->width != tiles->width || altitude->height != tiles->height)) {
    throw InputRefused("The altitude picture " + Quoted(request.altitudePath) + " of " +
                       std::to_string(altitude->width) + 'x' + std::to_string(altitude->height) +
                       " pixels and the tiles picture " + Quoted(request.tilesPath) + " of " +
                       std::to_string(tiles->width) + 'x' + std::to_string(tiles->height) +
                       " are not of one size.");
  }
  // Either picture gives the size, since they are of one size.
  const Layer& first = altitude ? *altitude : *tiles;
  Rect r;
  // A given place overrides any Region; only the top-left corner is given, and the size comes from
  // the pictures.
  if (request.toX) {
    r.x1 = ParseInt(*request.toX);
    r.y1 = ParseInt(*request.toY);
  } else {
    // The pictures' Region gives the place; two pictures that say different places are a
    // mistake the user must settle.
    std::optional<Rect> found;
    // Each picture that was given and has Region text is consulted in turn.
    for (const auto& [layer, path] :
         {std::pair{altitude ? &*altitude : nullptr, &request.altitudePath},
          std::pair{tiles ? &*tiles : nullptr, &request.tilesPath}}) {
      if (layer == nullptr || !layer->hasRegion) continue;
      const Rect said = ParseRegionText(*layer, *path);
      // Only the corners are compared: ParseRegionText has already tied each Region's size to its
      // picture, and the pictures are of one size.
      if (found && (said.x1 != found->x1 || said.y1 != found->y1)) {
        throw InputRefused(
            "The altitude and tiles pictures show different regions: give the "
            "place to put them.");
      }
      found = said;
    }
    if (!found) {
      throw InputRefused("The picture " +
                         Quoted(altitude ? request.altitudePath : request.tilesPath) +
                         " does not say which cells it shows: give the place to put it.");
    }
    r = *found;
  }
  // A picture 64 cells wide at x1 = 100 covers x1..x2 = 100..163.
  r.x2 = r.x1 + first.width - 1;
  r.y2 = r.y1 + first.height - 1;

  // For a whole-file import the map is only read, and its patched bytes go to a new file;
  // otherwise it is opened for reading and writing and changed in place.
  std::optional<DirectMapFile> map;
  if (request.wholeFile) {
    map = DirectMapFile::OpenToRead(request.mapPath);
  } else {
    map = DirectMapFile::Open(request.mapPath, OpenMode::ReadWrite, "Read map");
  }
  const Shape shape = ShapeOf(request.mapPath, *map, request.heightText);
  // This check names the picture's size and place; CheckFitsImage then checks the file's length.
  if (r.x1 < 0 || r.y1 < 0 || r.x2 >= shape.Width() || r.y2 >= shape.Height()) {
    throw InputRefused("A picture of " + std::to_string(first.width) + 'x' +
                       std::to_string(first.height) + " cells at " + std::to_string(r.x1) + ',' +
                       std::to_string(r.y1) + " does not fit the map " + Quoted(request.mapPath) +
                       " of " + SizeText(shape) + " cells.");
  }
  CheckFitsImage(r, shape, *map, request.mapPath);

  ImportTerrainResult result;
  result.x = static_cast<int>(r.x1);
  result.y = static_cast<int>(r.y1);
  result.width = first.width;
  result.height = first.height;

  // The altitude change of every cell the pictures change, for the statics to follow.
  std::optional<CellChanges> changes;
  // Covers the region's cells, so statics can follow each cell's altitude change.
  if (withStatics) changes.emplace(r.x1, r.y1, first.width, first.height);
  const std::int64_t by0 = r.y1 / 8;
  // Gives the region's cells of block column bx in rows yLo..yHi their pictures' values, in a
  // span of that column's block rows from spanRow on; true when any changed.
  const auto patchSpan = [&](std::int64_t bx, std::span<std::byte> span, std::int64_t spanRow,
                             std::int64_t yLo, std::int64_t yHi) {
    // Row by row, so that the pictures are read along their rows and the map along a block's
    // rows of cells; the few columns of a block that the region covers are one run of each.
    const std::int64_t xLo = std::max(r.x1, bx * 8), xHi = std::min(r.x2, bx * 8 + 7);
    // With x1 = 100, x2 = 163 and bx = 12, the block's cells 96..103 give xLo = 100, xHi = 103, a
    // run of 4 and px0 = 0.
    const auto run = static_cast<std::size_t>(xHi - xLo + 1);
    const auto px0 = static_cast<std::size_t>(xLo - r.x1);
    std::uint64_t changed = 0;
    for (std::int64_t y = yLo; y <= yHi; ++y) {
      // The run's cells follow one another in the block row, MapCellLayout::Size apart, as
      // SetAltitudes and the loop below expect.
      std::byte* cells = span.data() + CellInSpan(xLo, y, spanRow);
      const int py = static_cast<int>(y - r.y1);
      // Rows of a plain picture are read from the decoded bytes; any other altitude picture from
      // its values, where -1 leaves the cell.
      const std::uint8_t* greys =
          altitude && altitude->bytes ? altitude->bytes->Row(py) + px0 : nullptr;
      const std::int16_t* heights = altitude && !greys ? altitude->ValueRow(py) + px0 : nullptr;
      const std::int16_t* ids = tiles ? tiles->ValueRow(py) + px0 : nullptr;
      // With no tiles and no statics to follow, no per-cell old values are needed.
      if (greys && !ids && !changes) {
        // A plain altitude picture alone, the common case: every cell takes its altitude, and
        // the count of those that change needs no branch.
        // A whole block row of 8 cells is unrolled by the compiler.
        changed += run == 8 ? SetAltitudes(cells, greys, 8) : SetAltitudes(cells, greys, run);
        continue;
      }
      // Cells are read before they are written, so each keeps what its pictures leave alone.
      for (std::size_t i = 0; i < run; ++i) {
        std::byte* cell = cells + i * MapCellLayout::Size;
        const std::uint16_t oldTile = ReadU16LE(cell);
        const int oldZ = ReadI8(cell + MapCellLayout::ZOffset);
        std::uint16_t tile = oldTile;
        int z = oldZ;
        if (ids && ids[i] >= 0) tile = static_cast<std::uint16_t>(ids[i]);
        if (greys) {
          z = greys[i] - AltitudeOffset;
        } else if (heights && heights[i] >= 0) {
          z = heights[i] - AltitudeOffset;
        }
        // Unchanged cells are neither written nor counted, and leave no record in `changes`.
        if (tile == oldTile && z == oldZ) continue;
        ++changed;
        WriteU16LE(cell, tile);
        WriteI8(cell + MapCellLayout::ZOffset, static_cast<std::int8_t>(z));
        // The altitude difference, 0 when only the tile changed, is what the statics on that cell
        // follow.
        if (changes) changes->Set(xLo + static_cast<std::int64_t>(i), y, z - oldZ);
      }
    }
    // The return value tells the in-place path whether the column must be written.
    result.changedCells += changed;
    return changed != 0;
  };

  std::optional<TerrainStatics> statics;
  if (withStatics) {
    // Opened for the map's shape and the region before the map is changed.
    statics.emplace(OpenTerrainStatics(request.staidxPath, request.staticsPath, shape.blocksAcross,
                                       shape.blocksPerColumn, r.x1, r.y1, r.x2, r.y2,
                                       request.wholeFile));
  }

  window->SetInfo("Putting the pictures into " + NameOf(request.mapPath) + " ...");
  window->ProcessMessages();
  // Progress by block columns: a region over columns 12..20 shows 1 * 100 / 9 = 11 percent after
  // column 12.
  const auto columnDone = [&](std::int64_t bx) {
    window->SetPercent(static_cast<int>((bx - r.x1 / 8 + 1) * 100 / (r.x2 / 8 - r.x1 / 8 + 1)));
    window->ProcessMessages();
  };
  if (request.wholeFile) {
    // The new map is written into this output and put in place only by Commit.
    Output& out =
        outputs.Add(request.mapPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);
    DirectFile& file = out.File();
    // Each window of the map's bytes is read, patched where the region falls in it and written to
    // the new file, in file order.
    map->Form().Write(
        map->Size(),
        [&](std::uint64_t offset, std::span<std::byte> bytes) {
          map->ReadAt(offset, bytes);
          // The window starts on a block boundary; its blocks that hold cells of the region,
          // column by column.
          const auto firstBlock = static_cast<std::int64_t>(offset) / BlockBytes;
          const auto lastBlock =
              (static_cast<std::int64_t>(offset + bytes.size()) + BlockBytes - 1) / BlockBytes - 1;
          for (std::int64_t bx = std::max(firstBlock / shape.blocksPerColumn, r.x1 / 8);
               bx <= std::min(lastBlock / shape.blocksPerColumn, r.x2 / 8); ++bx) {
            // The block rows of this column that both the window and the region cover; a window
            // may end or begin inside a column.
            const std::int64_t rowLo = std::max(firstBlock - bx * shape.blocksPerColumn, by0);
            const std::int64_t rowHi = std::min(lastBlock - bx * shape.blocksPerColumn, r.y2 / 8);
            if (rowLo > rowHi) continue;
            // Where block row rowLo of column bx lies in the window's bytes.
            const auto start =
                static_cast<std::size_t>((bx * shape.blocksPerColumn + rowLo) * BlockBytes) -
                static_cast<std::size_t>(offset);
            // The cells of the region in those block rows only, so no row of a column is patched
            // twice across windows.
            patchSpan(bx, bytes.subspan(start), rowLo, std::max(r.y1, rowLo * 8),
                      std::min(r.y2, rowHi * 8 + 7));
            // A column counts as done only when its last block row of the region is patched, which
            // may be in a later window.
            if (rowHi == r.y2 / 8) columnDone(bx);
          }
        },
        [&](std::uint64_t offset, std::span<const std::byte> bytes) {
          // Each window is written at its own offset, and its sync started, as it is produced.
          file.WriteAt(offset, bytes);
          file.StartSync(offset, bytes.size());
        });
    map->Close();
  } else {
    {
      // Backups are prepared and placed before the first write; the statics file is backed up only
      // when statics follow the land.
      PendingBackup backup = PrepareBackupBeforeChanging(request.mapPath, backups);
      PendingBackup staticsBackup;
      if (statics && request.staticsAltitude == StaticsAltitude::Follow) {
        staticsBackup = PrepareBackupBeforeChanging(request.staticsPath, backups);
      }
      backup.Place();
      staticsBackup.Place();
    }
    // Announces the span from the region's first block to its last: from column x1 / 8, block row
    // by0, through column x2 / 8, block row y2 / 8.
    map->ExpectWrites(
        static_cast<std::uint64_t>((r.x1 / 8 * shape.blocksPerColumn + by0) * BlockBytes),
        static_cast<std::uint64_t>(
            ((r.x2 / 8 - r.x1 / 8) * shape.blocksPerColumn + (r.y2 / 8 - by0) + 1) * BlockBytes));
    // A changed column is written on a second thread while the next is read and changed. The
    // two never touch the same bytes, and a window whose column did not change is used again
    // rather than written.
    const ByteSink write = [&](std::uint64_t offset, std::span<const std::byte> bytes) {
      map->WriteAt(offset, bytes);
    };
    {
      // Holds the buffers for each column, and writes changed ones on its own thread.
      WindowPipeline pipeline(write);
      std::optional<std::size_t> slot;
      const auto spanBytes = static_cast<std::size_t>((r.y2 / 8 - by0 + 1) * BlockBytes);
      for (std::int64_t bx = r.x1 / 8; bx <= r.x2 / 8; ++bx) {
        const auto offset =
            static_cast<std::uint64_t>((bx * shape.blocksPerColumn + by0) * BlockBytes);
        // A slot is taken only when none is held, so an unchanged column's buffer serves the next
        // column.
        if (!slot) slot = pipeline.Take(spanBytes);
        const std::span<std::byte> span = pipeline.Bytes(*slot);
        map->ReadAt(offset, span);
        // A changed column is handed over for writing at its offset, and the next column takes a
        // fresh slot.
        if (patchSpan(bx, span, by0, r.y1, r.y2)) {
          pipeline.Put(*slot, offset, nullptr);
          slot.reset();
        }
        columnDone(bx);
      }
      // The pipeline is finished and ended within this scope, before the map is closed below.
      pipeline.Finish();
    }
    map->Close();
  }

  // The statics follow the recorded altitude changes, or keep their altitudes when the request
  // says Keep.
  if (statics) {
    window->SetInfo("Moving the statics with the land ...");
    window->ProcessMessages();
    result.movedStatics = statics->Follow(
        *changes, request.staticsAltitude == StaticsAltitude::Keep, outputs, windows);
  }
  // Put in place last, after the map and any statics are done, while the locks are still held.
  outputs.Commit();
  return result;
}

}  // namespace quorvane
