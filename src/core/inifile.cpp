#include "core/inifile.hpp"

// Values are stored as the bytes they are; nothing in these files needs a character conversion.
#define SI_NO_CONVERSION
// The Debian header holds the template bodies behind this switch; this is their one home.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <span>

#include "core/errors.hpp"
#include "core/fileio.hpp"

namespace quorvane {

struct IniFile::Impl {
  // Case-insensitive names, no multi-line values, duplicate keys collapse to one.
  CSimpleIniA ini{/*utf8=*/true, /*multiKey=*/false, /*multiLine=*/false};
};

IniFile::IniFile() : impl_(std::make_unique<Impl>()) {}
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;
IniFile::~IniFile() = default;

IniFile IniFile::Load(const std::string& path) {
  IniFile file;
  std::string text;
  try {
    const auto bytes = LoadWholeFile(path);
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const IoError&) {
    return file;
  }
  if (file.impl_->ini.LoadData(text) < 0) return IniFile();
  return file;
}

std::vector<std::string> IniFile::SectionNames() const {
  CSimpleIniA::TNamesDepend sections;
  impl_->ini.GetAllSections(sections);
  sections.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> names;
  for (const auto& s : sections) {
    if (s.pItem != nullptr && *s.pItem != '\0') names.emplace_back(s.pItem);
  }
  return names;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  const char* raw = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (raw == nullptr) return fallback;
  std::string value(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (value.size() > MaxValueLength) value.resize(MaxValueLength);
  return value;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void IniFile::Save(const std::string& path) const {
  std::string text;
  if (impl_->ini.Save(text) < 0) throw IoError("Cannot write \"" + path + "\"");
  SaveWholeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace quorvane
