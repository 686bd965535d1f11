#include "core/largebuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvane::test {
namespace {

bool AllZero(std::span<const std::byte> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

TEST(LargeBuffer, StartsZeroedKeepsItsBytesWhenResizedAndMoves) {
  EXPECT_EQ(LargeBuffer().Size(), 0u);
  EXPECT_EQ(LargeBuffer(0).Size(), 0u);

  LargeBuffer buffer(10'000);
  ASSERT_EQ(buffer.Size(), 10'000u);
  EXPECT_TRUE(AllZero(buffer.Bytes()));
  for (std::size_t i = 0; i < buffer.Size(); ++i) buffer.Data()[i] = std::byte(i % 251 + 1);

  buffer.Resize(3'000'000);  // past its mapping: moved to a bigger one
  ASSERT_EQ(buffer.Size(), 3'000'000u);
  for (std::size_t i = 0; i < 10'000; ++i) ASSERT_EQ(buffer.Data()[i], std::byte(i % 251 + 1)) << i;
  EXPECT_TRUE(AllZero(buffer.Bytes().subspan(10'000)));

  buffer.Resize(5);
  buffer.Resize(20);  // within its mapping: what was cut off comes back as zeros
  EXPECT_EQ(buffer.Data()[4], std::byte{5});
  EXPECT_TRUE(AllZero(buffer.Bytes().subspan(5)));

  LargeBuffer moved(std::move(buffer));
  EXPECT_EQ(moved.Size(), 20u);
  EXPECT_EQ(buffer.Size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  EXPECT_EQ(buffer.Data(), nullptr);
  moved = LargeBuffer(7);
  EXPECT_TRUE(AllZero(moved.Bytes()));
}

}  // namespace
}  // namespace quorvane::test
