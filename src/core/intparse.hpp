#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

// The strict integer parse used for every number the user types: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X",
// and nothing after the digits. Throws ConversionError otherwise or when the value leaves the
// signed 32-bit range.
std::int32_t ParseInt(std::string_view text);

}  // namespace quorvane
