#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A field that shows red once the six fields were typed, and why, in words for a front end that
// has no colours.
struct RedField {
  CoordinateField field;
  std::string why;
};

// The fields that show red once the six texts (in the order of CoordinateField) were typed in
// that order: each field keeps the colour of the last check that coloured it, so a destination
// field turned red by an early corner is cleared again by its own check. Texts are parsed as
// CheckCoordinate parses them, so the first text in that order that is not a number throws
// ConversionError. Empty when no field shows red.
std::vector<RedField> RedFieldsAfterTyping(const std::array<std::string, 6>& texts,
                                           std::string_view sourceSizeText,
                                           std::string_view destSizeText);

// How the command line names a field: "X1" ... "Y2", and "X", "Y" for the destination cell.
std::string_view FieldName(CoordinateField field);

}  // namespace quorvane
