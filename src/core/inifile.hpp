#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quorvane {

// An INI file read and written with the rules of the classic profile-file functions: section
// and key names without regard to case, blanks around names and values not part of them, one
// pair of enclosing quotes removed from a value, values cut at 2,047 characters. Other content
// of the file survives a write.
class IniFile {
 public:
  IniFile();
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  ~IniFile();

  // A missing or unreadable file gives an empty one.
  static IniFile Load(const std::string& path);

  // Section names in the order in which they stand in the file.
  std::vector<std::string> SectionNames() const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Atomic save; throws IoError.
  void Save(const std::string& path) const;

  static constexpr std::size_t MaxValueLength = 2047;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
