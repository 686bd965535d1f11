#include "copy/copychecks.hpp"

#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/intparse.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

std::int32_t ParseAltitudeBound(const std::string& text) {
  const std::int32_t z = ParseInt(text);
  if (z < -128 || z > 127) throw InputRefused("Z altitude must be between -128 and 127!");
  return z;
}

// The custom height is parsed even for a recognised map, whose SizeText then wins.
std::int32_t BlocksPerColumn(const std::string& mapName, const std::string& customHeightText,
                             const std::string& sizeText, const char* refusal) {
  if (mapName == UnknownCustomName && customHeightText == "0") throw InputRefused(refusal);
  const std::int32_t custom = ParseInt(customHeightText) / 8;
  if (const MapGeometry* g = FindGeometry(sizeText)) return g->blocksPerColumn;
  return custom;
}

}  // namespace

CopyRequest CheckCopyRequest(const CopyWindowState& s) {
  if (!s.fieldsValid) throw InputRefused("Some coordinates are wrong!");
  if (s.modeIndex < 0 || s.modeIndex > 2) throw InputRefused("You must select Copy mode!");
  // A shifted map cell and the statics on it would not move together.
  if (s.modeIndex == static_cast<int>(AltitudeMode::AddAltitude) && s.copyMap && s.copyStatics) {
    throw InputRefused(
        "Add/Subtract to original altitude cannot be used when map and statics are copied "
        "together!");
  }

  CopyRequest r;
  static_cast<CopyFilesAndChoices&>(r) = s;
  r.mode = static_cast<AltitudeMode>(s.modeIndex);
  r.z1 = ParseAltitudeBound(s.z1Text);
  r.z2 = ParseAltitudeBound(s.z2Text);
  r.sourceBlocksPerColumn =
      BlocksPerColumn(s.sourceMapName, s.sourceCustomHeightText, s.sourceSizeText,
                      "Cannot copy from unknown source map!");
  r.destBlocksPerColumn = BlocksPerColumn(s.destMapName, s.destCustomHeightText, s.destSizeText,
                                          "Cannot copy from unknown destination map!");
  r.x1 = ParseInt(s.x1Text);
  r.y1 = ParseInt(s.y1Text);
  r.x2 = ParseInt(s.x2Text);
  r.y2 = ParseInt(s.y2Text);
  r.destX = ParseInt(s.destXText);
  r.destY = ParseInt(s.destYText);
  if (r.x1 > r.x2 || r.y1 > r.y2) throw InputRefused("X1 and Y1 cannot be bigger than X2 and Y2!");
  if (r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0) {
    throw InputRefused("Coordinates X1,Y1,X2,Y2 cannot be 0!");
  }
  // A block's statics land in one destination block: started off a block corner, they would
  // stand up to seven cells away from the terrain they were copied with. The region's far edge
  // may end inside a block, which is then copied whole.
  if (s.copyStatics && (r.x1 % 8 != 0 || r.y1 % 8 != 0 || r.destX % 8 != 0 || r.destY % 8 != 0)) {
    throw InputRefused(
        "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8.");
  }
  return r;
}

}  // namespace quorvane
