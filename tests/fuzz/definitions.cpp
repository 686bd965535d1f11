// A definitions.ini as the skip-list box and the copy read it: the names offered, then each list
// loaded by its name. A list the box offers can be loaded: its section is found again, and only
// an entry that is no number refuses it.

#include <cstdint>
#include <string>
#include <vector>

#include "copy/skiplist.hpp"
#include "core/errors.hpp"
#include "core/inifile.hpp"
#include "fuzzsupport.hpp"

namespace {

// Enough to reach every name of a small file and stay fast on a big one.
constexpr std::size_t ListsLoaded = 8;
// What the box offers in all, each name counted with its end; a list that fills it exactly may
// end in a name cut short.
constexpr std::size_t NamesBudget = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvane::fuzz::Require;
  const auto bytes = quorvane::fuzz::BytesOf(data, size);
  const std::string path = quorvane::fuzz::ScratchFile("definitions.ini", bytes);
  const bool text =
      std::string(reinterpret_cast<const char*>(data), size).find('\0') == std::string::npos;

  const std::vector<std::string> names = quorvane::ListSkipListNames(path);
  std::size_t offered = 0;
  for (const std::string& name : names) offered += name.size() + 1;
  Require(offered <= NamesBudget, "the names fit the box");
  for (std::size_t i = 0; i < names.size() && i < ListsLoaded; ++i) {
    try {
      const auto list = quorvane::LoadSkipList(names[i], path);
      Require(list.has_value() || names[i] == "none", "a named list is loaded");
    } catch (const quorvane::ConversionError&) {
    } catch (const quorvane::InputRefused&) {
      // A file with a NUL is refused as binary.
      const bool mayBeCut = offered == NamesBudget && i + 1 == names.size();
      Require(!text || mayBeCut, "a list the box offers is found again");
    }
  }

  // The reads the settings and other INI files get.
  const quorvane::IniFile ini = quorvane::IniFile::Load(path);
  for (const std::string& section : ini.SectionNames()) {
    const std::string value = ini.ReadString(section, "Map", "");
    Require(value.size() <= quorvane::IniFile::MaxValueLength, "values are cut");
  }
  return 0;
}
