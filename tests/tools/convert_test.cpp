/*
 * Tests ConvertMapFile, which turns a plain MUL map into a UOP container and back again. The round
 * trip is checked byte for byte, including the progress lines it shows. The map number is taken
 * from the request before the target's name, and a container conversion writes out only the map
 * asked for. Every refused conversion throws InputRefused with its exact text and leaves the
 * folder listing unchanged. A missing source throws IoError instead.
 */
#include "tools/convert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/recognition.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

using Bytes = std::vector<std::byte>;

// Runs a conversion with windows that record nothing, for tests that check only files and errors.
void Convert(const ConvertRequest& request) {
  SilentProgress windows;
  ConvertMapFile(request, *windows.Open());
}

TEST(Convert, MulToUopAndBackKeepsEveryByte) {
  TempDir dir;
  // Tokuno at its own size plus one block, which stays as the bytes past a map do.
  const MapGeometry& g = *FindGeometry("1448x1448");
  // The 196 bytes appended below make the source one block longer than the geometry, and that
  // block must survive both directions.
  Bytes mul = PatternMap(g.blocksAcross, g.blocksPerColumn, 5);
  const Bytes extra = RandomBytes(196, 6);
  mul.insert(mul.end(), extra.begin(), extra.end());
  WriteBytes(dir.File("map4.mul"), mul);

  RecordingProgress windows;
  // No number is given, so map 4 has to come from the target name; recording windows let the info
  // and percent calls be checked.
  ConvertMapFile({dir.File("map4.mul"), dir.File("map4LegacyMUL.uop"), std::nullopt},
                 *windows.Open());
  EXPECT_EQ(windows.Of("info"),
            (std::vector<std::string>{"Loading map ...", "Writing UOP file ...", "Done"}));
  EXPECT_EQ(windows.Of("percent").front(), "0");
  EXPECT_EQ(windows.Of("percent").back(), "100");

  const Bytes container = ReadBytes(dir.File("map4LegacyMUL.uop"));
  // A strict read of the container, so a malformed header or table would fail here rather than
  // pass unnoticed.
  const auto read = ReadContainerStrictly(container);
  EXPECT_EQ(read.fileCount, 8u);  // seven whole entries and a short one
  // MulOf joins map 4's entries back together; equality includes the extra trailing block.
  EXPECT_EQ(MulOf(read, 4), mul);
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("map4LegacyMUL.uop")).displayName, "Tokuno (UOP)");

  // No number is asked for, yet the map 4 bytes come back out of the container.
  Convert({dir.File("map4LegacyMUL.uop"), dir.File("back.mul"), std::nullopt});
  EXPECT_EQ(ReadBytes(dir.File("back.mul")), mul);
  // The listing proves no temporary file stays behind after either direction.
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"back.mul", "map4.mul", "map4LegacyMUL.uop"}));
}

TEST(Convert, MapNumberFromTheRequestThenTheName) {
  TempDir dir;
  // One whole entry and one block into the next.
  const Bytes mul = RandomBytes(MapEntryBytes + 196, 7);
  WriteBytes(dir.File("terrain.mul"), mul);
  // "terrain.mul" carries no number, so the target name gives map 2.
  Convert({dir.File("terrain.mul"), dir.File("map2LegacyMUL.uop"), std::nullopt});
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("map2LegacyMUL.uop"))), 2), mul);
  // The requested 5 wins over the 2 in the target's name.
  Convert({dir.File("terrain.mul"), dir.File("map2LegacyMUL.uop"), 5});
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("map2LegacyMUL.uop"))), 5), mul);
  // The target name holds no number and an upper-case extension; the request alone gives 5.
  Convert({dir.File("terrain.mul"), dir.File("Ter Mur.UOP"), 5});
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("Ter Mur.UOP"))), 5), mul);
}

TEST(Convert, UopToMulTakesTheMapAskedFor) {
  TempDir dir;
  const Bytes one = RandomBytes(196, 8), three = RandomBytes(2 * 196, 9);
  ContainerSpec layout;
  // Map 3 is listed first, so taking map 1 below does not depend on entry order.
  layout.entries = {MapEntryOf(3, 0, three), MapEntryOf(1, 0, one)};
  WriteBytes(dir.File("both.uop"), BuildContainer(layout).bytes);
  // Neither the request nor the names give a number, and map 1 is the one written out.
  Convert({dir.File("both.uop"), dir.File("first.mul"), std::nullopt});
  EXPECT_EQ(ReadBytes(dir.File("first.mul")), one);
  Convert({dir.File("both.uop"), dir.File("three.mul"), 3});
  EXPECT_EQ(ReadBytes(dir.File("three.mul")), three);
  // The container holds no map 4, so the refusal names the entry it looked for.
  try {
    Convert({dir.File("both.uop"), dir.File("four.mul"), 4});
    ADD_FAILURE() << "accepted";
  } catch (const InputRefused& e) {
    EXPECT_NE(std::string(e.what()).find("it holds no entry build/map4legacymul/00000000.dat"),
              std::string::npos)
        << e.what();
  }
}

TEST(Convert, RefusalsWriteNothing) {
  TempDir dir;
  const Bytes mul = RandomBytes(5 * 196, 10);
  WriteBytes(dir.File("map1.mul"), mul);
  WriteBytes(dir.File("empty.mul"), Bytes());
  ContainerSpec layout;
  // 5 blocks, 980 bytes, fit in a single entry, so the tables list 1 file.
  layout.entries = MapEntriesOf(1, mul);
  const auto container = BuildContainer(layout).bytes;
  WriteBytes(dir.File("map1LegacyMUL.uop"), container);
  // What is no map, whatever its name: a text file, a map cut short inside a block, and a
  // container whose map ends inside one.
  const std::string text = "not a map, only 24 bytes";
  Bytes textBytes(text.size());
  std::transform(text.begin(), text.end(), textBytes.begin(),
                 [](char c) { return static_cast<std::byte>(c); });
  WriteBytes(dir.File("map0.mul"), textBytes);
  // One byte short: 979 bytes, which end inside the fifth block.
  WriteBytes(dir.File("cut.mul"), Bytes(mul.begin(), mul.end() - 1));
  auto cutLayout = layout;
  // 980 - 100 = 880 bytes, which is 4 blocks and 96 bytes.
  cutLayout.entries = MapEntriesOf(2, Bytes(mul.begin(), mul.end() - 100));
  WriteBytes(dir.File("map2LegacyMUL.uop"), BuildContainer(cutLayout).bytes);
  // Only the header's count is changed, to 9, so it no longer agrees with the single listed entry.
  Bytes damaged = container;
  damaged[24] = std::byte{9};  // file count
  WriteBytes(dir.File("damaged.uop"), damaged);
  // A folder with a container's name, for the case that converts onto it.
  std::filesystem::create_directory(dir.Path() / "folder.uop");
  // Taken once; every refusal below must leave exactly this listing.
  const auto before = FolderEntries(dir.Path().string());

  struct Case {
    const char* source;
    const char* target;
    std::optional<int> number;
    std::string refusal;
  };
  // Refusal texts quote full paths, not bare names.
  const auto quoted = [&](const char* name) { return "\"" + dir.File(name) + "\""; };
  // "new.uop" and the doubled extension give no number. 10 and -1 are outside the map range, UOP
  // to UOP and MUL to MUL are refused, and the last three fail the whole-block check.
  const Case cases[] = {
      {"map1.mul", "new.uop", std::nullopt, std::string(UnknownMapNumberMessage)},
      {"map1.mul", "map1LegacyMUL.uop.uop", std::nullopt, std::string(UnknownMapNumberMessage)},
      {"map1.mul", "map1LegacyMUL.uop", 10, std::string(MapNumberRangeMessage)},
      {"map1.mul", "map1LegacyMUL.uop", -1, std::string(MapNumberRangeMessage)},
      {"map1LegacyMUL.uop", "x.mul", 10, std::string(MapNumberRangeMessage)},
      {"map1LegacyMUL.uop", "map2LegacyMUL.uop", std::nullopt,
       "The source map " + quoted("map1LegacyMUL.uop") + " is a UOP file already!"},
      {"map1.mul", "x.mul", std::nullopt,
       "The source map " + quoted("map1.mul") + " is not a UOP file!"},
      {"empty.mul", "map0LegacyMUL.uop", std::nullopt,
       "The source map " + quoted("empty.mul") + " is empty!"},
      {"damaged.uop", "x.mul", std::nullopt,
       quoted("damaged.uop") +
           " is not a usable UOP map container: its header counts 9 files but its tables "
           "list 1."},
      {"map1.mul", "folder.uop", 1, std::string(ConvertedMapIsFolderMessage)},
      {"map0.mul", "map0LegacyMUL.uop", std::nullopt,
       "Not a map: " + quoted("map0.mul") + " holds 24 bytes, no whole number of 196-byte blocks."},
      {"cut.mul", "map1LegacyMUL.uop", std::nullopt,
       "Not a map: " + quoted("cut.mul") + " holds 979 bytes, no whole number of 196-byte blocks."},
      {"map2LegacyMUL.uop", "x.mul", std::nullopt,
       "Not a map: the container " + quoted("map2LegacyMUL.uop") +
           " holds map 2 of 880 bytes, no whole number of 196-byte blocks."},
  };
  // Each case must be refused with its exact text and must create, change or remove nothing in the
  // folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    try {
      Convert({dir.File(c.source), dir.File(c.target), c.number});
      ADD_FAILURE() << "accepted";
    } catch (const InputRefused& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
    EXPECT_EQ(FolderEntries(dir.Path().string()), before);
  }
  // A missing source is an I/O failure rather than a refusal, and it too writes nothing.
  EXPECT_THROW(Convert({dir.File("missing.mul"), dir.File("map0LegacyMUL.uop"), std::nullopt}),
               IoError);
  EXPECT_EQ(FolderEntries(dir.Path().string()), before);
}

}  // namespace
}  // namespace quorvane::test
