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

// Where the map's static index and statics files belong: the stored names FindSiblings finds,
// else the lower-case names in the map's folder. Empty where the map's name has no number.
SiblingFiles SiblingPlaces(const QString& mapPath);

// The files of one side of a copy ("destination", its map, staidx and statics paths) when they
// are not all in one folder: "map0.mul in /maps/new; staidx0.mul and statics0.mul in /maps/old".
// Empty when they share a folder. An empty path takes no part.
QString SplitFolders(const QString& map, const QString& staidx, const QString& statics);

}  // namespace quorvane::ui
