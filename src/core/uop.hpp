#pragma once

// The UOP container of current clients and the map it carries. A container holds entries found
// by the hash of their names; a map's entry i holds the MUL bytes [i x 0xC4000, (i + 1) x 0xC4000).
// Fields are little-endian and read and written byte by byte, as for the MUL files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvane {

namespace UopHeaderLayout {
inline constexpr std::uint32_t Magic = 0x0050594D;  // "MYP\0"
inline constexpr std::uint32_t Version = 5;
inline constexpr std::uint32_t Signature = 0xFD23EC43;
inline constexpr std::size_t MagicOffset = 0;
inline constexpr std::size_t VersionOffset = 4;
inline constexpr std::size_t SignatureOffset = 8;
inline constexpr std::size_t FirstTableOffset = 12;  // 64-bit
inline constexpr std::size_t CapacityOffset = 20;    // rows of every table
inline constexpr std::size_t FileCountOffset = 24;   // used rows of all tables together
inline constexpr std::size_t Size = 28;
// Writers pad the header and start the first table here.
inline constexpr std::size_t PaddedSize = 0x200;
// The table capacity of the containers this program makes.
inline constexpr std::uint32_t WrittenCapacity = 1000;
}  // namespace UopHeaderLayout

namespace UopTableLayout {
inline constexpr std::size_t UsedOffset = 0;  // rows a reader reads
inline constexpr std::size_t NextOffset = 4;  // 64-bit offset of the next table, 0 for the last
inline constexpr std::size_t HeaderSize = 12;
}  // namespace UopTableLayout

namespace UopEntryLayout {
inline constexpr std::size_t DataOffset = 0;  // 64-bit, 0 for an unused row
inline constexpr std::size_t DataHeaderLengthOffset = 8;
inline constexpr std::size_t StoredSizeOffset = 12;
inline constexpr std::size_t UnpackedSizeOffset = 16;
inline constexpr std::size_t HashOffset = 20;         // 64-bit
inline constexpr std::size_t AdlerOffset = 28;        // Adler-32 of the stored data
inline constexpr std::size_t CompressionOffset = 32;  // 16-bit
inline constexpr std::size_t Size = 34;
inline constexpr std::uint16_t Uncompressed = 0;
inline constexpr std::uint16_t Zlib = 1;
}  // namespace UopEntryLayout

namespace UopMapLayout {
inline constexpr std::uint64_t EntryBytes = 0xC4000;  // 4,096 blocks of 196 bytes
inline constexpr int FacetNumbers = 10;               // map0 to map9
}  // namespace UopMapLayout

// "build/map<n>legacymul/<i>.dat", i as eight decimal digits.
std::string UopMapEntryName(int facet, std::uint64_t index);
std::uint64_t UopMapEntryHash(int facet, std::uint64_t index);

// The Adler-32 a table row holds for an entry's stored data.
std::uint32_t UopAdler32(std::span<const std::byte> bytes);

// True when the bytes begin with the container magic.
bool StartsWithUopMagic(std::span<const std::byte> firstBytes);

// One row of a table.
struct UopEntry {
  std::uint64_t rowOffset = 0;  // where the row stands in the file
  std::uint64_t dataOffset = 0;
  std::uint32_t dataHeaderLength = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t unpackedSize = 0;
  std::uint64_t hash = 0;
  std::uint32_t adler = 0;
  std::uint16_t compression = 0;

  bool Used() const { return dataOffset != 0; }
  std::uint64_t DataStart() const { return dataOffset + dataHeaderLength; }
  std::uint64_t DataEnd() const { return DataStart() + storedSize; }
};

struct UopTable {
  std::uint64_t offset = 0;
  std::uint64_t next = 0;
  std::vector<UopEntry> rows;  // the rows its used count covers, unused ones among them
};

// What a reader finds in a container: its tables in chain order and where the map's entries are.
struct UopContainer {
  struct Place {
    std::size_t table;
    std::size_t row;
  };

  std::uint64_t fileBytes = 0;
  std::uint64_t firstTable = 0;
  std::uint32_t capacity = 0;
  std::vector<UopTable> tables;
  int facet = -1;
  std::vector<Place> mapEntries;  // entry i of the map at mapEntries[i]
  std::uint64_t mulBytes = 0;     // the map's MUL image: all its entries unpacked

  const UopEntry& MapEntry(std::size_t index) const {
    return tables[mapEntries[index].table].rows[mapEntries[index].row];
  }
  std::uint64_t TableBytes() const {
    return UopTableLayout::HeaderSize + std::uint64_t{capacity} * UopEntryLayout::Size;
  }
  bool AnyMapEntryCompressed() const;
};

// Reads `out.size()` bytes at `offset` of the container, or throws.
using UopReader = std::function<void(std::uint64_t offset, std::span<std::byte> out)>;

// Reads and checks the header and the tables (only their used rows) and finds the map: the facet
// asked for, or else the first of map0 to map9 whose entry 0 is present. Refuses, with
// InputRefused naming the file and the fault, a container that a strict reader would stumble
// over or that does not hold a whole map: wrong magic, a table or entry past the end, a loop of
// tables, a header file count other than the used rows, a map entry missing while later ones
// are present, listed twice, of the wrong length, stored in a size other than its length without
// compression, of an unknown compression, or overlapping the header, a table or another entry.
UopContainer ReadUopContainer(const std::string& path, std::uint64_t fileBytes,
                              const UopReader& read, std::optional<int> facet = std::nullopt);

// The refusal of a damaged container, for faults found after its tables were read.
[[noreturn]] void RefuseUopContainer(const std::string& path, const std::string& fault);

// Bytes of a container other than the stored data of its map entries, by where they stand.
struct UopKeptBytes {
  std::uint64_t offset = 0;
  std::vector<std::byte> bytes;
};

// What a container is written from: the container as read (or a fresh one) and everything in it
// but the map's stored data, which comes from the MUL image.
struct UopTemplate {
  UopContainer layout;
  std::vector<UopKeptBytes> kept;
};

// An empty container for map n: the padded header and no table yet.
UopTemplate FreshUopTemplate(int facet);

// Where the stored data of the map's entries lies in a container: every byte of the file that
// is not in these ranges is kept.
std::vector<std::pair<std::uint64_t, std::uint64_t>> UopKeptRanges(const UopContainer& layout);

// One part of a container being written, back to back with the others from offset 0.
struct UopPiece {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool mapData = false;          // MUL bytes [mulOffset, mulOffset + size) of the image
  std::uint64_t mulOffset = 0;   //
  std::vector<std::byte> bytes;  // otherwise the bytes themselves
};

struct UopPlan {
  std::vector<UopPiece> pieces;
  UopContainer layout;  // the container as a reader will find it
};

// Adler-32 of the MUL bytes [mulOffset, mulOffset + size) of the image being written.
using UopChecksum = std::function<std::uint32_t(std::uint64_t mulOffset, std::uint64_t size)>;

// Lays out the container of a MUL image of `mulBytes` bytes: the template's header, tables, data
// headers, unrelated entries and every other byte stay in their order, the map's entries take
// the image's bytes uncompressed, entries beyond the image's end go, and new ones take free rows
// of the tables or new tables at the end. Every table lists its filled rows first and counts
// exactly those; the header counts all of them.
UopPlan PlanUopContainer(const UopTemplate& source, std::uint64_t mulBytes,
                         const UopChecksum& checksum);

}  // namespace quorvane
