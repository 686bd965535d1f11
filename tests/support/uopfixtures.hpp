#pragma once

// Containers for tests, built and read here byte by byte without the program's own container
// code (only its name hash, which has its own tests), so that the two can check each other.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quorvane::test {

// Bytes that differ from offset to offset, the same for the same seed.
std::vector<std::byte> RandomBytes(std::size_t size, std::uint32_t seed);

std::uint32_t Adler32Of(std::span<const std::byte> bytes);

inline constexpr std::size_t MapEntryBytes = 0xC4000;

// One entry of a container built for a test.
struct FixtureEntry {
  std::uint64_t hash = 0;
  std::vector<std::byte> stored;
  std::uint32_t unpackedSize = 0;
  std::uint16_t compression = 0;
  std::vector<std::byte> dataHeader;
};

// Entry i of map n holding the bytes, stored as they are or compressed with zlib.
FixtureEntry MapEntryOf(int facet, std::uint64_t index, std::span<const std::byte> bytes,
                        bool zlib = false);
// Every entry of a MUL image, entry 0 first.
std::vector<FixtureEntry> MapEntriesOf(int facet, std::span<const std::byte> mul);
// An entry of something else than the map.
FixtureEntry OtherEntry(std::uint64_t hash, std::size_t size, std::uint32_t seed);

struct ContainerSpec {
  std::uint32_t capacity = 1000;
  std::vector<FixtureEntry> entries;
  // The rows of each table in chain order: an index into `entries`, or -1 for an unused row
  // that the table's used count still covers. Left empty, the entries fill tables in order.
  std::vector<std::vector<int>> tables;
  // The tables stand in the file in the reverse of their chain order.
  bool tablesBackwards = false;
  // Filler bytes after each entry's data: bytes of no entry that a faithful writer keeps.
  std::size_t gap = 0;
  // The header's file count; the number of filled rows when not given.
  std::optional<std::uint32_t> fileCount;
};

struct BuiltContainer {
  std::vector<std::byte> bytes;
  std::vector<std::uint64_t> tableOffsets;  // in chain order
  std::vector<std::uint64_t> rowOffsets;    // by entry
  std::vector<std::uint64_t> dataOffsets;   // by entry, where its data header starts
};

// Header padded to 0x200, then each table followed by the data of its rows' entries.
BuiltContainer BuildContainer(const ContainerSpec& spec);

struct ReadEntry {
  std::uint32_t dataHeaderLength = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t unpackedSize = 0;
  std::uint16_t compression = 0;
  bool adlerMatches = false;
  std::vector<std::byte> data;  // unpacked
};

struct ReadContainer {
  std::uint32_t capacity = 0;
  std::uint32_t fileCount = 0;
  std::vector<std::uint32_t> usedRows;    // per table, in chain order
  std::vector<std::uint32_t> filledRows;  // of the used ones
  std::map<std::uint64_t, ReadEntry> entries;
};

// Reads a container as a strict reader of the game's servers does: follows the chain, reads
// each table's used rows, skips unused ones and stops at the header's file count. Throws
// std::runtime_error for anything out of place, a file count that differs from the filled rows
// among them.
ReadContainer ReadContainerStrictly(std::span<const std::byte> bytes);

// The MUL image of map n, entry by entry as found by hash.
std::vector<std::byte> MulOf(const ReadContainer& container, int facet);

}  // namespace quorvane::test
