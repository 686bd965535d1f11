#pragma once

// Static index and statics files built in code, read back block by block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "copy/staticindex.hpp"

namespace quorvane::test {

// An index of columns x rows entries with its statics, both as bytes.
struct StaticsPair {
  StaticsPair(int columnCount, int rowCount);

  // Appends `records` records, whose bytes follow from the salt, at the end of the statics and
  // points block (bx, by) at them, keeping the entry's Extra.
  void Fill(int bx, int by, std::uint32_t records, std::uint32_t salt);
  StaticIndexEntry Entry(int bx, int by) const;
  void SetEntry(int bx, int by, const StaticIndexEntry& entry);
  // The bytes the entry of block (bx, by) points at; empty for Lookup -1.
  std::vector<std::byte> Records(int bx, int by) const;

  void Write(const std::string& indexPath, const std::string& staticsPath) const;
  static StaticsPair Read(const std::string& indexPath, const std::string& staticsPath,
                          int columnCount, int rowCount);

  int columns;
  int rows;
  std::vector<std::byte> index;
  std::vector<std::byte> statics;
};

// Records whose every byte follows from the salt, with the Z byte of record i set to zs[i % n]
// when zs is given.
std::vector<std::byte> MakeRecords(std::uint32_t records, std::uint32_t salt,
                                   const std::vector<std::int8_t>& zs = {});

}  // namespace quorvane::test
