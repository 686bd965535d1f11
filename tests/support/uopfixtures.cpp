/*
 * Builds containers of hashed entries byte by byte, every field little-endian, and reads them back
 * strictly. BuildContainer writes a 0x200-byte header, then each table of 34-byte rows followed by
 * its entries' data, and links the tables into a chain last; ReadContainerStrictly follows that
 * chain, checks each used row against the file size, its compression and the header's file count,
 * and unpacks entries into a map keyed by hash. MapEntriesOf cuts a MUL image into entries named
 * by map number and index, and MulOf joins them again in index order.
 */
#include "support/uopfixtures.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "core/jenkinshash.hpp"

namespace quorvane::test {
namespace {

// Writes the low `bytes` bytes of value, least significant first; out.at throws std::out_of_range
// if the field does not fit, so out must already be sized.
void Put(std::vector<std::byte>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.at(at + static_cast<std::size_t>(i)) = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  }
}

// Reads a field as Put writes it, throwing std::runtime_error with the offset when it would end
// past the data.
std::uint64_t Get(std::span<const std::byte> in, std::uint64_t at, int bytes) {
  if (at + static_cast<std::uint64_t>(bytes) > in.size()) {
    throw std::runtime_error("field past the end at " + std::to_string(at));
  }
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= std::to_integer<std::uint64_t>(
                 in[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)])
             << (8 * i);
  }
  return value;
}

// The name whose hash keys an entry: map 4, index 12 gives "build/map4legacymul/00000012.dat".
std::string MapName(int facet, std::uint64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "build/map%dlegacymul/%08llu.dat", facet,
                static_cast<unsigned long long>(index));
  return name;
}

}  // namespace

std::vector<std::byte> RandomBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::byte> bytes(size);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<std::byte>(random() & 0xFFu);
  return bytes;
}

std::uint32_t Adler32Of(std::span<const std::byte> bytes) {
  return static_cast<std::uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

FixtureEntry MapEntryOf(int facet, std::uint64_t index, std::span<const std::byte> bytes,
                        bool zlib) {
  FixtureEntry e;
  e.hash = HashLittle2(MapName(facet, index));
  e.unpackedSize = static_cast<std::uint32_t>(bytes.size());
  if (!zlib) {
    e.stored.assign(bytes.begin(), bytes.end());
    return e;
  }
  // Compresses into a buffer of compressBound's worst-case size, then shrinks it to the length
  // zlib reports.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  e.stored.resize(length);
  if (compress(reinterpret_cast<Bytef*>(e.stored.data()), &length,
               reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uLong>(bytes.size())) != Z_OK) {
    throw std::runtime_error("zlib refused to compress");
  }
  e.stored.resize(length);
  e.compression = 1;
  return e;
}

std::vector<FixtureEntry> MapEntriesOf(int facet, std::span<const std::byte> mul) {
  std::vector<FixtureEntry> entries;
  // Pieces of MapEntryBytes, the last one shorter: 0xC4000 * 2 + 10 bytes give two full entries
  // and a third of 10 bytes, all uncompressed; an empty image gives none.
  for (std::size_t at = 0, i = 0; at < mul.size(); at += MapEntryBytes, ++i) {
    entries.push_back(
        MapEntryOf(facet, i, mul.subspan(at, std::min(MapEntryBytes, mul.size() - at))));
  }
  return entries;
}

FixtureEntry OtherEntry(std::uint64_t hash, std::size_t size, std::uint32_t seed) {
  FixtureEntry e;
  e.hash = hash;
  e.stored = RandomBytes(size, seed);
  e.unpackedSize = static_cast<std::uint32_t>(size);
  return e;
}

BuiltContainer BuildContainer(const ContainerSpec& spec) {
  std::vector<std::vector<int>> tables = spec.tables;
  // A new table every capacity entries: 2500 entries at capacity 1000 give tables of 1000, 1000
  // and 500 rows.
  if (tables.empty()) {
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
      if (i % spec.capacity == 0) tables.emplace_back();
      tables.back().push_back(static_cast<int>(i));
    }
  }
  // Each table reserves all capacity rows after its 4-byte used count and 8-byte next offset:
  // capacity 1000 takes 34012 bytes.
  const std::size_t tableBytes = 12 + std::size_t{spec.capacity} * 34;
  BuiltContainer built;
  built.bytes.resize(0x200);
  built.tableOffsets.resize(tables.size());
  built.rowOffsets.resize(spec.entries.size());
  built.dataOffsets.resize(spec.entries.size());
  std::uint32_t filled = 0;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const std::size_t t = spec.tablesBackwards ? tables.size() - 1 - k : k;
    const std::size_t table = built.bytes.size();
    built.tableOffsets[t] = table;
    built.bytes.resize(table + tableBytes);
    Put(built.bytes, table, tables[t].size(), 4);
    for (std::size_t r = 0; r < tables[t].size(); ++r) {
      // A -1 row is counted as used but stays zeroed; its data offset of 0 is what the reader
      // skips.
      if (tables[t][r] < 0) continue;
      const auto index = static_cast<std::size_t>(tables[t][r]);
      const FixtureEntry& e = spec.entries[index];
      const std::size_t row = table + 12 + r * 34;
      const std::size_t data = built.bytes.size();
      built.rowOffsets[index] = row;
      built.dataOffsets[index] = data;
      // Data header, stored bytes and gap filler follow the table or the previous entry's data, so
      // dataOffsets points at the header.
      built.bytes.insert(built.bytes.end(), e.dataHeader.begin(), e.dataHeader.end());
      built.bytes.insert(built.bytes.end(), e.stored.begin(), e.stored.end());
      built.bytes.insert(built.bytes.end(), spec.gap, std::byte{0xEE});
      // Row fields: data offset 8 bytes, header length 4, stored size 4, unpacked size 4, hash 8,
      // Adler-32 of the stored bytes alone 4, compression 2.
      Put(built.bytes, row, data, 8);
      Put(built.bytes, row + 8, e.dataHeader.size(), 4);
      Put(built.bytes, row + 12, e.stored.size(), 4);
      Put(built.bytes, row + 16, e.unpackedSize, 4);
      Put(built.bytes, row + 20, e.hash, 8);
      Put(built.bytes, row + 28, Adler32Of(e.stored), 4);
      Put(built.bytes, row + 32, e.compression, 2);
      ++filled;
    }
  }
  // Links wait until every table has its offset, since either end of a link may be placed later;
  // the last link stays 0, ending the chain.
  for (std::size_t t = 0; t + 1 < tables.size(); ++t) {
    Put(built.bytes, built.tableOffsets[t] + 4, built.tableOffsets[t + 1], 8);
  }
  Put(built.bytes, 0, 0x0050594D, 4);
  Put(built.bytes, 4, 5, 4);
  Put(built.bytes, 8, 0xFD23EC43, 4);
  Put(built.bytes, 12, tables.empty() ? 0 : built.tableOffsets[0], 8);
  Put(built.bytes, 20, spec.capacity, 4);
  Put(built.bytes, 24, spec.fileCount.value_or(filled), 4);
  return built;
}

ReadContainer ReadContainerStrictly(std::span<const std::byte> bytes) {
  if (Get(bytes, 0, 4) != 0x0050594D) throw std::runtime_error("no magic");
  ReadContainer c;
  c.capacity = static_cast<std::uint32_t>(Get(bytes, 20, 4));
  c.fileCount = static_cast<std::uint32_t>(Get(bytes, 24, 4));
  std::set<std::uint64_t> seen;
  std::uint32_t read = 0;
  // A table offset met twice means a loop, thrown rather than followed forever.
  for (std::uint64_t table = Get(bytes, 12, 8); table != 0; table = Get(bytes, table + 4, 8)) {
    if (!seen.insert(table).second) throw std::runtime_error("table loop");
    const auto used = static_cast<std::uint32_t>(Get(bytes, table, 4));
    if (used > c.capacity) throw std::runtime_error("table over capacity");
    c.usedRows.push_back(used);
    c.filledRows.push_back(0);
    for (std::uint32_t r = 0; r < used; ++r) {
      const std::uint64_t row = table + 12 + std::uint64_t{r} * 34;
      const std::uint64_t offset = Get(bytes, row, 8);
      if (offset == 0) continue;
      // A filled row beyond the header's file count throws rather than being read.
      if (read == c.fileCount) throw std::runtime_error("more entries than the file count");
      ++read;
      ++c.filledRows.back();
      ReadEntry e;
      e.dataHeaderLength = static_cast<std::uint32_t>(Get(bytes, row + 8, 4));
      e.storedSize = static_cast<std::uint32_t>(Get(bytes, row + 12, 4));
      e.unpackedSize = static_cast<std::uint32_t>(Get(bytes, row + 16, 4));
      const std::uint64_t hash = Get(bytes, row + 20, 8);
      const auto adler = static_cast<std::uint32_t>(Get(bytes, row + 28, 4));
      e.compression = static_cast<std::uint16_t>(Get(bytes, row + 32, 2));
      const std::uint64_t start = offset + e.dataHeaderLength;
      if (start + e.storedSize > bytes.size()) throw std::runtime_error("entry past the end");
      const auto stored = bytes.subspan(static_cast<std::size_t>(start), e.storedSize);
      // A wrong Adler-32 is only recorded; nothing throws for it.
      e.adlerMatches = Adler32Of(stored) == adler;
      if (e.compression == 0) {
        if (e.storedSize != e.unpackedSize) throw std::runtime_error("sizes differ");
        e.data.assign(stored.begin(), stored.end());
      } else if (e.compression == 1) {
        e.data.resize(e.unpackedSize);
        uLongf length = e.unpackedSize;
        if (uncompress(reinterpret_cast<Bytef*>(e.data.data()), &length,
                       reinterpret_cast<const Bytef*>(stored.data()),
                       static_cast<uLong>(stored.size())) != Z_OK ||
            length != e.unpackedSize) {
          throw std::runtime_error("bad zlib data");
        }
      } else {
        throw std::runtime_error("unknown compression");
      }
      if (!c.entries.emplace(hash, std::move(e)).second) throw std::runtime_error("hash twice");
    }
  }
  if (read != c.fileCount) throw std::runtime_error("fewer entries than the file count");
  return c;
}

std::vector<std::byte> MulOf(const ReadContainer& container, int facet) {
  std::vector<std::byte> mul;
  // Stops at the first index without an entry: entries 0, 1 and 3 give 0 and 1 joined, and no
  // entry 0 gives an empty image.
  for (std::uint64_t i = 0;; ++i) {
    const auto found = container.entries.find(HashLittle2(MapName(facet, i)));
    if (found == container.entries.end()) return mul;
    mul.insert(mul.end(), found->second.data.begin(), found->second.data.end());
  }
}

}  // namespace quorvane::test
