// The strict integer parse, which every number the user types goes through, against a plain
// reading of its rule: blanks, a sign, a base prefix, digits of that base and nothing else, in
// the signed 32-bit range. Every value it accepts reads back from its decimal and hex forms.

#include "core/intparse.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "fuzzsupport.hpp"

namespace {

// The rule written out the long way: nothing for a text it refuses.
std::optional<std::int64_t> ByTheRule(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const std::string_view rest = text.substr(i);
  int base = 10;
  std::string_view digits = rest;
  for (std::string_view prefix : {"$", "0x", "0X", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      base = 16;
      digits = rest.substr(prefix.size());
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  // The significant digits decide the value; leading zeros may be as many as the text holds.
  const std::size_t first = digits.find_first_not_of('0');
  std::int64_t value = 0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const char c = digits[k];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    if (first != std::string_view::npos && k >= first) {
      if (value > (std::int64_t{1} << 32)) return std::nullopt;  // far out of range already
      value = value * base + digit;
    }
  }
  value = negative ? -value : value;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

std::string Hex(std::int32_t value) {
  const std::int64_t wide = value;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  constexpr char Digits[] = "0123456789ABCDEF";
  std::string out;
  std::uint64_t rest = magnitude;
  do {
    out.insert(out.begin(), Digits[rest % 16]);
    rest /= 16;
  } while (rest != 0);
  return (wide < 0 ? "-$" : "$") + out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvane::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int64_t> expected = ByTheRule(text);
  std::optional<std::int32_t> parsed;
  try {
    parsed = quorvane::ParseInt(text);
  } catch (const quorvane::ConversionError& e) {
    Require(e.Text() == text, "a refusal names the text as typed");
  }
  Require(parsed.has_value() == expected.has_value(), "accepted exactly the texts of the rule");
  if (!parsed) return 0;
  Require(*parsed == *expected, "the value the rule reads");
  Require(quorvane::ParseInt(std::to_string(*parsed)) == *parsed, "the decimal form reads back");
  Require(quorvane::ParseInt(Hex(*parsed)) == *parsed, "the hex form reads back");
  return 0;
}
