#pragma once

// Record layouts of the three map data files and the addressing of blocks and cells.
// All files are little-endian and have no file header; fields are read and written byte by
// byte so that the code is right on any host.

#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace MapCellLayout {
inline constexpr std::size_t Size = 3;
inline constexpr std::size_t TileIdOffset = 0;  // unsigned 16-bit
inline constexpr std::size_t ZOffset = 2;       // signed 8-bit
}  // namespace MapCellLayout

// Land tile ids stop below this: the client's tile data holds 512 groups of 32 land tiles, and
// the radar colours of statics start at this entry. Clients and servers index their land tables
// with the id, so a map cell holding a larger one is a fault of the map.
inline constexpr std::uint32_t LandTileIdLimit = 0x4000;

namespace MapBlockLayout {
inline constexpr int CellsAcross = 8;
inline constexpr int CellsPerBlock = 64;
inline constexpr std::size_t HeaderSize = 4;  // never interpreted, never written by a copy
inline constexpr std::size_t CellsOffset = HeaderSize;
inline constexpr std::size_t Size = HeaderSize + CellsPerBlock * MapCellLayout::Size;  // 196
}  // namespace MapBlockLayout

namespace StaticIndexEntryLayout {
inline constexpr std::size_t Size = 12;
inline constexpr std::size_t LookupOffset = 0;  // signed 32-bit, -1 for no statics
inline constexpr std::size_t LengthOffset = 4;  // 32-bit, used as unsigned
inline constexpr std::size_t ExtraOffset = 8;   // never interpreted
inline constexpr std::int32_t NoStatics = -1;
}  // namespace StaticIndexEntryLayout

namespace TStaticRecLayout {
inline constexpr std::size_t Size = 7;
inline constexpr std::size_t IdOffset = 0;  // unsigned 16-bit; read only by the radar picture
inline constexpr std::size_t XOffset = 2;   // unsigned 8-bit, the cell inside its block
inline constexpr std::size_t YOffset = 3;   // unsigned 8-bit, the cell inside its block
inline constexpr std::size_t ZOffset = 4;   // the only byte a copy reads or changes
}  // namespace TStaticRecLayout

static_assert(MapBlockLayout::Size == 196);

// Block index of cell (x, y) for B blocks per column: blocks run down a column, then the
// next column follows.
constexpr std::int64_t BlockIndex(std::int64_t x, std::int64_t y, std::int64_t blocksPerColumn) {
  return (x / 8) * blocksPerColumn + (y / 8);
}

// Cell index inside a block: cells run along the rows.
constexpr std::int64_t CellIndex(std::int64_t x, std::int64_t y) { return (y % 8) * 8 + (x % 8); }

constexpr std::int64_t CellOffset(std::int64_t x, std::int64_t y, std::int64_t blocksPerColumn) {
  return BlockIndex(x, y, blocksPerColumn) * static_cast<std::int64_t>(MapBlockLayout::Size) +
         static_cast<std::int64_t>(MapBlockLayout::CellsOffset) +
         CellIndex(x, y) * static_cast<std::int64_t>(MapCellLayout::Size);
}

constexpr std::int64_t IndexEntryOffset(std::int64_t bx, std::int64_t by,
                                        std::int64_t blocksPerColumn) {
  return (bx * blocksPerColumn + by) * static_cast<std::int64_t>(StaticIndexEntryLayout::Size);
}

constexpr std::uint32_t RecordsOfEntry(std::uint32_t length) {
  return length / static_cast<std::uint32_t>(TStaticRecLayout::Size);
}

// Little-endian field access.
inline std::uint16_t ReadU16LE(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                    (std::to_integer<unsigned>(p[1]) << 8));
}
inline void WriteU16LE(std::byte* p, std::uint16_t v) {
  p[0] = static_cast<std::byte>(v & 0xFFu);
  p[1] = static_cast<std::byte>(v >> 8);
}
inline std::uint32_t ReadU32LE(const std::byte* p) {
  return std::to_integer<std::uint32_t>(p[0]) | (std::to_integer<std::uint32_t>(p[1]) << 8) |
         (std::to_integer<std::uint32_t>(p[2]) << 16) |
         (std::to_integer<std::uint32_t>(p[3]) << 24);
}
inline void WriteU32LE(std::byte* p, std::uint32_t v) {
  p[0] = static_cast<std::byte>(v & 0xFFu);
  p[1] = static_cast<std::byte>((v >> 8) & 0xFFu);
  p[2] = static_cast<std::byte>((v >> 16) & 0xFFu);
  p[3] = static_cast<std::byte>(v >> 24);
}
inline std::int32_t ReadI32LE(const std::byte* p) {
  return static_cast<std::int32_t>(ReadU32LE(p));
}
inline void WriteI32LE(std::byte* p, std::int32_t v) {
  WriteU32LE(p, static_cast<std::uint32_t>(v));
}
// The 64-bit fields of a UOP container.
inline std::uint64_t ReadU64LE(const std::byte* p) {
  return std::uint64_t{ReadU32LE(p)} | (std::uint64_t{ReadU32LE(p + 4)} << 32);
}
inline void WriteU64LE(std::byte* p, std::uint64_t v) {
  WriteU32LE(p, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
  WriteU32LE(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::int8_t ReadI8(const std::byte* p) { return static_cast<std::int8_t>(*p); }
inline void WriteI8(std::byte* p, std::int8_t v) { *p = static_cast<std::byte>(v); }

}  // namespace quorvane
