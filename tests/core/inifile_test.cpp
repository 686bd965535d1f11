/*
 * Tests IniFile: loading with trimmed, case-insensitive section and key lookup, quote stripping
 * and a cap on value length, a missing file read as empty, and writing values back while keeping
 * the rest of the file.
 */
#include "core/inifile.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace quorvane {
namespace {

// Copies each char as one byte, so the file holds exactly the text given, with no line-ending
// conversion.
void WriteText(const std::string& path, const std::string& text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  test::WriteBytes(path, bytes);
}

// The byte-for-byte inverse of WriteText.
std::string ReadText(const std::string& path) {
  const auto bytes = test::ReadBytes(path);
  std::string text(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<char>(bytes[i]);
  return text;
}

TEST(IniFile, ReadsWithProfileRules) {
  test::TempDir dir;
  const auto path = dir.File("definitions.ini");
  // The file has spaces around the key and value, a key in capitals, values in double and single
  // quotes, an unmatched quote, and a 3000-character value.
  WriteText(path,
            "[Zeta]\nMap = 1, 2 \n[alpha]\nMAP=\"3 4\"\n[Quoted]\nMap='x'\nOther=\"y\n"
            "[Long]\nMap=" +
                std::string(3000, '7') + "\n");
  const auto ini = IniFile::Load(path);
  // Section names keep their file order and their case.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Zeta", "alpha", "Quoted", "Long"}));
  EXPECT_EQ(ini.ReadString("zeta", "map", "-"), "1, 2");
  EXPECT_EQ(ini.ReadString("ALPHA", "Map", "-"), "3 4");
  EXPECT_EQ(ini.ReadString("Quoted", "Map", "-"), "x");
  // A quote with no closing partner stays part of the value.
  EXPECT_EQ(ini.ReadString("Quoted", "Other", "-"), "\"y");
  EXPECT_EQ(ini.ReadString("Quoted", "Missing", "-"), "-");
  EXPECT_EQ(ini.ReadString("Missing", "Map", ""), "");
  // A value longer than the limit is cut to IniFile::MaxValueLength.
  EXPECT_EQ(ini.ReadString("Long", "Map", "").size(), IniFile::MaxValueLength);
}

TEST(IniFile, MissingFileIsEmpty) {
  test::TempDir dir;
  // A missing file loads without error as an empty file.
  const auto ini = IniFile::Load(dir.File("none.ini"));
  EXPECT_TRUE(ini.SectionNames().empty());
  EXPECT_EQ(ini.ReadString("Cesty", "ZdrojMapa", "map"), "map");
}

TEST(IniFile, WriteKeepsOtherContent) {
  test::TempDir dir;
  const auto path = dir.File("quorvane.ini");
  WriteText(path, "; my notes\n[Other]\nkey=value\n\n[Cesty]\nZdrojMapa=old\nExtra=kept\n");
  auto ini = IniFile::Load(path);
  ini.WriteString("Cesty", "ZdrojMapa", "/maps/map0.mul");
  // An empty value is stored as empty and read back as "", not as the default.
  ini.WriteString("Cesty", "CilMapa", "");
  ini.Save(path);

  const auto text = ReadText(path);
  // The comment line survives the save.
  EXPECT_NE(text.find("; my notes"), std::string::npos) << text;
  const auto reread = IniFile::Load(path);
  EXPECT_EQ(reread.ReadString("Other", "key", ""), "value");
  EXPECT_EQ(reread.ReadString("Cesty", "Extra", ""), "kept");
  EXPECT_EQ(reread.ReadString("Cesty", "ZdrojMapa", ""), "/maps/map0.mul");
  EXPECT_EQ(reread.ReadString("Cesty", "CilMapa", "map"), "");
}

}  // namespace
}  // namespace quorvane
