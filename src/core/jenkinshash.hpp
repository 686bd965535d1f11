#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvane {

// Bob Jenkins' lookup3 hashlittle2 with both seeds 0, the two results taken as (b << 32) | c:
// the name hash of a container entry.
std::uint64_t HashLittle2(std::span<const std::byte> key);
std::uint64_t HashLittle2(std::string_view key);

}  // namespace quorvane
