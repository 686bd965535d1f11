#pragma once

#include <cstdint>

#include "copy/copyrequest.hpp"

namespace quorvane {

// The program's one random generator: a linear congruential generator whose 32-bit seed is 0
// when the program starts, so runs can be reproduced from a fresh start.
class RandomGenerator {
 public:
  // A value below n (0 when n is 0): advance the seed, take the high half of seed * n.
  std::uint32_t Below(std::uint32_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{seed_} * n) >> 32);
  }
  std::uint32_t Seed() const { return seed_; }
  void Reseed(std::uint32_t seed) { seed_ = seed; }

 private:
  std::uint32_t seed_ = 0;
};

RandomGenerator& ProgramRandom();

// lo + a draw below hi - lo (lo <= value < hi), or a itself when a == b; then the seed becomes
// the low 32 bits of the monotonic high-resolution clock.
std::int32_t DrawAltitude(std::int32_t a, std::int32_t b);

// a + b held to -128..127: raising a peak past the top keeps it a peak.
std::int8_t SaturatedAltitude(std::int32_t z);

// The new altitude of one copied cell or static, drawing when the mode needs a draw.
std::int8_t NewAltitude(AltitudeMode mode, std::int8_t sourceZ, std::int32_t z1, std::int32_t z2);

}  // namespace quorvane
