/*
 * Reads a 32-bit signed integer. It takes leading spaces, an optional sign, and a hex prefix of
 * "$", "x", "X" or "0x", and throws ConversionError carrying the whole text for anything else,
 * trailing spaces included.
 */
#include "core/intparse.hpp"

#include <string>

#include "core/errors.hpp"

namespace quorvane {

std::int32_t ParseInt(std::string_view text) {
  const auto fail = [&]() -> std::int32_t { throw ConversionError(std::string(text)); };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  unsigned base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Text that ends after the spaces, sign or prefix, such as "-" or "0x", holds no digits and
  // fails.
  if (i == text.size()) return fail();

  // Negative numbers may reach one further: "-2147483648" parses, while "2147483648" fails.
  const std::uint64_t limit = negative ? 2'147'483'648ULL : 2'147'483'647ULL;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return fail();
    }
    value = value * base + digit;
    // Checked after every digit, so the value never grows past limit times 16 plus 15 and cannot
    // wrap in 64 bits.
    if (value > limit) return fail();
  }
  // Negating in 64 bits turns 2147483648 into the least int32 without overflowing.
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                  : static_cast<std::int32_t>(value);
}

}  // namespace quorvane
