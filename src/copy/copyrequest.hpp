#pragma once

#include <cstdint>
#include <string>

namespace quorvane {

// The item index of the copy mode list.
enum class AltitudeMode : int { KeepAltitude = 0, FixedAltitude = 1, AddAltitude = 2 };

// What a COPY takes from its front end as it stands: the files, the ticks, the skip list and
// the size captions of the map recognition. The window state and the request both hold it, so
// the checks hand it over whole.
struct CopyFilesAndChoices {
  std::string sourceMapPath;
  std::string destMapPath;
  std::string sourceStaidxPath;
  std::string sourceStaticsPath;
  std::string destStaidxPath;
  std::string destStaticsPath;

  bool copyMap = false;
  bool copyStatics = false;
  bool wholeFile = true;

  std::string skipListName = "none";  // "none" or empty: no list
  std::string definitionsPath;        // the definitions.ini the skip list is read from

  // As the recognition showed them ("???" for an unrecognised map).
  std::string sourceSizeText;
  std::string destSizeText;
};

// Everything one COPY takes from its front end, checked and settled; stages read nothing else.
struct CopyRequest : CopyFilesAndChoices {
  // Source region in cells, both corners included, and the destination of corner (x1, y1).
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t destX = 0, destY = 0;

  AltitudeMode mode = AltitudeMode::KeepAltitude;
  std::int32_t z1 = 0, z2 = 0;  // each in -128..127

  // The SizeText's blocks per column, or the custom height div 8 for an unrecognised map.
  std::int32_t sourceBlocksPerColumn = 0;
  std::int32_t destBlocksPerColumn = 0;
};

}  // namespace quorvane
