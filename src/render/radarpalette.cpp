/*
 * Turns the bytes of a radarcol.mul into a colour table, one entry per land tile and static id.
 * Load reads at most the full table's length and hands the bytes to the constructor, which decodes
 * each little-endian 16-bit entry through Decode. LoadWhole first refuses a file of unexpected
 * length.
 */
#include "render/radarpalette.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/layout.hpp"

namespace quorvane {

Rgb RadarPalette::Decode(std::uint16_t colour) {
  const auto channel = [colour](unsigned shift) {
    // Shift 10 takes bits 10 to 14, so bit 15 never counts; a channel of 16 becomes 16 * 255 / 31
    // = 131.
    return static_cast<std::uint8_t>(((unsigned{colour} >> shift) & 0x1Fu) * 255u / 31u);
  };
  return {channel(10), channel(5), channel(0)};
}

RadarPalette::RadarPalette(std::span<const std::byte> radarcol) {
  // Entries past the last static id can never be asked for; a lone last byte is no entry.
  const std::size_t entries =
      std::min(radarcol.size() / RadarColourLayout::EntrySize, RadarColourLayout::Entries);
  colours_.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    colours_.push_back(Decode(ReadU16LE(radarcol.data() + i * RadarColourLayout::EntrySize)));
  }
}

namespace {

constexpr std::uint64_t FullBytes = RadarColourLayout::Entries * RadarColourLayout::EntrySize;
constexpr std::uint64_t OlderBytes = RadarColourLayout::OlderEntries * RadarColourLayout::EntrySize;

RadarPalette Read(const DirectFile& file) {
  // Capping the size keeps a longer file from allocating bytes no lookup reaches.
  const std::uint64_t size = std::min<std::uint64_t>(file.Size(), FullBytes);
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  // The read may return fewer bytes than asked, so the buffer is cut to what arrived.
  bytes.resize(file.ReadUpToAt(0, bytes));
  return RadarPalette(bytes);
}

}  // namespace

RadarPalette RadarPalette::Load(const std::string& path) {
  return Read(DirectFile::Open(path, OpenMode::ReadOnly, "Read radar colours"));
}

RadarPalette RadarPalette::LoadWhole(const std::string& path) {
  const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read radar colours");
  const std::uint64_t size = file.Size();
  // OlderBytes is 65536 and FullBytes 163840, so a 100000-byte file is refused while 65536 or
  // 200000 bytes pass.
  if (size != OlderBytes && size < FullBytes) {
    throw InputRefused("The radar colours " + Quoted(path) + " hold " + std::to_string(size) +
                       " bytes, where a radarcol.mul holds " + std::to_string(FullBytes) + " (" +
                       std::to_string(OlderBytes) +
                       " from older clients): the colours it lacks would be drawn black.");
  }
  return Read(file);
}

}  // namespace quorvane
