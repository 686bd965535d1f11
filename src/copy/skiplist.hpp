#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The names of all sections of definitions.ini in file order, as the skip-list box offers them:
// at most 16,384 characters in all, each name counting one more for its end, so that the last
// name offered may be cut short. A missing file gives no names.
std::vector<std::string> ListSkipListNames(const std::string& definitionsPath);

// Splits the value of a list's Map key into its entries, the way the list was always split:
// blanks separate like commas, a quoted entry may hold anything, a trailing comma adds an empty
// entry.
std::vector<std::string> SplitSkipEntries(std::string_view value);

// The tile IDs one named list leaves out of a map copy.
class SkipList {
 public:
  // Parses every entry now, so that a bad one stops the copy before a map file is opened.
  // Throws ConversionError naming the first bad entry in list order.
  explicit SkipList(std::vector<std::string> entries);

  // The entries as written, in case-insensitive text order, duplicates kept.
  const std::vector<std::string>& Entries() const { return entries_; }
  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  // The same cost for any list length; entries outside 0..65535 never match.
  bool Skips(std::uint16_t tileId) const { return tiles_[tileId]; }

 private:
  std::vector<std::string> entries_;
  std::bitset<65536> tiles_;
};

// Nothing for the name "none" or an empty name; otherwise the list of that section (names
// without regard to case), empty when the section has no Map key. A list that cannot be had
// would copy every cell the user meant to keep: a definitions file that is missing, no regular
// file, unreadable or binary, and a section it does not hold, are refused with InputRefused
// naming the list and the file. Throws ConversionError for an entry that is not a whole number.
std::optional<SkipList> LoadSkipList(const std::string& name, const std::string& definitionsPath);

}  // namespace quorvane
