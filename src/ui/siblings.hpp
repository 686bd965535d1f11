#pragma once

#include <QString>

namespace quorvane::ui {

// The static index and statics files that belong with a map file: for map<N>.mul or
// map<N>LegacyMUL.uop, staidx<N>.mul and statics<N>.mul in the map's own folder, found in
// whatever letter case they are stored. Empty where the map's name has no number or the file
// is not there.
struct SiblingFiles {
  QString staidx;
  QString statics;
};

SiblingFiles FindSiblings(const QString& mapPath);

}  // namespace quorvane::ui
