/*
 * Judges a map file by its name and its first bytes. Each name test lowercases the base name
 * first, so case never matters, and the magic test turns the errors it catches into a plain false.
 */
#include "core/uopname.hpp"

#include <array>
#include <cstddef>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filepaths.hpp"
#include "core/recognition.hpp"
#include "core/uop.hpp"

namespace quorvane {
namespace {

std::string BaseNameOf(std::string_view path) { return NameOf(std::string(path)); }

}  // namespace

bool HasUopName(std::string_view path) {
  const std::string name = AsciiLower(BaseNameOf(path));
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".uop") == 0;
}

bool StartsWithUopMagic(const std::string& path) {
  try {
    const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Examine map");
    std::array<std::byte, 4> magic{};
    // A file shorter than four bytes reads fewer and counts as no container. An error of the
    // QuorvaneError family, from opening or reading, is caught below and also gives false.
    return file.ReadUpToAt(0, magic) == magic.size() && StartsWithUopMagic(magic);
  } catch (const QuorvaneError&) {
    return false;
  }
}

std::optional<int> FacetNumberOfUopName(std::string_view path) {
  const std::string name = AsciiLower(BaseNameOf(path));
  constexpr std::string_view Before = "map", After = "legacymul.uop";
  // There must be exactly one character between the two parts: "Map2LegacyMUL.uop" lowercases to
  // 17 characters and gives 2, while "map10legacymul.uop" has 18 and gives nothing.
  if (name.size() != Before.size() + 1 + After.size() || !name.starts_with(Before) ||
      !name.ends_with(After)) {
    return std::nullopt;
  }
  const char digit = name[Before.size()];
  if (digit < '0' || digit > '9') return std::nullopt;
  return digit - '0';
}

std::string UopFileName(int facet) { return "map" + std::to_string(facet) + "LegacyMUL.uop"; }

}  // namespace quorvane
