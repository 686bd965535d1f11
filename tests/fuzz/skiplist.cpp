// The syntax of a skip list's Map value: split into entries, each parsed as a tile number. A
// list that parses leaves out exactly the tiles its entries name and keeps every entry.

#include "copy/skiplist.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/intparse.hpp"
#include "fuzzsupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvane::fuzz::Require;
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> entries = quorvane::SplitSkipEntries(value);
  std::size_t characters = 0;
  for (const std::string& entry : entries) characters += entry.size();
  // Quotes and separators only ever take characters away.
  Require(characters <= value.size(), "the entries hold no more than the value");

  try {
    const quorvane::SkipList list(entries);
    Require(list.Count() == entries.size(), "every entry kept");
    std::vector<bool> named(65536, false);
    for (const std::string& entry : entries) {
      const std::int32_t tile = quorvane::ParseInt(entry);
      if (tile >= 0 && tile <= 65535) named[static_cast<std::size_t>(tile)] = true;
    }
    for (std::size_t tile = 0; tile < named.size(); ++tile) {
      if (list.Skips(static_cast<std::uint16_t>(tile)) != named[tile]) {
        Require(false, "the list skips exactly the tiles its entries name");
      }
    }
  } catch (const quorvane::ConversionError&) {
    // An entry that is no number refuses the list, as the copy does.
  }
  return 0;
}
