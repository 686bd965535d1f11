#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/intparse.hpp"

namespace quorvane {

// A number as a front end read it from a field or an option: its text, and its value unless the
// text is no number. The checks decide when a text that is no number stops the command.
struct FieldNumber {
  std::string text = "0";
  std::optional<std::int32_t> value = 0;
};

inline FieldNumber ReadNumber(std::string text) {
  FieldNumber number{std::move(text), std::nullopt};
  try {
    number.value = ParseInt(number.text);
  } catch (const ConversionError&) {
    // Left for the checks, which know when the text is read.
  }
  return number;
}

// The inputs a refusal can name. The six coordinate fields come first, in the order the window's
// fields are typed and in the order of CoordinateField.
enum class CopyField {
  X1,
  Y1,
  X2,
  Y2,
  DestX,
  DestY,
  SourceMap,
  DestMap,
  Mode,
  Z1,
  Z2,
  SourceHeight,
  DestHeight,
  Region,  // the region as a whole: the order of its corners, its size, its block corners
};

enum class RefusalKind {
  WrongField,  // the field shows red: "Some coordinates are wrong!", with why where it is known
  Refused,     // a check refused the value: InputRefused
  NotANumber,  // the text is no number: ConversionError at that text
  FileFault,   // the file could not be read: IoError
};

// Why one input stops the command, in words for the user.
struct Refusal {
  CopyField field;
  std::string text;  // the message, or for NotANumber the text that is no number
  RefusalKind kind = RefusalKind::Refused;

  bool operator==(const Refusal&) const = default;
};

// The item index of the copy mode list.
enum class AltitudeMode : int { KeepAltitude = 0, FixedAltitude = 1, AddAltitude = 2 };

// The mode of a copy mode list item; nothing when no item (-1) or no such item is selected.
constexpr std::optional<AltitudeMode> AltitudeModeOfItem(int item) {
  if (item < 0 || item > static_cast<int>(AltitudeMode::AddAltitude)) return std::nullopt;
  return static_cast<AltitudeMode>(item);
}

enum class StaticsWay { WholeBlocks, ByCell };

// What a COPY takes from its front end as given: the files, the ticks and the skip list. The
// front end's input and the settled request both hold it, so the checks hand it over whole.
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

  // How the statics move: whole 8x8 blocks (the block corners line up on both sides), or each
  // record to its own cell, anywhere.
  StaticsWay staticsBy = StaticsWay::WholeBlocks;
  // Cell by cell only: keep every destination record of the blocks the copy touches, the ones
  // inside the target rectangle too, and add the source's after them.
  bool keepDestStatics = false;
  // Cell by cell only: a copied static's z changes as its cell's land changes.
  bool staticsFollowLand = true;
};

// Everything one COPY takes from its front end, checked and settled; stages read nothing else.
struct CopyRequest : CopyFilesAndChoices {
  // Source region in cells, both corners included, and the destination of corner (x1, y1).
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t destX = 0, destY = 0;

  AltitudeMode mode = AltitudeMode::KeepAltitude;
  std::int32_t z1 = 0, z2 = 0;  // each in -128..127

  // The recognised sizes ("???" for a map of unknown size).
  std::string sourceSizeText;
  std::string destSizeText;

  // The SizeText's blocks per column, or the custom height div 8 for an unrecognised map.
  std::int32_t sourceBlocksPerColumn = 0;
  std::int32_t destBlocksPerColumn = 0;
};

}  // namespace quorvane
