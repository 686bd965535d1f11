#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/progress.hpp"

namespace quorvane {

class Backups;
class CommandOutputs;

// One item of the empty map window's size list.
struct EmptyMapItem {
  std::string_view text;         // as the list shows it
  std::string_view mapFileName;  // the map file it writes
  std::string_view sizeText;     // its geometry
  int number;                    // n of staidx<n>.mul and statics<n>.mul
};

// The items of the size list, in their order.
const std::array<EmptyMapItem, 7>& EmptyMapItems();

// What the empty map window (or the command line) asks for. The texts are parsed strictly when a
// writer starts, as the fields would be.
struct EmptyMapRequest {
  int item = -1;  // index into EmptyMapItems(); -1 while none is chosen
  std::string altitudeText = "0";
  std::string tileText = "0";
  std::string folder;
  bool wholeFile = true;  // build the file in memory and save it whole
  bool uop = false;       // the map as map<n>LegacyMUL.uop instead of map<n>.mul
};

// The name of the map file the item is written to.
std::string EmptyMapFileName(const EmptyMapItem& item, bool uop);

inline constexpr std::string_view AltitudeRangeMessage = "Z altitude must be between -128 and 127!";
inline constexpr std::string_view TileRangeMessage = "Tile ID must be between 0 and 16382!";
inline constexpr std::string_view NoMapSizeMessage =
    "No map size selected! Choose one of the sizes in the list first.";

// Refuses a request without a size item (InputRefused): the writers would have no file name,
// geometry or number for it.
void CheckEmptyMapItem(const EmptyMapRequest& request);

// Parses and range-checks altitude and tile, the altitude first; InputRefused with the range
// message, ConversionError for a text that is no integer. Writes nothing.
struct EmptyMapCell {
  int altitude;
  int tile;
};
EmptyMapCell CheckEmptyMapCell(const EmptyMapRequest& request);

// Adds the item's map file in the folder to the command's outputs, every cell holding the tile
// and altitude; it takes its place when the caller commits the outputs. Nothing is added when a
// check refuses. A map file that cannot be created is a FileOpenError named "Write map" in
// direct mode, an IoError when built in memory.
void WriteEmptyMap(const EmptyMapRequest& request, CommandOutputs& outputs,
                   ProgressWindow& progress);

// Adds staidx<n>.mul (every entry empty) and an empty statics<n>.mul in the folder to the
// command's outputs. A static index file that cannot be created is a FileOpenError named
// "Write destination static" in direct mode; anything else an IoError.
void WriteEmptyStatics(const EmptyMapRequest& request, CommandOutputs& outputs,
                       ProgressWindow& progress);

// Each of the two as a command of its own: locked, written and committed.
void WriteEmptyMap(const EmptyMapRequest& request, ProgressWindow& progress);
void WriteEmptyStatics(const EmptyMapRequest& request, ProgressWindow& progress);

// The create command: the parts asked for, all checked (item, altitude and tile when the map is
// asked for, every file it will replace) and locked before anything is written, and put in
// place together at the end: a refusal or failure anywhere leaves every file as it was.
struct EmptyMapParts {
  bool map = false;
  bool statics = false;
};
void CreateEmptyFiles(const EmptyMapRequest& request, const EmptyMapParts& parts,
                      ProgressWindows& windows, Backups* backups = nullptr);

// The folder, a path separator and the file name.
std::string PathInFolder(const std::string& folder, std::string_view fileName);

}  // namespace quorvane
