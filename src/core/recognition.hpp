#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
};

// The first file-system entry matching the path text as typed ("*" and "?" are wildcards);
// folders count as entries. Nothing when there is none or it cannot be searched.
std::optional<FileIdentity> IdentifyFile(const std::string& pathText);

// Lower-cases the ASCII letters A to Z only.
std::string AsciiLower(std::string_view text);

// Tests the rows in order; the defaults when no row matches or nothing is found.
Recognition Recognise(const RecognitionTable& table, const std::optional<FileIdentity>& file);
Recognition Recognise(const RecognitionTable& table, const std::string& pathText);

}  // namespace quorvane
