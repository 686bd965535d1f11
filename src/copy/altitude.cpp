/*
 * Draws and limits altitudes for copies. One process-wide generator supplies draws between two
 * bounds and is reseeded from the clock after each draw. Results are clamped into the int8 range,
 * and a copy mode chooses between keeping, fixing or adding.
 */
#include "copy/altitude.hpp"

#include <algorithm>
#include <chrono>

namespace quorvane {

RandomGenerator& ProgramRandom() {
  // A function-local static is created on first use and shared by every caller, starting from seed
  // 0.
  static RandomGenerator generator;
  return generator;
}

std::int32_t DrawAltitude(std::int32_t a, std::int32_t b) {
  std::int32_t value = a;
  if (a != b) {
    const std::int64_t lo = std::min(a, b);
    const std::int64_t hi = std::max(a, b);
    // Bounds are widened to 64 bits so hi - lo cannot overflow. For example, a = -128 and b = 127
    // draw below 255, giving -128..126; hi itself is never drawn.
    value =
        static_cast<std::int32_t>(lo + ProgramRandom().Below(static_cast<std::uint32_t>(hi - lo)));
  }
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  // Reseeding happens after every call, including when a == b and nothing was drawn.
  ProgramRandom().Reseed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks)));
  return value;
}

std::int8_t SaturatedAltitude(std::int32_t z) {
  return static_cast<std::int8_t>(std::clamp(z, -128, 127));
}

std::int8_t NewAltitude(AltitudeMode mode, std::int8_t sourceZ, std::int32_t z1, std::int32_t z2) {
  switch (mode) {
    case AltitudeMode::KeepAltitude:
      return sourceZ;
    case AltitudeMode::FixedAltitude:
      return SaturatedAltitude(DrawAltitude(z1, z2));
    case AltitudeMode::AddAltitude:
      // The sum is computed in int32 before clamping: 120 plus a draw of 20 gives 127.
      return SaturatedAltitude(sourceZ + DrawAltitude(z1, z2));
  }
  // Reached only for a mode value outside the three cases, which keeps the source altitude.
  return sourceZ;
}

}  // namespace quorvane
