/*
 * Checks the addressing arithmetic of map layouts and the little-endian field helpers against
 * worked values, and checks that FindGeometry matches size texts exactly.
 */
#include "core/layout.hpp"

#include <gtest/gtest.h>

#include "core/geometry.hpp"

namespace quorvane {
namespace {

struct CellCase {
  int x, y, blocksPerColumn;
  std::int64_t offset;
};

TEST(Layout, CellOffsets) {
  // The cases fit 196-byte blocks ordered down each column, each starting 4 bytes in, with 3-byte
  // cells eight to a row. Cell (9, 17) with 512 is block 1*512+2=514, cell 1*8+1=9, so
  // 514*196+4+9*3=100775.
  const CellCase cases[] = {
      {0, 0, 512, 4},
      {7, 0, 512, 25},
      {0, 1, 512, 28},
      {0, 8, 512, 200},
      {8, 0, 512, 512 * 196 + 4},
      {8, 0, 200, 200 * 196 + 4},
      {9, 17, 512, 100'775},
      {1447, 1447, 181, 6'421'153},
      {7167, 4095, 512, 89'915'392 - 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellOffset(c.x, c.y, c.blocksPerColumn), c.offset)
        << "cell (" << c.x << ", " << c.y << ") with B = " << c.blocksPerColumn;
  }
  // The static_assert shows that CellOffset can be used in constant expressions.
  static_assert(CellOffset(0, 0, 512) == 4);
}

TEST(Layout, BlockAndEntryAddressing) {
  EXPECT_EQ(BlockIndex(9, 17, 512), 514);
  EXPECT_EQ(CellIndex(9, 17), 9);
  EXPECT_EQ(BlockIndex(1447, 1447, 181), 181 * 181 - 1);
  EXPECT_EQ(IndexEntryOffset(0, 0, 512), 0);
  EXPECT_EQ(IndexEntryOffset(1, 2, 200), (200 + 2) * 12);
  // IndexEntryOffset takes block coordinates with 12-byte entries, so the entry of block (895,
  // 511) ends at (895*512+511+1)*12 = 5,505,024.
  EXPECT_EQ(IndexEntryOffset(895, 511, 512) + 12, 5'505'024);
  // Both cases give the entry size divided by 7: 14/7 = 2 and 14336/7 = 2048.
  EXPECT_EQ(RecordsOfEntry(14), 2u);
  EXPECT_EQ(RecordsOfEntry(14'336), 2048u);
}

TEST(Layout, LittleEndianFields) {
  std::byte buf[4]{};
  WriteU16LE(buf, 9999);
  EXPECT_EQ(buf[0], std::byte{0x0F});
  EXPECT_EQ(buf[1], std::byte{0x27});
  EXPECT_EQ(ReadU16LE(buf), 9999);
  WriteI32LE(buf, -1);
  for (auto b : buf) EXPECT_EQ(b, std::byte{0xFF});
  EXPECT_EQ(ReadI32LE(buf), -1);
  WriteU32LE(buf, 0x01020304u);
  EXPECT_EQ(buf[0], std::byte{4});
  EXPECT_EQ(buf[3], std::byte{1});
  WriteI8(buf, -2);
  EXPECT_EQ(ReadI8(buf), -2);
}

// A size text is found whole and with its case, or not at all.
TEST(Geometry, FindGeometryTakesOnlyAWholeSizeText) {
  for (const MapGeometry& g : KnownGeometries) EXPECT_EQ(FindGeometry(g.sizeText), &g);
  EXPECT_EQ(FindGeometry("???"), nullptr);
  EXPECT_EQ(FindGeometry("7168X4096"), nullptr);
  EXPECT_EQ(FindGeometry("7168x409"), nullptr);
  EXPECT_EQ(FindGeometry(""), nullptr);
}

}  // namespace
}  // namespace quorvane
