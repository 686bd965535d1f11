#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvane {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

namespace RadarColourLayout {
inline constexpr std::size_t EntrySize = 2;        // unsigned 16-bit, 0RRRRRGGGGGBBBBB
inline constexpr std::size_t StaticBase = 0x4000;  // static id s is entry StaticBase + s
inline constexpr std::size_t Entries = StaticBase + 0x10000;
// Older clients knew static ids below 0x4000 only, and their file ends there.
inline constexpr std::size_t OlderEntries = StaticBase + 0x4000;
}  // namespace RadarColourLayout

// The colours of the client's radarcol.mul: land tile t at entry t, static id s at entry
// 0x4000 + s. An entry the file does not reach is black.
class RadarPalette {
 public:
  explicit RadarPalette(std::span<const std::byte> radarcol);
  // Throws FileOpenError ("Read radar colours") or IoError.
  static RadarPalette Load(const std::string& path);
  // The same for a picture a command draws once: a file of neither length a client's
  // radarcol.mul has is refused (InputRefused naming it), since every colour it lacks would be
  // drawn black without a word. Longer files are taken; what lies past the last static id is
  // never asked for.
  static RadarPalette LoadWhole(const std::string& path);

  Rgb Land(std::uint16_t tile) const { return Entry(tile); }
  Rgb Static(std::uint16_t id) const { return Entry(RadarColourLayout::StaticBase + id); }

  // Each 5-bit channel c becomes c * 255 / 31; the top bit means nothing.
  static Rgb Decode(std::uint16_t colour);

 private:
  Rgb Entry(std::size_t entry) const { return entry < colours_.size() ? colours_[entry] : Rgb{}; }

  std::vector<Rgb> colours_;
};

// Without a radarcol.mul every channel is the altitude + 128 of what is shown.
constexpr Rgb AltitudeGrey(std::int8_t z) {
  const auto v = static_cast<std::uint8_t>(z + 128);
  return {v, v, v};
}

}  // namespace quorvane
