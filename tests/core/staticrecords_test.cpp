#include "core/staticrecords.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/layout.hpp"

namespace quorvane {
namespace {

// Records whose every byte but the cell is 0xFF, standing on cell (7, 7) of their block.
std::vector<std::byte> RecordsOnTheirCells(std::size_t count) {
  std::vector<std::byte> records(count * TStaticRecLayout::Size, std::byte{0xFF});
  for (std::size_t at = 0; at < records.size(); at += TStaticRecLayout::Size) {
    records[at + TStaticRecLayout::XOffset] = std::byte{7};
    records[at + TStaticRecLayout::YOffset] = std::byte{7};
  }
  return records;
}

// Eight records are looked at together and the rest one by one: one record off its block is
// found wherever it stands, in either of its cell bytes and with any value from 8 up.
TEST(EveryRecordInItsBlock, FindsTheOneRecordOffItsBlockWhereverItStands) {
  for (std::size_t count = 0; count <= 20; ++count) {
    EXPECT_TRUE(EveryRecordInItsBlock(RecordsOnTheirCells(count))) << count << " records";
    for (std::size_t bad = 0; bad < count; ++bad) {
      for (const std::size_t field : {TStaticRecLayout::XOffset, TStaticRecLayout::YOffset}) {
        for (const unsigned value : {8u, 0x80u, 0xFFu}) {
          std::vector<std::byte> records = RecordsOnTheirCells(count);
          records[bad * TStaticRecLayout::Size + field] = static_cast<std::byte>(value);
          EXPECT_FALSE(EveryRecordInItsBlock(records))
              << "record " << bad << " of " << count << ", byte " << field << " = " << value;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
