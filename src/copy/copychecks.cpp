#include "copy/copychecks.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/intparse.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

std::int32_t ParseAltitudeBound(const std::string& text) {
  const std::int32_t z = ParseInt(text);
  if (z < -128 || z > 127) throw InputRefused("Z altitude must be between -128 and 127!");
  return z;
}

struct MapSide {
  const std::string& name;
  const std::string& path;
  const std::string& customHeightText;
  const std::string& sizeText;
  const std::string& heightOption;
  const char* role;     // "source" or "destination"
  const char* unknown;  // the window's refusal of a missing height
};

std::string OptionNote(const std::string& option) {
  return option.empty() ? std::string() : " (" + option + ")";
}

// The MUL image's length of an existing map file of either kind; nothing for a path that does not
// name a regular file, which the path check refuses on its own.
std::optional<std::uint64_t> MapImageBytes(const std::string& path) {
  if (!IsExistingFile(path)) return std::nullopt;
  return ExamineMapFile(path).mulBytes;
}

// A container is known as nothing when it cannot be read or holds less than its map: its own
// fault, naming the file, says more than a request for the height. Only a container that reads
// well but holds another map number than those known is left to the height.
void RefuseUnusableContainer(const MapSide& m) {
  if (!IsExistingFile(m.path) || (!HasUopName(m.path) && !StartsWithUopMagic(m.path))) return;
  const MapFileSummary summary = ExamineMapFile(m.path);
  const MapGeometry* geometry = FindGeometry(UopFacetSizeText(summary.facet));
  if (geometry == nullptr ||
      summary.mulBytes >= static_cast<std::uint64_t>(geometry->mapFileBytes)) {
    return;
  }
  std::string refusal = m.unknown;
  refusal += " The container " + Quoted(m.path) + " holds map " + std::to_string(summary.facet) +
             " of " + std::to_string(summary.mulBytes) + " bytes, fewer than the " +
             std::to_string(geometry->mapFileBytes) + " of a " + std::string(geometry->sizeText) +
             " map.";
  if (!m.heightOption.empty()) {
    refusal += " To copy what it holds, give the height of the " + std::string(m.role) +
               " map in cells with " + m.heightOption + ".";
  }
  throw InputRefused(refusal);
}

// The custom height is parsed even for a recognised map, whose SizeText then wins.
std::int32_t BlocksPerColumn(const MapSide& m) {
  if (m.name == UnknownCustomName && m.customHeightText == "0") {
    RefuseUnusableContainer(m);
    std::string refusal = m.unknown;
    if (!m.heightOption.empty()) {
      refusal += " Give the height of the " + std::string(m.role) + " map in cells with " +
                 m.heightOption + ".";
    }
    throw InputRefused(refusal);
  }
  const std::int32_t custom = ParseInt(m.customHeightText);
  if (const MapGeometry* g = FindGeometry(m.sizeText)) return g->blocksPerColumn;
  // A height between two blocks would read every column after the first at the wrong place.
  if (custom <= 0 || custom % 8 != 0) {
    throw InputRefused("The height of the " + std::string(m.role) +
                       " map must be a positive multiple of 8, not " + std::to_string(custom) +
                       OptionNote(m.heightOption) + ".");
  }
  const std::int32_t blocks = custom / 8;
  const std::uint64_t columnBytes = static_cast<std::uint64_t>(blocks) * MapBlockLayout::Size;
  if (const auto bytes = MapImageBytes(m.path);
      bytes && (*bytes % columnBytes != 0 || *bytes == 0)) {
    throw InputRefused("The height of the " + std::string(m.role) + " map, " +
                       std::to_string(custom) + ", does not match its file " + Quoted(m.path) +
                       ": " + std::to_string(*bytes) + " bytes are no whole number of block " +
                       "columns of " + std::to_string(columnBytes) + " bytes" +
                       OptionNote(m.heightOption) + ".");
  }
  return blocks;
}

}  // namespace

CopyRequest CheckCopyRequest(const CopyWindowState& s) {
  if (!s.fieldsValid) {
    throw InputRefused("Some coordinates are wrong!" +
                       (s.fieldsDetail.empty() ? std::string() : " " + s.fieldsDetail));
  }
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
      BlocksPerColumn({s.sourceMapName, s.sourceMapPath, s.sourceCustomHeightText, s.sourceSizeText,
                       s.sourceHeightOption, "source", "Cannot copy from unknown source map!"});
  r.destBlocksPerColumn = BlocksPerColumn({s.destMapName, s.destMapPath, s.destCustomHeightText,
                                           s.destSizeText, s.destHeightOption, "destination",
                                           "Cannot copy from unknown destination map!"});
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
  // The window colours no negative destination, and a map of unknown size no negative corner.
  for (const auto& [name, value] :
       {std::pair{"X1", r.x1}, std::pair{"Y1", r.y1}, std::pair{"X2", r.x2}, std::pair{"Y2", r.y2},
        std::pair{"X", r.destX}, std::pair{"Y", r.destY}}) {
    if (value < 0) {
      throw InputRefused(std::string("Coordinates cannot be negative: ") + name + " is " +
                         std::to_string(value) + ".");
    }
  }
  return r;
}

}  // namespace quorvane
