/*
 * Checks the six copy coordinates against the map sizes as recognised, one changed field at a
 * time, the way the window recolours them. CheckCoordinate reads only the values that field's
 * tests need, then decides a source test for the field itself and a destination test for the
 * destination field of the same axis. CheckRegion replays those checks over all six fields in
 * CoordinateField order, keeps the latest verdict for each field, and turns the fields left red
 * into refusals that give their reasons.
 */
#include "copy/coordinatechecks.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace quorvane {
namespace {

bool IsXAxis(CoordinateField field) {
  return field == CoordinateField::X1 || field == CoordinateField::X2 ||
         field == CoordinateField::DestX;
}

// Largest valid coordinate along the field's axis.
std::int64_t LastOnAxis(const MapGeometry& g, bool xAxis) {
  // For a map 6144 cells wide, the last valid X is 6143.
  return (xAxis ? g.width : g.height) - 1;
}

// Every six-entry array here is indexed in the enum's declared order.
std::size_t Index(CoordinateField field) { return static_cast<std::size_t>(field); }

}  // namespace

CoordinateOutcome CheckCoordinate(CoordinateField changed, const RegionNumbers& numbers,
                                  const MapGeometry* source, const MapGeometry* destination) {
  const bool xAxis = IsXAxis(changed);
  const CoordinateField first = xAxis ? CoordinateField::X1 : CoordinateField::Y1;
  const CoordinateField second = xAxis ? CoordinateField::X2 : CoordinateField::Y2;
  const CoordinateField dest = xAxis ? CoordinateField::DestX : CoordinateField::DestY;

  // destField is filled before any read, so an early return still names the destination field of
  // the axis.
  CoordinateOutcome outcome{std::nullopt, dest, std::nullopt, std::nullopt};
  // 64-bit arithmetic: the window limits fields to four characters, other callers do not.
  std::int64_t values[6] = {};
  const auto read = [&](CoordinateField field) {
    const auto& value = numbers[Index(field)].value;
    if (!value) {
      outcome.notANumber = field;
      return false;
    }
    values[Index(field)] = *value;
    return true;
  };
  std::int64_t own = 0;          // the changed field's value (source tests)
  std::int64_t destMeasure = 0;  // what the destination test compares with the last cell
  // destMeasure is how far the region reaches on the destination map: X1 alone, the width X2 - X1,
  // or that width added to the destination start.
  switch (changed) {
    case CoordinateField::X1:
    case CoordinateField::Y1:
      if (!read(changed)) return outcome;
      own = values[Index(changed)];
      destMeasure = own;
      break;
    case CoordinateField::X2:
    case CoordinateField::Y2:
      if (!read(changed) || !read(first)) return outcome;
      own = values[Index(changed)];
      destMeasure = own - values[Index(first)];
      break;
    case CoordinateField::DestX:
    case CoordinateField::DestY:
      if (!read(second) || !read(first)) return outcome;
      // With no destination size the destination test cannot run, so the changed field's own text
      // is never read and the outcome stays empty.
      if (destination == nullptr) return outcome;
      if (!read(changed)) return outcome;
      destMeasure = (values[Index(second)] - values[Index(first)]) + values[Index(changed)];
      break;
  }

  const bool hasSourceTest = changed != CoordinateField::DestX && changed != CoordinateField::DestY;
  if (hasSourceTest && source != nullptr) {
    // Only this test rejects negatives; the destination test checks the upper end alone.
    outcome.changedFieldRed = own < 0 || own > LastOnAxis(*source, xAxis);
  }
  if (destination != nullptr) {
    // Example: X1 = 100, X2 = 300 and DestX = 6000 against a destination 6144 wide give 200 + 6000
    // = 6200 > 6143, so DestX turns red.
    outcome.destFieldRed = destMeasure > LastOnAxis(*destination, xAxis);
  }
  return outcome;
}

std::string_view FieldName(CoordinateField field) {
  constexpr std::array<std::string_view, 6> names = {"X1", "Y1", "X2", "Y2", "X", "Y"};
  return names[Index(field)];
}

std::vector<Refusal> CheckRegion(const RegionNumbers& numbers, const MapGeometry* source,
                                 const MapGeometry* destination) {
  const auto valueOf = [&](CoordinateField field) {
    return std::int64_t{*numbers[Index(field)].value};
  };
  const auto name = [](CoordinateField field) { return std::string(FieldName(field)); };

  // Why each field shows red, as the check that coloured it last would say; nothing while the
  // field shows its normal colour.
  std::array<std::optional<std::string>, 6> red;
  constexpr std::array fields = {CoordinateField::X1,    CoordinateField::Y1,
                                 CoordinateField::X2,    CoordinateField::Y2,
                                 CoordinateField::DestX, CoordinateField::DestY};
  // The X1 and X2 checks also judge DestX, so DestX's slot is rewritten by each of them and keeps
  // the verdict of whichever ran last.
  for (const CoordinateField changed : fields) {
    const CoordinateOutcome o = CheckCoordinate(changed, numbers, source, destination);
    if (o.notANumber) {
      // A non-number ends the scan with this refusal alone and drops the reasons gathered so far.
      return {{CopyFieldOf(*o.notANumber), numbers[Index(*o.notANumber)].text,
               RefusalKind::NotANumber}};
    }
    const bool xAxis = IsXAxis(changed);
    const char* line = xAxis ? "column" : "row";
    if (o.changedFieldRed) {
      auto& slot = red[Index(changed)];
      // An outcome that is set but false clears an earlier reason, so a field that a later check
      // passes goes back to its normal colour.
      slot.reset();
      if (*o.changedFieldRed) {
        slot = name(changed) + " = " + numbers[Index(changed)].text +
               " lies outside the source map, whose " + line + "s are 0 to " +
               std::to_string(LastOnAxis(*source, xAxis)) + ".";
      }
    }
    if (o.destFieldRed) {
      auto& slot = red[Index(o.destField)];
      slot.reset();
      if (*o.destFieldRed) {
        const CoordinateField first = xAxis ? CoordinateField::X1 : CoordinateField::Y1;
        const CoordinateField second = xAxis ? CoordinateField::X2 : CoordinateField::Y2;
        const std::string dest = name(o.destField);
        std::string measure;
        std::int64_t reach = 0;
        // valueOf dereferences without a check; every value read here was already read by
        // CheckCoordinate for this field without a notANumber.
        if (changed == first) {
          measure = name(first);
          reach = valueOf(first);
        } else if (changed == second) {
          measure = name(second) + " - " + name(first);
          reach = valueOf(second) - valueOf(first);
        } else {
          // This gives, for example, "X is wrong: X + X2 - X1 = 6200 lies past the destination
          // map's last column, 6143."
          measure = dest + " + " + name(second) + " - " + name(first);
          reach = valueOf(changed) + valueOf(second) - valueOf(first);
        }
        slot = dest + " is wrong: " + measure + " = " + std::to_string(reach) +
               " lies past the destination map's last " + line + ", " +
               std::to_string(LastOnAxis(*destination, xAxis)) + ".";
      }
    }
  }
  std::vector<Refusal> result;
  // The reasons are listed in field order, not in the order the checks set them.
  for (const CoordinateField field : fields) {
    if (const auto& why = red[Index(field)])
      result.push_back({CopyFieldOf(field), *why, RefusalKind::WrongField});
  }
  return result;
}

}  // namespace quorvane
