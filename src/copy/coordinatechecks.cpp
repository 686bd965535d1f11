#include "copy/coordinatechecks.hpp"

#include <array>
#include <cstdint>
#include <string>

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

std::string_view FieldName(CoordinateField field) {
  constexpr std::array<std::string_view, 6> names = {"X1", "Y1", "X2", "Y2", "X", "Y"};
  return names[static_cast<std::size_t>(field)];
}

std::vector<RedField> RedFieldsAfterTyping(const std::array<std::string, 6>& texts,
                                           std::string_view sourceSizeText,
                                           std::string_view destSizeText) {
  const auto textOf = [&](CoordinateField field) { return texts[static_cast<std::size_t>(field)]; };
  const auto valueOf = [&](CoordinateField field) { return std::int64_t{ParseInt(textOf(field))}; };
  const MapGeometry* source = FindGeometry(sourceSizeText);
  const MapGeometry* destination = FindGeometry(destSizeText);

  // Why each field shows red, as the check that coloured it last would say; nothing while the
  // field shows its normal colour.
  std::array<std::optional<std::string>, 6> red;
  constexpr std::array fields = {CoordinateField::X1,    CoordinateField::Y1,
                                 CoordinateField::X2,    CoordinateField::Y2,
                                 CoordinateField::DestX, CoordinateField::DestY};
  for (const CoordinateField changed : fields) {
    const CoordinateOutcome o = CheckCoordinate(changed, textOf, sourceSizeText, destSizeText);
    const bool xAxis = IsXAxis(changed);
    const char* line = xAxis ? "column" : "row";
    if (o.changedFieldRed) {
      auto& slot = red[static_cast<std::size_t>(changed)];
      slot.reset();
      if (*o.changedFieldRed) {
        slot = std::string(FieldName(changed)) + " = " + textOf(changed) +
               " lies outside the source map, whose " + line + "s are 0 to " +
               std::to_string(LastOnAxis(*source, xAxis)) + ".";
      }
    }
    if (o.destFieldRed) {
      auto& slot = red[static_cast<std::size_t>(o.destField)];
      slot.reset();
      if (*o.destFieldRed) {
        const CoordinateField first = xAxis ? CoordinateField::X1 : CoordinateField::Y1;
        const CoordinateField second = xAxis ? CoordinateField::X2 : CoordinateField::Y2;
        const std::string dest(FieldName(o.destField));
        std::string measure;
        std::int64_t reach = 0;
        if (changed == first) {
          measure = std::string(FieldName(first));
          reach = valueOf(first);
        } else if (changed == second) {
          measure = std::string(FieldName(second)) + " - " + std::string(FieldName(first));
          reach = valueOf(second) - valueOf(first);
        } else {
          measure =
              dest + " + " + std::string(FieldName(second)) + " - " + std::string(FieldName(first));
          reach = valueOf(changed) + valueOf(second) - valueOf(first);
        }
        slot = dest + " is wrong: " + measure + " = " + std::to_string(reach) +
               " lies past the destination map's last " + line + ", " +
               std::to_string(LastOnAxis(*destination, xAxis)) + ".";
      }
    }
  }
  std::vector<RedField> result;
  for (const CoordinateField field : fields) {
    if (const auto& why = red[static_cast<std::size_t>(field)]) result.push_back({field, *why});
  }
  return result;
}

}  // namespace quorvane
