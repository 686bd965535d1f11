#pragma once

// A region's land as pictures a paint program opens: altitudes as 8-bit grey (z + 128), tiles
// as 16-bit grey (the tile id), each knowing the region it shows; and such pictures put back
// into a map, a transparent pixel leaving its cell as it is.

#include <cstdint>
#include <optional>
#include <string>

#include "core/progress.hpp"

namespace quorvane {

class Backups;

// The keyword of the tEXt chunk that holds "X1,Y1,X2,Y2", the region a picture shows.
inline constexpr const char* RegionKeyword = "Region";

struct ExportTerrainRequest {
  std::string mapPath;
  // Height in cells of a map the program does not recognise; empty when none was given.
  std::string heightText;
  // X1, Y1, X2, Y2 as given, both corners included.
  std::string x1, y1, x2, y2;
  // At least one of them.
  std::string altitudePath, tilesPath;
};

// Writes the pictures of the region, one pixel a cell, rows from Y1 down and columns from X1
// right; each appears only when complete (CommandOutputs) and may not be one of the inputs.
// Throws InputRefused (region, unknown map, roles), ConversionError, FileOpenError, IoError.
void ExportTerrain(const ExportTerrainRequest& request, ProgressWindows& windows);

enum class StaticsAltitude { Follow, Keep };

struct ImportTerrainRequest {
  std::string mapPath;
  std::string heightText;
  // At least one; both must be of one size.
  std::string altitudePath, tilesPath;
  // Where the picture's top left cell goes; without it, the picture's Region gives the place.
  std::optional<std::string> toX, toY;
  // Both or neither: the statics on each changed cell follow its change of altitude.
  std::string staidxPath, staticsPath;
  StaticsAltitude staticsAltitude = StaticsAltitude::Follow;
  bool wholeFile = true;
  // How the front end names direct mode in a refusal.
  std::string directOption = "--direct";
};

struct ImportTerrainResult {
  std::uint64_t changedCells = 0;
  std::uint64_t movedStatics = 0;           // statics records whose altitude changed
  int x = 0, y = 0, width = 0, height = 0;  // the cells the pictures covered
};

// Puts the pictures' cells into the map. Every picture is read and checked, and the place
// checked against the map, before anything is written; the map (and the statics) change
// together or not at all, in whole-file mode through outputs put in place at the end, in
// direct mode in the files themselves after every check passed. Throws InputRefused for a
// picture that cannot be taken as it is (naming the file and, for a pixel, where it is),
// ConversionError, FileOpenError and IoError as every command.
ImportTerrainResult ImportTerrain(const ImportTerrainRequest& request, ProgressWindows& windows,
                                  Backups* backups = nullptr);

}  // namespace quorvane
