/*
 * Turns a named section of a definitions INI file into a set of tile numbers to skip. LoadSkipList
 * checks the file's kind, reads it whole to refuse one holding a zero byte, then loads it as INI,
 * finds the section ignoring ASCII case, and splits its "Map" value with SplitSkipEntries. The
 * SkipList constructor parses each entry, marks the tiles in 0..65535, and keeps the entries
 * sorted ignoring case. ListSkipListNames gives the file's section names, cut to a fixed budget.
 */
#include "copy/skiplist.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/inifile.hpp"
#include "core/intparse.hpp"

namespace quorvane {
namespace {

// Each name costs its length plus one byte, as if each were followed by a separator.
constexpr std::size_t SectionNamesBudget = 16384;
constexpr std::string_view NoList = "none";

bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  // Space, tab, line ends and other controls count as blanks; a zero byte does not.
  return code >= 1 && code <= 32;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only A-Z fold; bytes compare unsigned, so characters above 127 sort after all ASCII.
    return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
  });
}

// A quoted entry starting at value[pos] == '"': up to the next lone quote, doubled quotes
// standing for one. Without a closing quote the last character of the rest is dropped.
std::string QuotedEntry(std::string_view value, std::size_t& pos) {
  std::string entry;
  ++pos;
  while (pos < value.size()) {
    if (value[pos] == '"') {
      if (pos + 1 < value.size() && value[pos + 1] == '"') {
        entry += '"';
        pos += 2;
        continue;
      }
      ++pos;
      return entry;
    }
    entry += value[pos++];
  }
  // An unclosed `"ab` gives "a".
  if (!entry.empty()) entry.pop_back();
  return entry;
}

}  // namespace

std::vector<std::string> ListSkipListNames(const std::string& definitionsPath) {
  std::vector<std::string> names;
  std::size_t used = 0;
  for (const auto& name : IniFile::Load(definitionsPath).SectionNames()) {
    // Example: with 16382 bytes used, "abcd" needs 5 and does not fit; room is 2, so "a" is kept
    // and the listing stops.
    if (used + name.size() + 1 <= SectionNamesBudget) {
      names.push_back(name);
      used += name.size() + 1;
      continue;
    }
    const std::size_t room = SectionNamesBudget - used;
    // A room of one byte holds only the separator, so no cut name is added.
    if (room > 1) names.push_back(name.substr(0, room - 1));
    break;
  }
  return names;
}

// Example: `1,,2 ,` gives "1", "", "2", "": a comma right after another yields an empty unquoted
// entry.
std::vector<std::string> SplitSkipEntries(std::string_view value) {
  std::vector<std::string> entries;
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < value.size() && IsBlankOrControl(value[pos])) ++pos;
  };
  skipBlanks();
  while (pos < value.size()) {
    if (value[pos] == '"') {
      entries.push_back(QuotedEntry(value, pos));
    } else {
      const std::size_t start = pos;
      while (pos < value.size() && value[pos] != ',' && !IsBlankOrControl(value[pos])) ++pos;
      entries.emplace_back(value.substr(start, pos - start));
    }
    skipBlanks();
    if (pos < value.size() && value[pos] == ',') {
      // A comma that ends the value stands for one empty entry after it.
      if (pos + 1 == value.size()) entries.emplace_back();
      ++pos;
      skipBlanks();
    }
  }
  return entries;
}

SkipList::SkipList(std::vector<std::string> entries) : entries_(std::move(entries)) {
  for (const auto& entry : entries_) {
    // An entry ParseInt cannot read stops the construction with its error; a number outside
    // 0..65535 stays in entries_ but marks no tile.
    const std::int32_t tile = ParseInt(entry);
    if (tile >= 0 && tile <= 65535) tiles_.set(static_cast<std::size_t>(tile));
  }
  // Stable, so entries equal apart from case keep the order they were written in.
  std::stable_sort(entries_.begin(), entries_.end(), LessIgnoringCase);
}

std::optional<SkipList> LoadSkipList(const std::string& name, const std::string& definitionsPath) {
  // The match with "none" is exact here, not case-folded.
  if (name.empty() || name == NoList) return std::nullopt;
  const auto refuse = [&](const std::string& why) {
    throw InputRefused("Cannot use the skip list " + Quoted(name) + ": the definitions file " +
                       Quoted(definitionsPath) + " " + why + ".");
  };
  // Looked at without opening it first: opening a FIFO would wait for a writer.
  const PathKind kind = KindOf(definitionsPath);
  if (kind == PathKind::Missing) refuse("does not exist");
  if (kind == PathKind::Folder) refuse("is a folder");
  if (kind == PathKind::Fifo) refuse("is a FIFO");
  if (kind != PathKind::RegularFile) refuse("is no regular file");
  std::vector<std::byte> bytes;
  try {
    DirectFile file = DirectFile::Open(definitionsPath, OpenMode::ReadOnly, "Load");
    bytes.resize(static_cast<std::size_t>(file.Size()));
    file.ReadAt(0, bytes);
  } catch (const FileOpenError& e) {
    refuse("cannot be read (" + e.Reason() + ")");
  } catch (const IoError&) {
    refuse("cannot be read");
  }
  if (std::find(bytes.begin(), bytes.end(), std::byte{0}) != bytes.end()) {
    refuse("is not a text file");
  }

  const IniFile ini = IniFile::Load(definitionsPath);
  const auto sections = ini.SectionNames();
  // Equal size and neither name less than the other ignoring case means the same name.
  const bool held = std::any_of(sections.begin(), sections.end(), [&](const std::string& section) {
    return section.size() == name.size() && !LessIgnoringCase(section, name) &&
           !LessIgnoringCase(name, section);
  });
  if (!held) refuse("holds no section of that name");
  // A section without a "Map" key reads as "" and so yields no entries.
  return SkipList(SplitSkipEntries(ini.ReadString(name, "Map", "")));
}

}  // namespace quorvane
