#include "core/staticrecords.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::size_t RecordSize = TStaticRecLayout::Size;
// Eight records fill seven 64-bit words exactly.
constexpr std::size_t WordsPerRun = RecordSize;
constexpr std::size_t RunBytes = WordsPerRun * sizeof(std::uint64_t);
// A cell number of 8 or more has one of these bits set.
constexpr std::uint8_t OutsideBits = 0xF8;

// For each word of a run, the bits of the x and y bytes that say a record is off its block, as a
// little-endian load places them.
constexpr std::array<std::uint64_t, WordsPerRun> OutsideMasks = [] {
  std::array<std::uint64_t, WordsPerRun> masks{};
  for (std::size_t at = 0; at < RunBytes; ++at) {
    const std::size_t field = at % RecordSize;
    if (field == TStaticRecLayout::XOffset || field == TStaticRecLayout::YOffset) {
      masks[at / 8] |= std::uint64_t{OutsideBits} << (8 * (at % 8));
    }
  }
  return masks;
}();

}  // namespace

bool EveryRecordInItsBlock(std::span<const std::byte> records) noexcept {
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t outside = 0;
    for (; at + RunBytes <= records.size(); at += RunBytes) {
      for (std::size_t w = 0; w < WordsPerRun; ++w) {
        std::uint64_t word = 0;
        std::memcpy(&word, records.data() + at + w * sizeof word, sizeof word);
        outside |= word & OutsideMasks[w];
      }
    }
    if (outside != 0) return false;
  }
  std::uint8_t cells = 0;
  for (; at + RecordSize <= records.size(); at += RecordSize) {
    cells |= std::to_integer<std::uint8_t>(records[at + TStaticRecLayout::XOffset] |
                                           records[at + TStaticRecLayout::YOffset]);
  }
  return (cells & OutsideBits) == 0;
}

}  // namespace quorvane
