#include "core/jenkinshash.hpp"

#include <bit>

namespace quorvane {
namespace {

struct State {
  std::uint32_t a, b, c;

  void Mix() {
    a -= c;
    a ^= std::rotl(c, 4);
    c += b;
    b -= a;
    b ^= std::rotl(a, 6);
    a += c;
    c -= b;
    c ^= std::rotl(b, 8);
    b += a;
    a -= c;
    a ^= std::rotl(c, 16);
    c += b;
    b -= a;
    b ^= std::rotl(a, 19);
    a += c;
    c -= b;
    c ^= std::rotl(b, 4);
    b += a;
  }

  void Final() {
    c ^= b;
    c -= std::rotl(b, 14);
    a ^= c;
    a -= std::rotl(c, 11);
    b ^= a;
    b -= std::rotl(a, 25);
    c ^= b;
    c -= std::rotl(b, 16);
    a ^= c;
    a -= std::rotl(c, 4);
    b ^= a;
    b -= std::rotl(a, 14);
    c ^= b;
    c -= std::rotl(b, 24);
  }
};

// Up to four key bytes as a little-endian word, missing bytes zero: the same on any host.
std::uint32_t Word(std::span<const std::byte> bytes) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
    word |= std::to_integer<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t HashLittle2(std::span<const std::byte> key) {
  // The length enters the initial value modulo 2^32, as in the original.
  const std::uint32_t start = 0xDEADBEEFu + static_cast<std::uint32_t>(key.size());
  State s{start, start, start};
  while (key.size() > 12) {
    s.a += Word(key.subspan(0, 4));
    s.b += Word(key.subspan(4, 4));
    s.c += Word(key.subspan(8, 4));
    s.Mix();
    key = key.subspan(12);
  }
  // The loop leaves the last 1 to 12 bytes for the final mixing; only an empty key skips it.
  if (!key.empty()) {
    const auto part = [&](std::size_t from) {
      return from < key.size() ? key.subspan(from) : std::span<const std::byte>();
    };
    s.a += Word(part(0));
    s.b += Word(part(4));
    s.c += Word(part(8));
    s.Final();
  }
  return (std::uint64_t{s.b} << 32) | s.c;
}

std::uint64_t HashLittle2(std::string_view key) {
  return HashLittle2(std::as_bytes(std::span<const char>(key.data(), key.size())));
}

}  // namespace quorvane
