#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "copy/copyrequest.hpp"
#include "core/geometry.hpp"

namespace quorvane {

// The six coordinate fields of the main window: the source corners and the destination cell.
enum class CoordinateField { X1, Y1, X2, Y2, DestX, DestY };

// The six coordinate numbers as read, in the order of CoordinateField.
using RegionNumbers = std::array<FieldNumber, 6>;

// What typing one coordinate field decides. A test whose map size is unknown sets nothing, so the
// field keeps the colour it had; that is why both results are optional.
struct CoordinateOutcome {
  std::optional<bool> changedFieldRed;  // the source test, for the changed field itself
  CoordinateField destField;            // DestX for the X axis, DestY for the Y axis
  std::optional<bool> destFieldRed;     // the destination test, for destField
  // The first value the check reads that is no number; nothing is decided then.
  std::optional<CoordinateField> notANumber;
};

// The check that runs when one coordinate field's text changes, against the sizes of the maps as
// recognised (nullptr: unknown). Values are read in the window's order, the changed field first,
// and the first that is no number stops the check. The destination field's own value is read
// only when the destination size is known, as only the destination test needs it.
CoordinateOutcome CheckCoordinate(CoordinateField changed, const RegionNumbers& numbers,
                                  const MapGeometry* source, const MapGeometry* destination);

// The region check of the six numbers as they stand: the fields that show red once the six were
// typed in their order, each with why, in that order. Each field keeps the outcome of the last
// check that coloured it, so a destination field turned red by an early corner is cleared again
// by its own check. A value that is no number ends the list with a NotANumber refusal for the
// first such field the checks read. Empty when the region passes.
std::vector<Refusal> CheckRegion(const RegionNumbers& numbers, const MapGeometry* source,
                                 const MapGeometry* destination);

// How the command line names a field: "X1" ... "Y2", and "X", "Y" for the destination cell.
std::string_view FieldName(CoordinateField field);

constexpr CopyField CopyFieldOf(CoordinateField field) {
  return static_cast<CopyField>(static_cast<int>(field));
}

}  // namespace quorvane
