/*
 * Runs the program's info, convert, create, enlarge, render and verify commands on UOP map
 * containers and on plain MUL maps built in a temporary folder. Empty sparse containers come from
 * DirectMapFile. ContainerSpec and BuildContainer are used when entries must be set one by one,
 * for example to store one entry zlib-compressed. Results are read back with ReadContainerStrictly
 * and MulOf, so every container a command writes must pass the strict reader and yield exactly the
 * expected MUL image. A map number comes from the file name when the name holds one; otherwise it
 * must come from --number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/mapfile.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

using Bytes = std::vector<std::byte>;

// A container of map n whose image is `mulBytes` long; its data stays a hole in the file.
void MakeContainer(const std::string& path, int facet, std::uint64_t mulBytes) {
  DirectFile file = DirectFile::Create(path, "Create");
  // CreateIn lays out a container for a MUL image of mulBytes bytes of map facet; the map object
  // is closed before the file that holds it.
  DirectMapFile::CreateIn(file, MapFileKind::Uop, facet, mulBytes).Close();
  file.Close();
}

TEST(CliUop, InfoKnowsContainersAndTerMur) {
  TempDir dir;
  // 89,915,392 bytes is 458,752 blocks of 196 bytes, which info reports as 7168 x 4096, that is
  // 896 x 512 blocks.
  MakeContainer(dir.File("map0LegacyMUL.uop"), 0, 89'915'392);
  // 16,056,320 bytes is 160 x 512 blocks of 196 bytes. The container and the plain MUL use this
  // same size, so info must name the same map for each.
  MakeContainer(dir.File("map5LegacyMUL.uop"), 5, 16'056'320);
  MakeSparseFile(dir.File("map5.mul"), 16'056'320);

  auto r = RunCli(
      {"info", dir.File("map0LegacyMUL.uop"), dir.File("map5.mul"), dir.File("map5LegacyMUL.uop")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("map0LegacyMUL.uop") + ": Mondains Legacy (UOP), 7168x4096\n" +
                       dir.File("map5.mul") + ": Ter Mur, 1280x4096\n" +
                       dir.File("map5LegacyMUL.uop") + ": Ter Mur (UOP), 1280x4096\n");
  EXPECT_EQ(r.err, "");

  // --enlarge-table leaves what info prints for these two unchanged.
  r = RunCli({"info", "--enlarge-table", dir.File("map5.mul"), dir.File("map5LegacyMUL.uop")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("map5.mul") + ": Ter Mur, 1280x4096\n" + dir.File("map5LegacyMUL.uop") +
                       ": Ter Mur (UOP), 1280x4096\n");
}

TEST(CliUop, InfoTellsWhatIsWrongWithADamagedContainer) {
  TempDir dir;
  // Seeded random bytes that do not start with "MYP", so the container is rejected for that
  // reason.
  WriteBytes(dir.File("map2LegacyMUL.uop"), RandomBytes(5000, 1));
  MakeSparseFile(dir.File("map4.mul"), 6'421'156);
  const auto r = RunCli({"info", dir.File("map2LegacyMUL.uop"), dir.File("map4.mul")});
  // One unusable file makes info exit 1, but it still prints a line for that file and goes on to
  // the next one.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, dir.File("map2LegacyMUL.uop") + ": Unknown (Custom), ???\n" +
                       dir.File("map4.mul") + ": Tokuno, 1448x1448\n");
  EXPECT_EQ(r.err, "\"" + dir.File("map2LegacyMUL.uop") +
                       "\" is not a usable UOP map container: it does not start with \"MYP\".\n");
}

TEST(CliUop, ConvertBothWays) {
  TempDir dir;
  // Two whole container entries plus one more 196-byte block, so the last entry is only partly
  // filled.
  const Bytes mul = RandomBytes(2 * MapEntryBytes + 196, 2);
  WriteBytes(dir.File("map3.mul"), mul);

  // The number 3 comes from the output name map3LegacyMUL.uop, and MulOf reads the container back
  // as map 3.
  auto r = RunCli({"convert", dir.File("map3.mul"), dir.File("map3LegacyMUL.uop"), "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("map3LegacyMUL.uop"))), 3), mul);

  // Converting back to MUL must give the same bytes, including the exact length of the partly
  // filled last entry.
  r = RunCli({"convert", dir.File("map3LegacyMUL.uop"), dir.File("back.mul"), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("back.mul")), mul);

  // other.uop holds no number in its name, so --number supplies it.
  r = RunCli({"convert", dir.File("map3.mul"), dir.File("other.uop"), "--number", "1", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("other.uop"))), 1), mul);
}

TEST(CliUop, ConvertExitCodes) {
  TempDir dir;
  WriteBytes(dir.File("map3.mul"), RandomBytes(5 * 196, 3));
  // A text file named as a map becomes no container.
  WriteBytes(dir.File("map0.mul"), RandomBytes(24, 4));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the start of what stderr shows
  };
  // Each err is checked as a prefix through rfind(err, 0) == 0; an empty one, as in the two usage
  // errors, matches any stderr.
  const Case cases[] = {
      {{"convert", dir.File("map3.mul"), dir.File("new.uop")},
       1,
       "The map number of the new UOP file is not known!"},
      {{"convert", dir.File("map3.mul"), dir.File("new.uop"), "--number", "12"},
       1,
       "The map number must be between 0 and 9!"},
      {{"convert", dir.File("missing.mul"), dir.File("map3LegacyMUL.uop")},
       3,
       "Cannot open file \"" + dir.File("missing.mul") + "\""},
      {{"convert", dir.File("map0.mul"), dir.File("map0LegacyMUL.uop")},
       1,
       "Not a map: \"" + dir.File("map0.mul") +
           "\" holds 24 bytes, no whole number of 196-byte blocks."},
      {{"convert", dir.File("map3.mul")}, 2, ""},
      {{"convert", dir.File("map3.mul"), dir.File("new.uop"), "--number", "three"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  // None of the failed runs left an output file behind: only the two inputs remain.
  EXPECT_EQ(FolderEntries(dir.Path().string()), (std::vector<std::string>{"map0.mul", "map3.mul"}));
}

TEST(CliUop, CreateWritesTheMapAsAContainerBesideMulStatics) {
  TempDir dir;
  // --uop writes the map as a container, while the statics stay MUL files numbered 5 like the map.
  const auto r = RunCli({"create", "--size", "1280x4096", "--number", "5", "--tile", "12", "--z",
                         "-3", "--map", "--statics", "--uop", "--out", dir.Path().string(), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"map5LegacyMUL.uop", "staidx5.mul", "statics5.mul"}));
  const auto read = ReadContainerStrictly(ReadBytes(dir.File("map5LegacyMUL.uop")));
  EXPECT_EQ(Difference(MulOf(read, 5), CellByCellEmptyMap(*FindGeometry("1280x4096"), 12, -3)), "");
  // 160 x 512 = 81,920 blocks at 12 bytes of index each make 983,040 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir.File("staidx5.mul")), 983'040u);
}

// Enlarge, render and verify take a container wherever they take a map, and give what they
// give for the same map as a MUL file.
TEST(CliUop, EnlargeRenderAndVerifyReadContainers) {
  TempDir dir;
  const MapGeometry& g = *FindGeometry("1448x1448");
  const Bytes mul = PatternMap(g.blocksAcross, g.blocksPerColumn, 21);
  WriteBytes(dir.File("map4.mul"), mul);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, mul);
  // Entry 2 is stored compressed; render must still give the same picture from this container as
  // from the plain ones.
  layout.entries[2] = MapEntryOf(4, 2, std::span(mul).subspan(2 * MapEntryBytes, MapEntryBytes),
                                 true);  // zlib
  WriteBytes(dir.File("zlib.uop"), BuildContainer(layout).bytes);
  // Rebuilt with every entry stored plain, for the container that enlarge, render and verify read.
  layout.entries = MapEntriesOf(4, mul);
  WriteBytes(dir.File("map4LegacyMUL.uop"), BuildContainer(layout).bytes);

  // The output name gives map number 0, and its contents must equal a cell-by-cell enlargement of
  // the plain MUL.
  auto r = RunCli({"enlarge", dir.File("map4LegacyMUL.uop"), dir.File("map0LegacyMUL.uop"), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Difference(MulOf(ReadContainerStrictly(ReadBytes(dir.File("map0LegacyMUL.uop"))), 0),
                       CellByCellEnlargement(mul, g)),
            "");
  // A plain MUL converted into a container whose name holds no number is refused, and no partial
  // big.uop is left.
  r = RunCli({"enlarge", dir.File("map4.mul"), dir.File("big.uop"), "-q"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("The map number of the new UOP file is not known!", 0), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("big.uop")));

  for (const char* map : {"map4.mul", "map4LegacyMUL.uop", "zlib.uop"}) {
    SCOPED_TRACE(map);
    r = RunCli({"render", dir.File(map), "--out", dir.File(std::string(map) + ".png"), "--scale",
                "4", "--height", "1448", "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli({"verify", "--map", dir.File(map), "-q"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 1448 x 1448 is 181 x 181 = 32,761 blocks, and at 196 bytes each that makes 6,421,156 bytes.
    // All three inputs must report this.
    EXPECT_NE(r.out.find(", 1448x1448, 181 x 181 blocks, 6421156 bytes\n"), std::string::npos)
        << r.out;
  }
  // The plain MUL, the plain container and the one with a compressed entry must render to
  // byte-identical pictures.
  const Bytes picture = ReadBytes(dir.File("map4.mul.png"));
  EXPECT_EQ(ReadBytes(dir.File("map4LegacyMUL.uop.png")), picture);
  EXPECT_EQ(ReadBytes(dir.File("zlib.uop.png")), picture);

  Bytes damaged = ReadBytes(dir.File("map4LegacyMUL.uop"));
  damaged[24] = std::byte{1};  // the header's file count
  WriteBytes(dir.File("damaged.uop"), damaged);
  // A container with a changed header makes verify exit 1, with a finding whose text mentions the
  // container.
  r = RunCli({"verify", "--map", dir.File("damaged.uop"), "-q"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("container"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvane::test
