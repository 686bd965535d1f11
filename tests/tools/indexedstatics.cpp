/*
 * Builds a static index and its statics data in memory for tests. The index holds fixed-size
 * entries, one per block, each with a lookup offset, a length and an extra word; beside it sits a
 * byte buffer of records. Fill appends a block's seeded random records to the buffer and points
 * the block's entry at them, and RecordsOf follows an entry back to those bytes. Write and Read
 * move both buffers to and from a pair of files as they are.
 */
#include "tools/indexedstatics.hpp"

#include <random>
#include <stdexcept>

#include "core/layout.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;

std::byte* EntryAt(std::vector<std::byte>& index, std::uint64_t block) {
  // A block is refused unless its whole entry fits; with a two-entry index, block 2 needs 36 bytes
  // of 24 and throws.
  if ((block + 1) * EntrySize > index.size()) throw std::out_of_range("no such entry");
  return index.data() + block * EntrySize;
}

const std::byte* EntryAt(const std::vector<std::byte>& index, std::uint64_t block) {
  if ((block + 1) * EntrySize > index.size()) throw std::out_of_range("no such entry");
  return index.data() + block * EntrySize;
}

}  // namespace

std::vector<std::byte> BlockRecords(std::uint32_t count, std::uint32_t salt) {
  std::vector<std::byte> bytes(count * TStaticRecLayout::Size);
  std::mt19937 random(salt);
  // Every byte is first random, then the X and Y bytes of each record are overwritten with values
  // kept below 8.
  for (auto& b : bytes) b = static_cast<std::byte>(random() & 0xFFu);
  for (std::size_t at = 0; at < bytes.size(); at += TStaticRecLayout::Size) {
    bytes[at + TStaticRecLayout::XOffset] = static_cast<std::byte>(random() % 8);
    bytes[at + TStaticRecLayout::YOffset] = static_cast<std::byte>(random() % 8);
  }
  return bytes;
}

// Every index byte starts as 0xFF, so an entry never Set reads back with all its fields made of
// 0xFF bytes.
IndexedStatics::IndexedStatics(std::uint64_t blocks) : index(blocks * EntrySize, std::byte{0xFF}) {}

void IndexedStatics::Set(std::uint64_t block, std::int32_t lookup, std::uint32_t length) {
  std::byte* p = EntryAt(index, block);
  WriteI32LE(p + StaticIndexEntryLayout::LookupOffset, lookup);
  WriteU32LE(p + StaticIndexEntryLayout::LengthOffset, length);
}

void IndexedStatics::SetExtra(std::uint64_t block, std::uint32_t extra) {
  WriteU32LE(EntryAt(index, block) + StaticIndexEntryLayout::ExtraOffset, extra);
}

void IndexedStatics::Fill(std::uint64_t block, std::uint32_t records, std::uint32_t salt) {
  const auto bytes = BlockRecords(records, salt);
  // The lookup is the buffer's size before the insert, which is the offset where this block's
  // records land.
  Set(block, static_cast<std::int32_t>(statics.size()), static_cast<std::uint32_t>(bytes.size()));
  statics.insert(statics.end(), bytes.begin(), bytes.end());
}

std::uint64_t IndexedStatics::Blocks() const { return index.size() / EntrySize; }

std::int32_t IndexedStatics::Lookup(std::uint64_t block) const {
  return ReadI32LE(EntryAt(index, block) + StaticIndexEntryLayout::LookupOffset);
}

std::uint32_t IndexedStatics::Length(std::uint64_t block) const {
  return ReadU32LE(EntryAt(index, block) + StaticIndexEntryLayout::LengthOffset);
}

std::uint32_t IndexedStatics::Extra(std::uint64_t block) const {
  return ReadU32LE(EntryAt(index, block) + StaticIndexEntryLayout::ExtraOffset);
}

std::vector<std::byte> IndexedStatics::RecordsOf(std::uint64_t block) const {
  const std::int32_t lookup = Lookup(block);
  const std::uint32_t length = Length(block);
  // A NoStatics lookup or a zero length gives no records before any bounds check is made.
  if (lookup == StaticIndexEntryLayout::NoStatics || length == 0) return {};
  const auto begin = static_cast<std::size_t>(lookup);
  // Any other negative lookup, or a range running past the buffer's end, throws instead of reading
  // outside it.
  if (lookup < 0 || begin + length > statics.size()) {
    throw std::out_of_range("entry past the statics");
  }
  return {statics.begin() + static_cast<std::ptrdiff_t>(begin),
          statics.begin() + static_cast<std::ptrdiff_t>(begin + length)};
}

std::vector<std::vector<std::byte>> IndexedStatics::AllRecords() const {
  std::vector<std::vector<std::byte>> all;
  for (std::uint64_t b = 0; b < Blocks(); ++b) all.push_back(RecordsOf(b));
  return all;
}

void IndexedStatics::Write(const std::string& indexPath, const std::string& staticsPath) const {
  WriteBytes(indexPath, index);
  WriteBytes(staticsPath, statics);
}

IndexedStatics IndexedStatics::Read(const std::string& indexPath, const std::string& staticsPath) {
  // Starting at zero blocks and replacing both buffers lets the index file's size set Blocks,
  // which divides by the entry size and drops any partial entry.
  IndexedStatics files(0);
  files.index = ReadBytes(indexPath);
  files.statics = ReadBytes(staticsPath);
  return files;
}

}  // namespace quorvane::test
