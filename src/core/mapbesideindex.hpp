#pragma once

#include <optional>
#include <string>

namespace quorvane {

// The map file that a static index belongs to by its name: for staidx<N>.mul, map<N>.mul or
// else map<N>LegacyMUL.uop in the index's own folder, found in whatever letter case they are
// stored (a name in the usual case first). Nothing where the index's name has no number or
// neither file is there as a regular file.
std::optional<std::string> FindMapBesideIndex(const std::string& staidxPath);

// The names FindMapBesideIndex looks for, "map4.mul or map4LegacyMUL.uop"; empty for an index
// whose name has no number.
std::string MapNamesBesideIndex(const std::string& staidxPath);

}  // namespace quorvane
