#pragma once

// A static index and its statics built in code by block index, with records that a verify
// accepts, so that each test can add exactly the one fault it is about.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::test {

// Records whose x and y lie within the block; every other byte follows from the salt.
std::vector<std::byte> BlockRecords(std::uint32_t count, std::uint32_t salt);

struct IndexedStatics {
  // Every entry without statics, all 12 bytes set, as a created index holds them.
  explicit IndexedStatics(std::uint64_t blocks);

  void Set(std::uint64_t block, std::int32_t lookup, std::uint32_t length);
  void SetExtra(std::uint64_t block, std::uint32_t extra);
  // Appends the records at the end of the statics and points the block at them, keeping Extra.
  void Fill(std::uint64_t block, std::uint32_t records, std::uint32_t salt);

  std::uint64_t Blocks() const;
  std::int32_t Lookup(std::uint64_t block) const;
  std::uint32_t Length(std::uint64_t block) const;
  std::uint32_t Extra(std::uint64_t block) const;
  // The bytes the entry points at; empty for an entry without statics.
  std::vector<std::byte> RecordsOf(std::uint64_t block) const;
  // The record bytes of every block, in index order.
  std::vector<std::vector<std::byte>> AllRecords() const;

  void Write(const std::string& indexPath, const std::string& staticsPath) const;
  static IndexedStatics Read(const std::string& indexPath, const std::string& staticsPath);

  std::vector<std::byte> index;
  std::vector<std::byte> statics;
};

}  // namespace quorvane::test
