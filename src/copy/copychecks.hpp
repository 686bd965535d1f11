#pragma once

#include <string>

#include "copy/copyrequest.hpp"

namespace quorvane {

// What the main window holds when COPY is pressed: control texts, ticks and captions as they
// stand. The desktop program fills it from its controls, the command line from its flags.
struct CopyWindowState : CopyFilesAndChoices {
  // ZAX ZAY ZBX ZBY CAX CAY
  std::string x1Text = "0", y1Text = "0", x2Text = "0", y2Text = "0";
  std::string destXText = "0", destYText = "0";
  // CAZ1 CAZ2
  std::string z1Text = "0", z2Text = "0";
  // SCMapY DCMapY
  std::string sourceCustomHeightText = "0", destCustomHeightText = "0";

  int modeIndex = -1;  // the copy mode item, -1 when none is selected

  // Captions that the map recognition wrote.
  std::string sourceMapName, destMapName;

  // False when any coordinate field or either map path field shows red.
  bool fieldsValid = true;

  // A front end without colours or captions says more than the window's texts: why the fields
  // are not valid, and the options that give the custom heights. Added after the program's own
  // text; the window leaves them empty.
  std::string fieldsDetail;
  std::string sourceHeightOption, destHeightOption;
};

// Checks the state in the order the user meets the problems and builds the request from it.
// Throws InputRefused with the message to show, or ConversionError at the text that is not a
// number; nothing is opened or written here. Two refusals hold for every front end although
// the window's own controls already steer the user away from them: adding to the altitudes is
// not offered when map and statics are copied together, and statics move in whole 8x8 blocks,
// so a statics copy must start on a block's corner on both sides. A custom height must be a
// positive multiple of 8 that divides an existing map file into whole block columns, and no
// coordinate may be negative, whichever stages are ticked.
CopyRequest CheckCopyRequest(const CopyWindowState& state);

}  // namespace quorvane
