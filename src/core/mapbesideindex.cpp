/*
 * Finds the map file that belongs to a static index by the number in the index's name:
 * NumberOfIndexName takes the digits out of "staidx<N>.mul", WantedNames turns them into the two
 * candidate map names, FindMapBesideIndex looks for each in the index's folder, and
 * MapNamesBesideIndex only joins them for messages.
 */
#include "core/mapbesideindex.hpp"

#include <vector>

#include "core/fileio.hpp"
#include "core/filepaths.hpp"
#include "core/platform/platform.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

// N of "staidx<N>.mul" in any letter case; empty for any other name.
std::string NumberOfIndexName(const std::string& path) {
  const std::string name = AsciiLower(NameOf(path));
  constexpr std::string_view Before = "staidx", After = ".mul";
  // The name must be longer than "staidx.mul" and the middle all digits: "STAIDX4.MUL" gives "4",
  // "staidx.mul" and "staidx4a.mul" give nothing; "staidx04.mul" keeps its leading zero.
  if (name.size() <= Before.size() + After.size() || !name.starts_with(Before) ||
      !name.ends_with(After)) {
    return {};
  }
  const std::string number = name.substr(Before.size(), name.size() - Before.size() - After.size());
  for (const char c : number) {
    if (c < '0' || c > '9') return {};
  }
  return number;
}

std::vector<std::string> WantedNames(const std::string& number) {
  // The MUL name comes first, so it is preferred when both exist.
  return {"map" + number + ".mul", "map" + number + "LegacyMUL.uop"};
}

}  // namespace

std::optional<std::string> FindMapBesideIndex(const std::string& staidxPath) {
  const std::string number = NumberOfIndexName(staidxPath);
  if (number.empty()) return std::nullopt;
  const std::vector<std::string> names = platform::NamesIn(FolderOf(staidxPath));
  // An index typed without a folder keeps its map without one too.
  const std::string folderPart = FolderPartOf(staidxPath);
  for (const std::string& wanted : WantedNames(number)) {
    const std::string stored = NameInAnyCase(names, wanted);
    if (stored.empty()) continue;
    const std::string path = folderPart + stored;
    // A name that matches but is no regular file, such as a folder, lets the search go on to the
    // next name.
    if (IsExistingFile(path)) return path;
  }
  return std::nullopt;
}

std::string MapNamesBesideIndex(const std::string& staidxPath) {
  const std::string number = NumberOfIndexName(staidxPath);
  if (number.empty()) return {};
  const std::vector<std::string> wanted = WantedNames(number);
  return wanted[0] + " or " + wanted[1];
}

}  // namespace quorvane
