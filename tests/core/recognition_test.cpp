#include "core/recognition.hpp"

#include <gtest/gtest.h>

#include "core/fileio.hpp"
#include "core/mapfile.hpp"
#include "support/fixtures.hpp"

namespace quorvane {
namespace {

// One row gives the identity fed to both tables and the answer each must give. The tables disagree
// on some sizes, so each table gets its own pair.
struct Case {
  const char* name;
  std::uint64_t size;
  const char* mainName;
  const char* mainSize;
  const char* enlargeName;
  const char* enlargeSize;
};

// Identification is by name and size alone, so the tables are tested on identities directly.
TEST(Recognition, BothTables) {
  // Names match without regard to ASCII case, but sizes must match exactly. Each of these falls to
  // unknown: one byte more than a known size, a known size under another map's name, a longer
  // name, and a size 2^32 above a known one. The rows for 77,170,884 and 77,108,927 are known to
  // only one table each.
  const Case cases[] = {
      {"map0.mul", 89'915'392, "Mondains Legacy", "7168x4096", "Mondains Legacy", "7168x4096"},
      {"MAP0.MUL", 77'070'336, "Felucca+Trammel", "6144x4096", "Felucca+Trammel", "6144x4096"},
      {"Map0.Mul", 77'070'336, "Felucca+Trammel", "6144x4096", "Felucca+Trammel", "6144x4096"},
      {"map0.mul", 77'170'884, "Felucca+Trammel (Moria?)", "6144x4096", "Unknown", "???"},
      {"map0.mul", 77'108'927, "Unknown (Custom)", "???", "Felucca+Trammel (Unknown version)",
       "6144x4096"},
      {"map1.mul", 77'070'336, "Unknown (Custom)", "???", "Unknown", "???"},
      {"map1.mul", 89'915'392, "Mondains Legacy (Patch 6.0.x.x)", "7168x4096",
       "Mondains Legacy (Patch 6.0.x.x)", "7168x4096"},
      {"map2.mul", 11'289'600, "Ilshenar", "2304x1600", "Ilshenar", "2304x1600"},
      {"map3.mul", 16'056'320, "Malas", "2560x2048", "Malas", "2560x2048"},
      {"map4.mul", 6'421'156, "Tokuno", "1448x1448", "Tokuno", "1448x1448"},
      {"map4.mul", 6'421'157, "Unknown (Custom)", "???", "Unknown", "???"},
      {"map5.mul", 16'056'320, "Ter Mur", "1280x4096", "Ter Mur", "1280x4096"},
      {"MAP5.MUL", 16'056'320, "Ter Mur", "1280x4096", "Ter Mur", "1280x4096"},
      {"map5.mul", 16'056'321, "Unknown (Custom)", "???", "Unknown", "???"},
      {"map5.mul", 11'289'600, "Unknown (Custom)", "???", "Unknown", "???"},
      {"felucca.mul", 77'070'336, "Unknown (Custom)", "???", "Unknown", "???"},
      {"map0.mul.bak", 77'070'336, "Unknown (Custom)", "???", "Unknown", "???"},
      {"map0.mul", 77'070'336ULL + (1ULL << 32), "Unknown (Custom)", "???", "Unknown", "???"},
  };
  for (const auto& c : cases) {
    const FileIdentity id{c.name, c.size};
    const auto main = Recognise(MainWindowMaps, id);
    EXPECT_EQ(main.displayName, c.mainName) << c.name << " " << c.size;
    EXPECT_EQ(main.sizeText, c.mainSize) << c.name << " " << c.size;
    const auto enlarge = Recognise(EnlargementMaps, id);
    EXPECT_EQ(enlarge.displayName, c.enlargeName) << c.name << " " << c.size;
    EXPECT_EQ(enlarge.sizeText, c.enlargeSize) << c.name << " " << c.size;
  }
  // No identity at all (nullopt) gets each table's unknown answer.
  EXPECT_EQ(Recognise(MainWindowMaps, std::nullopt).displayName, "Unknown (Custom)");
  EXPECT_EQ(Recognise(EnlargementMaps, std::nullopt).displayName, "Unknown");
}

TEST(Recognition, IdentifiesFilesOnDisk) {
  test::TempDir dir;
  // A sparse file reaches the Tokuno size without its bytes being written, and the upper-case name
  // still matches.
  test::MakeSparseFile(dir.File("MAP4.MUL"), 6'421'156);
  // A folder with a known map's name, so that the name alone is shown not to be enough.
  std::filesystem::create_directory(dir.Path() / "map2.mul");

  const auto r = Recognise(MainWindowMaps, dir.File("MAP4.MUL"));
  EXPECT_EQ(r.displayName, "Tokuno");
  EXPECT_EQ(r.sizeText, "1448x1448");

  // A wildcard takes the first match (names that differ only in case match alike where the
  // system ignores case); a folder is an entry but never a known map.
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("*4.MUL")).displayName, "Tokuno");
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("MAP4.M?L")).sizeText, "1448x1448");
  const auto folder = IdentifyFile(dir.File("map2.mul"));
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->name, "map2.mul");
  EXPECT_EQ(Recognise(MainWindowMaps, folder).sizeText, "???");

  EXPECT_FALSE(IdentifyFile(dir.File("missing.mul")).has_value());
  EXPECT_FALSE(IdentifyFile("").has_value());
  EXPECT_EQ(Recognise(EnlargementMaps, dir.File("missing.mul")).displayName, "Unknown");
}

// A container is known by the number of its map and the length of the map's image, never by
// its name or file size.
TEST(Recognition, ContainersByMapNumberAndLength) {
  // A null name or size stands for the table's unknown answer, which differs between the two
  // tables.
  struct ContainerCase {
    int facet;
    std::uint64_t mapBytes;
    const char* name;
    const char* size;
  };
  // Only facet and mapBytes vary. For facet 0, a map one byte short is unknown, and so is
  // 77,070,336, which names Felucca+Trammel for a MUL file. Facets 6 and -1 are unknown.
  const ContainerCase cases[] = {
      {0, 89'915'392, "Mondains Legacy (UOP)", "7168x4096"},
      {0, 89'915'392 + 196, "Mondains Legacy (UOP)", "7168x4096"},  // a block past the map
      {0, 89'915'391, nullptr, nullptr},
      {0, 77'070'336, nullptr, nullptr},
      {1, 89'915'392, "Mondains Legacy (Patch 6.0.x.x) (UOP)", "7168x4096"},
      {2, 11'289'600, "Ilshenar (UOP)", "2304x1600"},
      {3, 16'056'320, "Malas (UOP)", "2560x2048"},
      {4, 6'421'156, "Tokuno (UOP)", "1448x1448"},
      {4, 6'421'155, nullptr, nullptr},
      {5, 16'056'320, "Ter Mur (UOP)", "1280x4096"},
      {6, 89'915'392, nullptr, nullptr},
      {-1, 89'915'392, nullptr, nullptr},  // damaged
  };
  for (const ContainerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.facet) + " " + std::to_string(c.mapBytes));
    // The name and file size are fixed at values that would make a MUL file Mondains Legacy, so
    // every answer here must come from the container fields.
    const FileIdentity id{"map0.mul", 89'915'392, true, c.facet, c.mapBytes};
    const auto main = Recognise(MainWindowMaps, id);
    const auto enlarge = Recognise(EnlargementMaps, id);
    EXPECT_EQ(main.displayName, c.name ? c.name : "Unknown (Custom)");
    EXPECT_EQ(main.sizeText, c.size ? c.size : "???");
    EXPECT_EQ(enlarge.displayName, c.name ? c.name : "Unknown");
    EXPECT_EQ(enlarge.sizeText, c.size ? c.size : "???");
  }
}

TEST(Recognition, ExaminesContainersOnDisk) {
  test::TempDir dir;
  {
    // Only the header and table are written; the map's bytes stay a hole in the file.
    DirectFile file = DirectFile::Create(dir.File("terrain.bin"), "Create");
    // The map image is declared as 89,915,392 bytes long, so IdentifyFile must take facet and
    // length from the header and table, not from the file's size.
    DirectMapFile::CreateIn(file, MapFileKind::Uop, 0, 89'915'392).Close();
    file.Close();
  }
  const auto id = IdentifyFile(dir.File("terrain.bin"));
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(id->container);
  EXPECT_EQ(id->facet, 0);
  EXPECT_EQ(id->mapBytes, 89'915'392u);
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("terrain.bin")).displayName,
            "Mondains Legacy (UOP)");
  // A wildcard path reaches containers too.
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("terr*.bin")).sizeText, "7168x4096");

  // A damaged container is nothing, whatever its name and size say.
  const auto fileStarting = [&](std::vector<std::byte> start) {
    // Writes the start of the file, then sets it to the Mondains Legacy size, so only the first
    // bytes decide; resize_file fills the rest with zeros.
    test::WriteBytes(dir.File("map0.mul"), start);
    std::filesystem::resize_file(dir.File("map0.mul"), 89'915'392);
  };
  // "MYP" and a zero mark the file as a container, but the zeros after it hold no readable
  // container, so the identity is unknown.
  fileStarting({std::byte{'M'}, std::byte{'Y'}, std::byte{'P'}, std::byte{0}});
  EXPECT_TRUE(IdentifyFile(dir.File("map0.mul"))->container);
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("map0.mul")).displayName, "Unknown (Custom)");

  // Without the magic a MUL file is known by name and size as ever.
  fileStarting({std::byte{'M'}, std::byte{'Y'}, std::byte{'Q'}, std::byte{0}});
  // With one letter of the magic changed, the file is no longer a container.
  EXPECT_FALSE(IdentifyFile(dir.File("map0.mul"))->container);
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("map0.mul")).displayName, "Mondains Legacy");
}

TEST(Recognition, AsciiLowerChangesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower("MAP0.MUL"), "map0.mul");
  // Bytes above 0x7F are left as they are, so only the final X is lowered.
  EXPECT_EQ(AsciiLower("\xC3\x89X"), "\xC3\x89x");
}

}  // namespace
}  // namespace quorvane
