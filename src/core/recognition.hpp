#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One row of a recognition table.
struct KnownMap {
  std::string_view fileName;  // lower case, no folder
  std::uint64_t fileSize;
  std::string_view displayName;
  std::string_view sizeText;
};

struct RecognitionTable {
  std::span<const KnownMap> rows;
  std::string_view defaultName;
  std::string_view defaultSizeText;
};

struct Recognition {
  std::string displayName;
  std::string sizeText;
};

// The main window's table: it knows an odd 77,170,884-byte map0.mul.
extern const RecognitionTable MainWindowMaps;
// The enlargement window's table: it knows an odd 77,108,927-byte map0.mul instead.
extern const RecognitionTable EnlargementMaps;

inline constexpr std::string_view UnknownCustomName = "Unknown (Custom)";
inline constexpr std::string_view UnknownName = "Unknown";

struct FileIdentity {
  std::string name;  // the entry's own name, without folder
  std::uint64_t size;
  // A file that starts with the container magic is known by what it holds, not by its name and
  // size: the number n of its map and the length of its MUL image, n being -1 when the
  // container is damaged.
  bool container = false;
  int facet = -1;
  std::uint64_t mapBytes = 0;
};

// The first file-system entry matching the path text as typed ("*" and "?" are wildcards);
// folders count as entries. Nothing when there is none or it cannot be searched.
std::optional<FileIdentity> IdentifyFile(const std::string& pathText);

// The geometry of map n inside a container (map0 and map1 7168x4096, map2 2304x1600, map3
// 2560x2048, map4 1448x1448, map5 1280x4096); "???" for other numbers.
std::string_view UopFacetSizeText(int facet);

inline constexpr std::string_view UopNameSuffix = " (UOP)";

// Lower-cases the ASCII letters A to Z only.
std::string AsciiLower(std::string_view text);

// The name among a folder's `names` that equals `wanted` but for letter case: `wanted` itself
// when the folder holds it, else the first other spelling; empty when there is none.
std::string NameInAnyCase(const std::vector<std::string>& names, const std::string& wanted);

// Tests the rows in order; the defaults when no row matches or nothing is found. A container of
// map n is the row of map<n>.mul at the size of the geometry map n has in a container, named
// with " (UOP)" added, when its image holds at least that geometry's bytes.
Recognition Recognise(const RecognitionTable& table, const std::optional<FileIdentity>& file);
Recognition Recognise(const RecognitionTable& table, const std::string& pathText);

}  // namespace quorvane
