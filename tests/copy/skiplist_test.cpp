#include "copy/skiplist.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "support/fixtures.hpp"

namespace quorvane {
namespace {

using Entries = std::vector<std::string>;

std::vector<std::byte> Text(const std::string& text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

TEST(SplitSkipEntries, Rules) {
  struct Case {
    std::string value;
    Entries entries;
  };
  const Case cases[] = {
      {"1,2,3", {"1", "2", "3"}},
      {"1, 2, 3", {"1", "2", "3"}},
      {"1 2 3", {"1", "2", "3"}},
      {"1, 2,3 ,4", {"1", "2", "3", "4"}},
      {"1,,2", {"1", "", "2"}},
      {"1,2,", {"1", "2", ""}},
      {"1,2, ", {"1", "2"}},  // the comma is not the last character
      {",", {"", ""}},
      {"", {}},
      {" \t\x01 7", {"7"}},
      {"1\t2\n3\x1f"
       "4",
       {"1", "2", "3", "4"}},
      {"\"12\",3", {"12", "3"}},
      {"\"1 2\" 3", {"1 2", "3"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"", {""}},
      {"\"12", {"1"}},  // no closing mark: the rest less its last character
      {"\"1", {""}},
      {"\"1\"2", {"1", "2"}},         // the next entry starts right after the closing mark
      {"1\"2\",3", {"1\"2\"", "3"}},  // a quote inside a plain entry is part of it
      {"$11,0x10 x1F", {"$11", "0x10", "x1F"}},
      {"\xe9t\xe9,5", {"\xe9t\xe9", "5"}},  // codes above 127 are not blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitSkipEntries(c.value), c.entries) << "'" << c.value << "'";
  }
}

TEST(SkipList, SortedIgnoringCaseWithDuplicates) {
  const SkipList list({"9", "10", "x1f", "X1E", "$a", "9", "0168"});
  EXPECT_EQ(list.Entries(), (Entries{"$a", "0168", "10", "9", "9", "X1E", "x1f"}));
  EXPECT_EQ(list.Count(), 7u);
}

TEST(SkipList, LooksUpTileIds) {
  const SkipList list({"16", "$11", "18", "0168", "-5", "65536", "65535", " 0"});
  for (const int tile : {16, 17, 18, 168, 65535, 0}) {
    EXPECT_TRUE(list.Skips(static_cast<std::uint16_t>(tile))) << tile;
  }
  for (const int tile : {15, 19, 167, 65531, 1}) {
    EXPECT_FALSE(list.Skips(static_cast<std::uint16_t>(tile))) << tile;
  }
}

TEST(SkipList, BadEntryRefusedWhenLoaded) {
  const Entries bad[] = {{"1", "", "2"}, {"1", "2x"}, {"3 "}, {"99999999999"}};
  for (const auto& entries : bad) {
    EXPECT_THROW(SkipList{entries}, ConversionError);
  }
  try {
    SkipList({"5", "b4d", "also bad"});
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.Text(), "b4d");  // the first in list order
  }
}

TEST(LoadSkipList, ProfileRules) {
  test::TempDir dir;
  const auto ini = dir.File("definitions.ini");
  test::WriteBytes(ini, Text("[Set1]\n"
                             "Map=3, 4, 5\n"
                             "[Set2]\n"
                             "Map=16,$11 18\n"
                             "[Quoted]\n"
                             "  map  =  '7,8'  \n"
                             "[DoubleQuoted]\n"
                             "MAP=\"9 10\"\n"
                             "[NoKey]\n"
                             "Other=1\n"
                             "[Empty]\n"
                             "Map=\n"
                             "[none]\n"
                             "Map=1\n"
                             "[Trailing]\n"
                             "Map=1,2,\n"));
  struct Case {
    std::string name;
    std::optional<Entries> entries;  // nullopt: no list at all
  };
  const Case cases[] = {
      {"Set1", Entries{"3", "4", "5"}},
      {"set2", Entries{"$11", "16", "18"}},
      {"QUOTED", Entries{"7", "8"}},
      {"DoubleQuoted", Entries{"10", "9"}},
      {"NoKey", Entries{}},
      {"Empty", Entries{}},
      {"none", std::nullopt},
      {"", std::nullopt},
      {"NONE", Entries{"1"}},  // only the exact text means no list
  };
  for (const Case& c : cases) {
    const auto list = LoadSkipList(c.name, ini);
    ASSERT_EQ(list.has_value(), c.entries.has_value()) << c.name;
    if (list) {
      EXPECT_EQ(list->Entries(), *c.entries) << c.name;
    }
  }

  // A value ending in a comma has an empty last entry: refused at load.
  EXPECT_THROW(LoadSkipList("Trailing", ini), ConversionError);
}

#ifndef _WIN32  // FIFOs, symbolic links and mode bits are POSIX things
// A list that cannot be had is refused, naming the list and the file: copying without it would
// overwrite every cell the user meant to keep.
TEST(LoadSkipList, RefusesAListThatCannotBeHad) {
  test::TempDir dir;
  const auto ini = dir.File("definitions.ini");
  test::WriteBytes(ini, Text("[Set1]\nMap=3\n[Sea Side]\nMap=4\n"));
  std::vector<std::byte> binary = Text("[Set1]\nMap=3\n");
  binary.insert(binary.begin() + 4, std::byte{0});
  test::WriteBytes(dir.File("binary.ini"), binary);
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.ini"));
  std::filesystem::create_symlink(dir.File("gone.ini"), dir.File("dangling.ini"));
  test::WriteBytes(dir.File("locked.ini"), Text("[Set1]\nMap=3\n"));
  ::chmod(dir.File("locked.ini").c_str(), 0);
  struct Case {
    const char* what;
    std::string list;
    std::string file;
    std::string why;
  };
  const Case cases[] = {
      {"no such section", "Set2", ini, "holds no section of that name"},
      {"a section name is no prefix", "Sea", ini, "holds no section of that name"},
      {"missing file", "Set1", dir.File("missing.ini"), "does not exist"},
      {"dangling link", "Set1", dir.File("dangling.ini"), "does not exist"},
      {"a folder", "Set1", dir.File("folder.ini"), "is a folder"},
      {"a FIFO, refused without waiting for a writer", "Set1", dir.File("fifo.ini"), "is a FIFO"},
      {"binary", "Set1", dir.File("binary.ini"), "is not a text file"},
      {"unreadable", "Set1", dir.File("locked.ini"), "cannot be read (Permission denied)"},
  };
  for (const Case& c : cases) {
    // Root reads a file without permissions all the same.
    if (c.file == dir.File("locked.ini") && ::geteuid() == 0) continue;
    try {
      LoadSkipList(c.list, c.file);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const InputRefused& e) {
      EXPECT_EQ(e.what(), "Cannot use the skip list \"" + c.list + "\": the definitions file \"" +
                              c.file + "\" " + c.why + ".")
          << c.what;
    }
  }
  // "none" and an empty name ask for no list, so no file is looked at.
  EXPECT_FALSE(LoadSkipList("none", dir.File("missing.ini")).has_value());
  EXPECT_FALSE(LoadSkipList("", dir.File("folder.ini")).has_value());
  EXPECT_EQ(LoadSkipList("sea side", ini)->Entries(), Entries{"4"});
}
#endif

TEST(LoadSkipList, LongValueIsCut) {
  test::TempDir dir;
  const auto ini = dir.File("definitions.ini");
  std::string value;
  while (value.size() < 2040) value += "1,";
  value += "23456789";  // characters 2041..2048 of the value
  test::WriteBytes(ini, Text("[L]\nMap=" + value + "\n"));
  const auto list = LoadSkipList("L", ini);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 1021u);
  EXPECT_EQ(list->Entries().back(), "2345678");
}

TEST(ListSkipListNames, FileOrderAndBudget) {
  test::TempDir dir;
  const auto ini = dir.File("definitions.ini");
  test::WriteBytes(ini, Text("[Zeta]\nMap=1\n[alpha]\nMap=2\n[Mid]\n"));
  EXPECT_EQ(ListSkipListNames(ini), (Entries{"Zeta", "alpha", "Mid"}));
  EXPECT_TRUE(ListSkipListNames(dir.File("missing.ini")).empty());

  // 16,384 characters, each name counting one more: 163 names of 99 characters use 16,300,
  // leaving 84, so the 164th is cut to 83 and the rest are not offered.
  std::string text;
  for (int i = 0; i < 170; ++i) {
    std::string name = std::to_string(1000 + i);
    name.resize(99, 'n');
    text += "[" + name + "]\nMap=1\n";
  }
  test::WriteBytes(ini, Text(text));
  const auto names = ListSkipListNames(ini);
  ASSERT_EQ(names.size(), 164u);
  EXPECT_EQ(names[162].size(), 99u);
  EXPECT_EQ(names[163], std::string("1163").append(79, 'n'));
}

}  // namespace
}  // namespace quorvane
