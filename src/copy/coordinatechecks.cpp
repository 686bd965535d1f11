#include "copy/coordinatechecks.hpp"

#include <array>
#include <cstdint>

#include "core/geometry.hpp"
#include "core/intparse.hpp"

namespace quorvane {
namespace {

bool IsXAxis(CoordinateField field) {
  return field == CoordinateField::X1 || field == CoordinateField::X2 ||
         field == CoordinateField::DestX;
}

// Largest valid coordinate along the field's axis.
std::int64_t LastOnAxis(const MapGeometry& g, bool xAxis) {
  return (xAxis ? g.width : g.height) - 1;
}

}  // namespace

CoordinateOutcome CheckCoordinate(CoordinateField changed,
                                  const std::function<std::string(CoordinateField)>& textOf,
                                  std::string_view sourceSizeText, std::string_view destSizeText) {
  const bool xAxis = IsXAxis(changed);
  const CoordinateField first = xAxis ? CoordinateField::X1 : CoordinateField::Y1;
  const CoordinateField second = xAxis ? CoordinateField::X2 : CoordinateField::Y2;
  const CoordinateField dest = xAxis ? CoordinateField::DestX : CoordinateField::DestY;
  const MapGeometry* source = FindGeometry(sourceSizeText);
  const MapGeometry* destination = FindGeometry(destSizeText);

  CoordinateOutcome outcome{std::nullopt, dest, std::nullopt};
  // 64-bit arithmetic: the window limits fields to four characters, other callers do not.
  std::int64_t own = 0;          // the changed field's value (source tests)
  std::int64_t destMeasure = 0;  // what the destination test compares with the last cell
  switch (changed) {
    case CoordinateField::X1:
    case CoordinateField::Y1:
      own = ParseInt(textOf(changed));
      destMeasure = own;
      break;
    case CoordinateField::X2:
    case CoordinateField::Y2: {
      own = ParseInt(textOf(changed));
      const std::int64_t start = ParseInt(textOf(first));
      destMeasure = own - start;
      break;
    }
    case CoordinateField::DestX:
    case CoordinateField::DestY: {
      const std::int64_t end = ParseInt(textOf(second));
      const std::int64_t start = ParseInt(textOf(first));
      if (destination == nullptr) return outcome;
      destMeasure = (end - start) + ParseInt(textOf(changed));
      break;
    }
  }

  const bool hasSourceTest = changed != CoordinateField::DestX && changed != CoordinateField::DestY;
  if (hasSourceTest && source != nullptr) {
    outcome.changedFieldRed = own < 0 || own > LastOnAxis(*source, xAxis);
  }
  if (destination != nullptr) {
    outcome.destFieldRed = destMeasure > LastOnAxis(*destination, xAxis);
  }
  return outcome;
}

bool AnyCoordinateRed(int x1, int y1, int x2, int y2, int destX, int destY,
                      std::string_view sourceSizeText, std::string_view destSizeText) {
  // In the order of CoordinateField.
  const std::array values = {x1, y1, x2, y2, destX, destY};
  const auto textOf = [&](CoordinateField field) {
    return std::to_string(values[static_cast<std::size_t>(field)]);
  };
  constexpr std::array fields = {CoordinateField::X1,    CoordinateField::Y1,
                                 CoordinateField::X2,    CoordinateField::Y2,
                                 CoordinateField::DestX, CoordinateField::DestY};
  for (const CoordinateField field : fields) {
    const CoordinateOutcome o = CheckCoordinate(field, textOf, sourceSizeText, destSizeText);
    if (o.changedFieldRed.value_or(false) || o.destFieldRed.value_or(false)) return true;
  }
  return false;
}

}  // namespace quorvane
