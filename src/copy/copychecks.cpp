#include "copy/copychecks.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

constexpr const char* FieldsWrong = "Some coordinates are wrong!";

using Outcome = std::optional<Refusal>;

Outcome NotANumber(CopyField field, const FieldNumber& number) {
  if (number.value) return std::nullopt;
  return Refusal{field, number.text, RefusalKind::NotANumber};
}

Outcome AltitudeBound(CopyField field, const FieldNumber& z) {
  if (Outcome fault = NotANumber(field, z)) return fault;
  if (*z.value < -128 || *z.value > 127) {
    return Refusal{field, "Z altitude must be between -128 and 127!"};
  }
  return std::nullopt;
}

struct MapSide {
  const CopyMapInput& map;
  const std::string& path;
  CopyField field;      // the custom height
  const char* role;     // "source" or "destination"
  const char* unknown;  // the window's refusal of a missing height
};

std::string OptionNote(const std::string& option) {
  return option.empty() ? std::string() : " (" + option + ")";
}

// A container is known as nothing when it cannot be read or holds less than its map: its own
// fault, naming the file, says more than a request for the height. Only a container that reads
// well but holds another map number than those known is left to the height.
Outcome UnusableContainer(const MapSide& m) {
  const MapFileFacts& file = m.map.file;
  if (!file.regularFile || !file.containerLike) return std::nullopt;
  if (file.fault) return Refusal{m.field, file.fault->text, file.fault->kind};
  const MapGeometry* geometry = FindGeometry(UopFacetSizeText(file.facet));
  if (geometry == nullptr ||
      file.imageBytes >= static_cast<std::uint64_t>(geometry->mapFileBytes)) {
    return std::nullopt;
  }
  std::string refusal = m.unknown;
  refusal += " The container " + Quoted(m.path) + " holds map " + std::to_string(file.facet) +
             " of " + std::to_string(file.imageBytes) + " bytes, fewer than the " +
             std::to_string(geometry->mapFileBytes) + " of a " + std::string(geometry->sizeText) +
             " map.";
  if (!m.map.heightOption.empty()) {
    refusal += " To copy what it holds, give the height of the " + std::string(m.role) +
               " map in cells with " + m.map.heightOption + ".";
  }
  return Refusal{m.field, refusal};
}

// The custom height is read even for a recognised map, whose geometry then wins.
Outcome BlocksPerColumn(const MapSide& m, std::int32_t& blocks) {
  const CopyMapInput& map = m.map;
  if (map.geometry == nullptr && map.customHeight.text == "0") {
    if (Outcome fault = UnusableContainer(m)) return fault;
    std::string refusal = m.unknown;
    if (!map.heightOption.empty()) {
      refusal += " Give the height of the " + std::string(m.role) + " map in cells with " +
                 map.heightOption + ".";
    }
    return Refusal{m.field, refusal};
  }
  if (Outcome fault = NotANumber(m.field, map.customHeight)) return fault;
  if (map.geometry != nullptr) {
    blocks = map.geometry->blocksPerColumn;
    return std::nullopt;
  }
  const std::int32_t custom = *map.customHeight.value;
  // A height between two blocks would read every column after the first at the wrong place.
  if (custom <= 0 || custom % 8 != 0) {
    return Refusal{m.field, "The height of the " + std::string(m.role) +
                                " map must be a positive multiple of 8, not " +
                                std::to_string(custom) + OptionNote(map.heightOption) + "."};
  }
  blocks = custom / 8;
  const std::uint64_t columnBytes = static_cast<std::uint64_t>(blocks) * MapBlockLayout::Size;
  if (!map.file.regularFile) return std::nullopt;  // left to the path check
  if (map.file.fault) return Refusal{m.field, map.file.fault->text, map.file.fault->kind};
  const std::uint64_t bytes = map.file.imageBytes;
  if (bytes % columnBytes != 0 || bytes == 0) {
    return Refusal{
        m.field, "The height of the " + std::string(m.role) + " map, " + std::to_string(custom) +
                     ", does not match its file " + Quoted(m.path) + ": " + std::to_string(bytes) +
                     " bytes are no whole number of block columns of " +
                     std::to_string(columnBytes) + " bytes" + OptionNote(map.heightOption) + "."};
  }
  return std::nullopt;
}

// The command's own checks after the fields, each in its turn; fills the request's numbers as
// they are settled.
Outcome FirstRefusal(const CopyInput& in, CopyRequest& r) {
  if (!in.mode) return Refusal{CopyField::Mode, "You must select Copy mode!"};
  // Whole blocks of statics keep their own altitudes apart from the cells under them: a shifted
  // map cell and the statics on it would not move together. Cell by cell they follow the land.
  const bool wholeBlocks = in.staticsBy == StaticsWay::WholeBlocks;
  if (*in.mode == AltitudeMode::AddAltitude && in.copyMap && in.copyStatics && wholeBlocks) {
    return Refusal{CopyField::Mode,
                   "Add/Subtract to original altitude cannot be used when map and statics are "
                   "copied together!"};
  }
  r.mode = *in.mode;
  if (Outcome fault = AltitudeBound(CopyField::Z1, in.z1)) return fault;
  if (Outcome fault = AltitudeBound(CopyField::Z2, in.z2)) return fault;
  r.z1 = *in.z1.value;
  r.z2 = *in.z2.value;
  if (Outcome fault = BlocksPerColumn({in.source, in.sourceMapPath, CopyField::SourceHeight,
                                       "source", "Cannot copy from unknown source map!"},
                                      r.sourceBlocksPerColumn)) {
    return fault;
  }
  if (Outcome fault = BlocksPerColumn({in.dest, in.destMapPath, CopyField::DestHeight,
                                       "destination", "Cannot copy from unknown destination map!"},
                                      r.destBlocksPerColumn)) {
    return fault;
  }
  std::int32_t* const region[] = {&r.x1, &r.y1, &r.x2, &r.y2, &r.destX, &r.destY};
  for (std::size_t i = 0; i < in.region.size(); ++i) {
    if (Outcome fault = NotANumber(static_cast<CopyField>(i), in.region[i])) return fault;
    *region[i] = *in.region[i].value;
  }
  if (r.x1 > r.x2 || r.y1 > r.y2) {
    return Refusal{CopyField::Region, "X1 and Y1 cannot be bigger than X2 and Y2!"};
  }
  if (r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0) {
    return Refusal{CopyField::Region, "Coordinates X1,Y1,X2,Y2 cannot be 0!"};
  }
  // A block's statics land in one destination block: started off a block corner, they would
  // stand up to seven cells away from the terrain they were copied with. The region's far edge
  // may end inside a block, which is then copied whole. Statics moved cell by cell each land on
  // their own cell, anywhere.
  if (in.copyStatics && wholeBlocks &&
      (r.x1 % 8 != 0 || r.y1 % 8 != 0 || r.destX % 8 != 0 || r.destY % 8 != 0)) {
    return Refusal{CopyField::Region,
                   "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of "
                   "8."};
  }
  // The window colours no negative destination, and a map of unknown size no negative corner.
  for (std::size_t i = 0; i < in.region.size(); ++i) {
    if (*region[i] < 0) {
      const auto field = static_cast<CoordinateField>(i);
      return Refusal{CopyFieldOf(field),
                     "Coordinates cannot be negative: " + std::string(FieldName(field)) + " is " +
                         std::to_string(*region[i]) + "."};
    }
  }
  return std::nullopt;
}

}  // namespace

MapFileFacts ExamineCopyMap(const std::string& path) {
  MapFileFacts facts;
  if (!IsExistingFile(path)) return facts;
  facts.regularFile = true;
  facts.containerLike = HasUopName(path) || StartsWithUopMagic(path);
  try {
    const MapFileSummary summary = ExamineMapFile(path);
    facts.facet = summary.facet;
    facts.imageBytes = summary.mulBytes;
  } catch (const InputRefused& e) {
    facts.fault = {RefusalKind::Refused, e.what()};
  } catch (const IoError& e) {
    facts.fault = {RefusalKind::FileFault, e.what()};
  }
  return facts;
}

std::vector<Refusal> CheckCopyInput(const CopyInput& input) {
  std::vector<Refusal> fields =
      input.fieldRefusals ? *input.fieldRefusals
                          : CheckRegion(input.region, input.source.geometry, input.dest.geometry);
  if (!fields.empty()) return fields;
  CopyRequest settled;
  if (Outcome refusal = FirstRefusal(input, settled)) return {*refusal};
  return {};
}

std::string RefusalMessage(const std::vector<Refusal>& refusals) {
  if (refusals.empty()) return {};
  if (refusals.front().kind != RefusalKind::WrongField) return refusals.front().text;
  std::string message = FieldsWrong;
  for (const Refusal& refusal : refusals) {
    if (!refusal.text.empty()) message += " " + refusal.text;
  }
  return message;
}

void ThrowRefusals(const std::vector<Refusal>& refusals) {
  if (refusals.empty()) return;
  switch (refusals.front().kind) {
    case RefusalKind::NotANumber:
      throw ConversionError(refusals.front().text);
    case RefusalKind::FileFault:
      throw IoError(refusals.front().text);
    case RefusalKind::WrongField:
    case RefusalKind::Refused:
      break;
  }
  throw InputRefused(RefusalMessage(refusals));
}

CopyRequest SettleCopyRequest(const CopyInput& input) {
  ThrowRefusals(CheckCopyInput(input));
  CopyRequest r;
  static_cast<CopyFilesAndChoices&>(r) = input;
  r.sourceSizeText = input.source.geometry ? input.source.geometry->sizeText : UnknownSizeText;
  r.destSizeText = input.dest.geometry ? input.dest.geometry->sizeText : UnknownSizeText;
  FirstRefusal(input, r);
  return r;
}

}  // namespace quorvane
