/*
 * Builds a static index and its statics as byte vectors in memory. Fill appends generated records
 * to the statics and points an index entry at them. Entry and SetEntry decode and encode entries
 * at the offset the layout gives for a block, and Records returns the bytes an entry covers. Write
 * and Read move both vectors to and from files whole; Read takes the grid size from its caller,
 * not from the files.
 */
#include "support/staticspair.hpp"

#include <random>
#include <stdexcept>

#include "core/layout.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

std::size_t EntryOffset(int bx, int by, int rows) {
  return static_cast<std::size_t>(IndexEntryOffset(bx, by, rows));
}

}  // namespace

// The index starts zero-filled with one entry-sized slot per block, and the statics start empty.
StaticsPair::StaticsPair(int columnCount, int rowCount)
    : columns(columnCount),
      rows(rowCount),
      index(static_cast<std::size_t>(columnCount * rowCount) * StaticIndexEntryLayout::Size) {}

// Lookup is set to the current end of the statics, so each Fill appends; a block filled twice
// points at the later records, and the earlier bytes stay behind unreferenced. Filling 3 records
// into empty statics gives lookup 0 and length 3 × the record size.
void StaticsPair::Fill(int bx, int by, std::uint32_t records, std::uint32_t salt) {
  StaticIndexEntry e = Entry(bx, by);
  e.lookup = static_cast<std::int32_t>(statics.size());
  e.length = records * static_cast<std::uint32_t>(TStaticRecLayout::Size);
  const auto bytes = MakeRecords(records, salt);
  statics.insert(statics.end(), bytes.begin(), bytes.end());
  SetEntry(bx, by, e);
}

StaticIndexEntry StaticsPair::Entry(int bx, int by) const {
  const std::size_t offset = EntryOffset(bx, by, rows);
  // vector::at on the entry's last byte throws std::out_of_range for a block outside the index
  // before the raw read happens.
  static_cast<void>(index.at(offset + StaticIndexEntryLayout::Size - 1));  // bounds
  return ReadIndexEntry(index.data() + offset);
}

void StaticsPair::SetEntry(int bx, int by, const StaticIndexEntry& entry) {
  const std::size_t offset = EntryOffset(bx, by, rows);
  static_cast<void>(index.at(offset + StaticIndexEntryLayout::Size - 1));  // bounds
  WriteIndexEntry(index.data() + offset, entry);
}

std::vector<std::byte> StaticsPair::Records(int bx, int by) const {
  const StaticIndexEntry e = Entry(bx, by);
  // A NoStatics lookup means the block has no records, so nothing is read from the statics.
  if (e.lookup == StaticIndexEntryLayout::NoStatics) return {};
  const auto begin = static_cast<std::size_t>(e.lookup);
  // Throws when the entry reaches past the end of the statics, so a damaged entry fails the test
  // plainly.
  if (begin + e.length > statics.size()) throw std::out_of_range("entry past the statics");
  return {statics.begin() + static_cast<std::ptrdiff_t>(begin),
          statics.begin() + static_cast<std::ptrdiff_t>(begin + e.length)};
}

void StaticsPair::Write(const std::string& indexPath, const std::string& staticsPath) const {
  WriteBytes(indexPath, index);
  WriteBytes(staticsPath, statics);
}

StaticsPair StaticsPair::Read(const std::string& indexPath, const std::string& staticsPath,
                              int columnCount, int rowCount) {
  StaticsPair pair(columnCount, rowCount);
  pair.index = ReadBytes(indexPath);
  pair.statics = ReadBytes(staticsPath);
  return pair;
}

std::vector<std::byte> MakeRecords(std::uint32_t records, std::uint32_t salt,
                                   const std::vector<std::int8_t>& zs) {
  std::vector<std::byte> bytes(records * TStaticRecLayout::Size);
  // A std::mt19937 seeded with the salt gives the same sequence on every platform, so expected
  // bytes can be rebuilt from the same salt; each byte is the low 8 bits of one draw.
  std::mt19937 random(salt);
  for (auto& b : bytes) b = static_cast<std::byte>(random() & 0xFFu);
  // zs repeats cyclically, so zs = {5, -3} gives records 0, 1 and 2 the Z values 5, -3 and 5.
  if (!zs.empty()) {
    for (std::size_t i = 0; i < records; ++i) {
      WriteI8(&bytes[i * TStaticRecLayout::Size + TStaticRecLayout::ZOffset], zs[i % zs.size()]);
    }
  }
  return bytes;
}

}  // namespace quorvane::test
