#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The six coordinate fields of the main window: the source corners and the destination cell.
enum class CoordinateField { X1, Y1, X2, Y2, DestX, DestY };

// What one field's check decides. A test whose SizeText is unknown sets nothing, so the field
// keeps the colour it had; that is why both results are optional.
struct CoordinateOutcome {
  std::optional<bool> changedFieldRed;  // the source test, for the changed field itself
  CoordinateField destField;            // DestX for the X axis, DestY for the Y axis
  std::optional<bool> destFieldRed;     // the destination test, for destField
};

// The check that runs when one coordinate field's text changes. Texts are read through textOf
// and parsed strictly, the changed field first, so a text that is not a number throws
// ConversionError before any colour is decided. The destination field's own value is read only
// when the destination size is known, as only the destination test needs it.
CoordinateOutcome CheckCoordinate(CoordinateField changed,
                                  const std::function<std::string(CoordinateField)>& textOf,
                                  std::string_view sourceSizeText, std::string_view destSizeText);

// True when any of the six checks would turn a field red for these values; the command line has
// no colours, so it asks this once for all of them.
bool AnyCoordinateRed(int x1, int y1, int x2, int y2, int destX, int destY,
                      std::string_view sourceSizeText, std::string_view destSizeText);

}  // namespace quorvane
