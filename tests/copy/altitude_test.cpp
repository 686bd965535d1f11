/*
 * Tests the seeded draws and the altitude rules: a fresh generator's first draw is zero for each
 * bound tried, DrawAltitude after a reseed to zero returns the smaller bound and never the larger,
 * and NewAltitude keeps, fixes or adds to an altitude, holding a sum to -128..127.
 */
#include "copy/altitude.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(RandomGenerator, FirstDrawFromSeedZeroIsZero) {
  for (const std::uint32_t n : {1u, 2u, 100u, 255u, 0xFFFFFFFFu}) {
    RandomGenerator fresh;
    EXPECT_EQ(fresh.Below(n), 0u) << n;
  }
  RandomGenerator g;
  g.Below(7);
  EXPECT_EQ(g.Seed(), 1u);
  // seed 134,775,814: 134,775,814 x 1,000 / 2^32 = 31.38
  EXPECT_EQ(g.Below(1000), 31u);
  EXPECT_EQ(g.Seed(), 134775814u);
  // A bound of zero gives zero instead of failing.
  EXPECT_EQ(g.Below(0), 0u);
}

TEST(DrawAltitude, LowerBoundFirstAndOneValueWhenEqual) {
  const std::pair<int, int> bounds[] = {{50, 3}, {3, 50}, {-10, 10}, {10, -10}, {-128, 127}};
  for (const auto& [a, b] : bounds) {
    // Reseeding the shared generator gives every pair the zero first draw, which lands on min(a,
    // b) in either argument order.
    ProgramRandom().Reseed(0);  // as at program start
    EXPECT_EQ(DrawAltitude(a, b), std::min(a, b)) << a << "," << b;
  }
  EXPECT_EQ(DrawAltitude(-7, -7), -7);
  for (int i = 0; i < 200; ++i) {
    const int z = DrawAltitude(0, 1);
    ASSERT_EQ(z, 0);  // the upper bound is never drawn
  }
}

TEST(NewAltitude, AddingIsHeldToTheAltitudeRange) {
  struct Case {
    AltitudeMode mode;
    std::int8_t z;
    int bound;
    std::int8_t expected;
  };
  const Case cases[] = {
      {AltitudeMode::KeepAltitude, -90, 100, -90}, {AltitudeMode::FixedAltitude, -90, 100, 100},
      {AltitudeMode::AddAltitude, 120, 10, 127},   {AltitudeMode::AddAltitude, -120, -10, -128},
      {AltitudeMode::AddAltitude, 127, 127, 127},  {AltitudeMode::AddAltitude, -128, -128, -128},
      {AltitudeMode::AddAltitude, 100, 27, 127},   {AltitudeMode::AddAltitude, 100, -27, 73},
  };
  for (const Case& c : cases) {
    // Both bounds get the same value, so the result is exact: 100 + 27 = 127 stays, and 120 + 10 =
    // 130 is held to 127.
    EXPECT_EQ(NewAltitude(c.mode, c.z, c.bound, c.bound), c.expected)
        << static_cast<int>(c.mode) << " " << int{c.z} << " " << c.bound;
  }
}

}  // namespace
}  // namespace quorvane
