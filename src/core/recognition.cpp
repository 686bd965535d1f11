/*
 * Tells which known map a file is, for the main window and for the enlargement window.
 * IdentifyFile turns typed path text, which may hold wildcards, into a FileIdentity of name and
 * size, and examines regular files to see whether they are UOP containers. Recognise then scans
 * one table's rows, and the last matching row gives the display name and size text. Both tables
 * are built at compile time from one shared list, each keeping the rows its window knows. A
 * container is matched through the geometry of its map number and the matching map<n>.mul row,
 * with " (UOP)" added to the name.
 */
#include "core/recognition.hpp"

#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/mapfile.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

// The two windows know the same maps but for one odd Felucca+Trammel file each; a row says which
// of them knows it.
enum KnownBy : unsigned { MainWindow = 1, Enlargement = 2, Both = MainWindow | Enlargement };

// One shared row, plus a mask of KnownBy bits naming the windows whose table holds it.
struct KnownRow {
  KnownMap map;
  unsigned knownBy;
};

constexpr std::array<KnownRow, 9> KnownRows = {{
    {{"map0.mul", 89'915'392, "Mondains Legacy", "7168x4096"}, Both},
    {{"map0.mul", 77'170'884, "Felucca+Trammel (Moria?)", "6144x4096"}, MainWindow},
    {{"map0.mul", 77'070'336, "Felucca+Trammel", "6144x4096"}, Both},
    {{"map0.mul", 77'108'927, "Felucca+Trammel (Unknown version)", "6144x4096"}, Enlargement},
    {{"map1.mul", 89'915'392, "Mondains Legacy (Patch 6.0.x.x)", "7168x4096"}, Both},
    {{"map2.mul", 11'289'600, "Ilshenar", "2304x1600"}, Both},
    {{"map3.mul", 16'056'320, "Malas", "2560x2048"}, Both},
    {{"map4.mul", 6'421'156, "Tokuno", "1448x1448"}, Both},
    {{"map5.mul", 16'056'320, "Ter Mur", "1280x4096"}, Both},
}};

// Evaluated at compile time so that each window's array has exactly its own rows: of the 9 rows,
// MainWindow gets 8 and Enlargement gets 8.
constexpr std::size_t CountKnownBy(unsigned window) {
  std::size_t count = 0;
  for (const KnownRow& row : KnownRows) count += (row.knownBy & window) != 0 ? 1 : 0;
  return count;
}

// The rows one window knows, in the order of the table: a later row wins over an earlier one.
template <unsigned Window>
constexpr std::array<KnownMap, CountKnownBy(Window)> RowsKnownBy() {
  std::array<KnownMap, CountKnownBy(Window)> rows{};
  std::size_t at = 0;
  for (const KnownRow& row : KnownRows) {
    if ((row.knownBy & Window) != 0) rows[at++] = row.map;
  }
  return rows;
}

constexpr auto MainRows = RowsKnownBy<MainWindow>();
constexpr auto EnlargementRows = RowsKnownBy<Enlargement>();

// Strips trailing separators first, but never below one character, so "maps/" gives "maps"; then
// keeps what follows the last separator, so a lone separator gives an empty name.
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && platform::PathSeparators.find(p.back()) != std::string_view::npos) {
    p.pop_back();
  }
  const auto slash = p.find_last_of(platform::PathSeparators);
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

constexpr std::array<std::string_view, 6> UopFacetSizes = {
    "7168x4096", "7168x4096", "2304x1600", "2560x2048", "1448x1448", "1280x4096",
};

// A missing path gives nothing, and a folder or other non-regular entry keeps only its name and
// size. A regular file is examined, and only a UOP summary turns it into a container with a map
// number and MUL image length.
std::optional<FileIdentity> IdentifyExact(const std::string& path) {
  const auto info = platform::Inspect(path);
  if (info.kind == PathKind::Missing) return std::nullopt;
  FileIdentity identity{BaseName(path), info.size};
  if (info.kind != PathKind::RegularFile) return identity;
  try {
    const MapFileSummary summary = ExamineMapFile(path);
    if (summary.kind == MapFileKind::Uop) {
      identity.container = true;
      identity.facet = summary.facet;
      identity.mapBytes = summary.mulBytes;
    }
  } catch (const InputRefused&) {
    // A damaged container is still a container, known as nothing; a ".uop" name without the
    // magic is left to the name tables, which know no such name.
    identity.container = StartsWithUopMagic(path);
  } catch (const QuorvaneError&) {
    // A file that cannot be read is known by its name and size, as before it was examined.
  }
  return identity;
}

Recognition RecogniseContainer(const RecognitionTable& table, const FileIdentity& file) {
  Recognition result{std::string(table.defaultName), std::string(table.defaultSizeText)};
  const MapGeometry* geometry = FindGeometry(UopFacetSizeText(file.facet));
  if (geometry == nullptr || file.mapBytes < static_cast<std::uint64_t>(geometry->mapFileBytes)) {
    return result;
  }
  const std::string mulName = "map" + std::to_string(file.facet) + ".mul";
  // A later matching row overwrites an earlier one, the same rule Recognise uses for plain files.
  for (const auto& row : table.rows) {
    if (row.fileName == mulName && row.sizeText == geometry->sizeText &&
        row.fileSize == static_cast<std::uint64_t>(geometry->mapFileBytes)) {
      result.displayName = std::string(row.displayName) + std::string(UopNameSuffix);
      result.sizeText = row.sizeText;
    }
  }
  return result;
}

}  // namespace

const RecognitionTable MainWindowMaps{MainRows, UnknownCustomName, "???"};
const RecognitionTable EnlargementMaps{EnlargementRows, UnknownName, "???"};

std::string_view UopFacetSizeText(int facet) {
  if (facet < 0 || facet >= static_cast<int>(UopFacetSizes.size())) return UnknownSizeText;
  return UopFacetSizes[static_cast<std::size_t>(facet)];
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Returns at once on an exact spelling and otherwise keeps the first case-insensitive match: given
// "MAP0.MUL" then "Map0.mul" and wanting "map0.mul", the result is "MAP0.MUL".
std::string NameInAnyCase(const std::vector<std::string>& names, const std::string& wanted) {
  const std::string lower = AsciiLower(wanted);
  std::string found;
  for (const std::string& name : names) {
    if (AsciiLower(name) != lower) continue;
    if (name == wanted) return name;
    if (found.empty()) found = name;
  }
  return found;
}

// Empty text is nothing. Text without "*" or "?" is taken literally; otherwise the first entry
// that platform::FirstMatch gives is identified, or nothing when none matches.
std::optional<FileIdentity> IdentifyFile(const std::string& pathText) {
  if (pathText.empty()) return std::nullopt;
  if (pathText.find_first_of("*?") == std::string::npos) return IdentifyExact(pathText);

  const auto match = platform::FirstMatch(pathText);
  if (!match) return std::nullopt;
  return IdentifyExact(*match);
}

// The file's name is lower-cased to compare with the table's lower-case names, while sizes must be
// equal. A container never reaches the name rows at all.
Recognition Recognise(const RecognitionTable& table, const std::optional<FileIdentity>& file) {
  Recognition result{std::string(table.defaultName), std::string(table.defaultSizeText)};
  if (!file) return result;
  if (file->container) return RecogniseContainer(table, *file);
  const std::string name = AsciiLower(file->name);
  for (const auto& row : table.rows) {
    if (name == row.fileName && file->size == row.fileSize) {
      result.displayName = row.displayName;
      result.sizeText = row.sizeText;
    }
  }
  return result;
}

Recognition Recognise(const RecognitionTable& table, const std::string& pathText) {
  return Recognise(table, IdentifyFile(pathText));
}

}  // namespace quorvane
