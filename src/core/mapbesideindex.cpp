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

// The stored name that equals `wanted` but for letter case: `wanted` itself when the folder
// holds it, else the first other spelling.
std::string StoredName(const std::vector<std::string>& names, const std::string& wanted) {
  const std::string lower = AsciiLower(wanted);
  std::string found;
  for (const std::string& name : names) {
    if (AsciiLower(name) != lower) continue;
    if (name == wanted) return name;
    if (found.empty()) found = name;
  }
  return found;
}

std::vector<std::string> WantedNames(const std::string& number) {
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
    const std::string stored = StoredName(names, wanted);
    if (stored.empty()) continue;
    const std::string path = folderPart + stored;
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
