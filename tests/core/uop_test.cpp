/*
 * Tests the UOP layer: HashLittle2 against known results, the names and hashes of a map's entries,
 * and ReadUopContainer on containers built in memory by BuildContainer. Reads go through a
 * UopReader over a byte vector, so a test can build a container, patch fields with PutField and
 * read it again. One test checks where entries, rows and tables are found, and one checks which
 * map is chosen. The last test damages a good container in many ways and expects each to be
 * refused with an InputRefused naming the file and the fault.
 */
#include "core/uop.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/errors.hpp"
#include "core/jenkinshash.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

using test::BuildContainer;
using test::ContainerSpec;
using test::MapEntryBytes;

TEST(JenkinsHash, MatchesLookup3) {
  // Expected values from a separate Python version of hashlittle2 written from Bob Jenkins'
  // description (start 0xdeadbeef + length, mix per 12 bytes, final on the zero-padded last 1
  // to 12 bytes, none for an empty key), results as (b << 32) | c. The first is the value the
  // game's own files carry; "" and the phrase are also the values lookup3.c's driver prints.
  struct Case {
    std::string key;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"build/map4legacymul/00000000.dat", 0xDEA39C8655BA717C},
      {"build/map0legacymul/00000000.dat", 0xDBB7AFA433A3764B},
      {"build/map5legacymul/00000112.dat", 0x89CD4BB813B05FF4},
      {"", 0xDEADBEEFDEADBEEF},
      {"a", 0x582647AC58D68708},
      {"abcdefghijkl", 0x75B50EC04012F87B},  // exactly one block: finalised, not mixed
      {"abcdefghijklm", 0x0F04AB68928128F9},
      {"abcdefghijklmnopqrstuvwx", 0xE0BD774E1B631FEA},
      {"\xFF\x80\x7F", 0x23084B093109DC0F},  // bytes above 0x7F are unsigned
      {"Four score and seven years ago", 0xCE7226E617770551},
  };
  for (const Case& c : cases) EXPECT_EQ(HashLittle2(c.key), c.hash) << c.key;
}

// A name puts the map number and an eight-digit, zero-padded index into a fixed path. Its hash
// matches HashLittle2 of that name in the table above.
TEST(UopNames, MapEntries) {
  EXPECT_EQ(UopMapEntryName(4, 0), "build/map4legacymul/00000000.dat");
  EXPECT_EQ(UopMapEntryName(5, 112), "build/map5legacymul/00000112.dat");
  EXPECT_EQ(UopMapEntryHash(4, 0), 0xDEA39C8655BA717Cu);
}

// Serves reads from the vector, which is captured by reference and so must outlive the reader. A
// read past the end fails ASSERT_LE, which returns from the lambda before the copy.
UopReader ReaderOf(const std::vector<std::byte>& bytes) {
  return [&bytes](std::uint64_t offset, std::span<std::byte> out) {
    ASSERT_LE(offset + out.size(), bytes.size());
    std::memcpy(out.data(), bytes.data() + offset, out.size());
  };
}

// The fixed path is the one every refusal message must quote. With no facet, the reader picks a
// map itself.
UopContainer Read(const std::vector<std::byte>& bytes, std::optional<int> facet = std::nullopt) {
  return ReadUopContainer("maps/map2LegacyMUL.uop", bytes.size(), ReaderOf(bytes), facet);
}

// Writes value little-endian into size bytes starting at at; bytes.at throws rather than writing
// past the end.
void PutField(std::vector<std::byte>& bytes, std::uint64_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.at(at + static_cast<std::uint64_t>(i)) =
        static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  }
}

TEST(UopContainer, FindsEntriesByHashWhereverTheyStand) {
  // Rows out of order, an unused row inside a table's count, tables chained backwards through
  // the file, a data header and an unrelated entry.
  const auto mul = test::RandomBytes(2 * MapEntryBytes + 300, 1);
  ContainerSpec spec;
  spec.capacity = 3;
  spec.entries = test::MapEntriesOf(2, mul);
  spec.entries[1].dataHeader = test::RandomBytes(8, 2);
  spec.entries.push_back(test::OtherEntry(0x1234, 50, 3));
  // Numbers index spec.entries and -1 marks the unused row. The first table lists entries 2 and 3,
  // and the second lists entries 1 and 0, leaving it one free row of its capacity of 3.
  spec.tables = {{2, -1, 3}, {1, 0}};
  spec.tablesBackwards = true;
  const auto built = BuildContainer(spec);

  // mulBytes is the whole map's length, two full entries plus 300, so the third entry unpacks to
  // the remaining 300.
  const UopContainer c = Read(built.bytes);
  EXPECT_EQ(c.facet, 2);
  EXPECT_EQ(c.mulBytes, mul.size());
  EXPECT_EQ(c.capacity, 3u);
  ASSERT_EQ(c.tables.size(), 2u);
  EXPECT_EQ(c.tables[0].offset, built.tableOffsets[0]);
  EXPECT_EQ(c.tables[1].rows.size(), 2u);
  ASSERT_EQ(c.mapEntries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.MapEntry(i).dataOffset, built.dataOffsets[i]) << i;
    EXPECT_EQ(c.MapEntry(i).rowOffset, built.rowOffsets[i]) << i;
  }
  // DataStart skips the eight-byte data header given to entry 1.
  EXPECT_EQ(c.MapEntry(1).DataStart(), built.dataOffsets[1] + 8);
  EXPECT_EQ(c.MapEntry(2).unpackedSize, 300u);
}

// Both maps have an entry 0. With no facet asked, map 1 is chosen even though map 3 comes first in
// the file. Asking for map 3 gets its own length of 100.
TEST(UopContainer, TheFirstMapWithEntryZeroUnlessOneIsAsked) {
  const auto three = test::RandomBytes(100, 4);
  const auto one = test::RandomBytes(200, 5);
  ContainerSpec spec;
  spec.entries = {test::MapEntryOf(3, 0, three), test::MapEntryOf(1, 0, one)};
  const auto built = BuildContainer(spec);
  EXPECT_EQ(Read(built.bytes).facet, 1);
  EXPECT_EQ(Read(built.bytes).mulBytes, 200u);
  EXPECT_EQ(Read(built.bytes, 3).facet, 3);
  EXPECT_EQ(Read(built.bytes, 3).mulBytes, 100u);
}

TEST(UopContainer, RefusesDamagedContainersNamingFileAndFault) {
  // A good container: map 2 of three entries, tables of two rows, an unrelated entry.
  const auto mul = test::RandomBytes(2 * MapEntryBytes + 500, 6);
  ContainerSpec good;
  good.capacity = 2;
  good.entries = test::MapEntriesOf(2, mul);
  good.entries.push_back(test::OtherEntry(0x99, 40, 7));
  const auto goodBuilt = BuildContainer(good);
  ASSERT_NO_THROW(Read(goodBuilt.bytes));
  // The third map entry is row 0 of the second table, which the entry-size case relies on.
  const std::string secondTable =
      "the table at offset " + std::to_string(goodBuilt.tableOffsets[1]);

  using Built = test::BuiltContainer;
  // Each case damages the good container either through its spec before building or through its
  // bytes after building. It also gives the text the message must contain, and the facet to ask
  // for when one is set.
  struct Case {
    const char* name;
    std::function<void(ContainerSpec&)> spec;  // changes the container before it is built
    std::function<void(Built&)> bytes;         // or after
    std::string fault;
    std::optional<int> facet = std::nullopt;
  };
  const auto none = [](ContainerSpec&) {};
  const auto unchanged = [](Built&) {};
  const std::string e0 = "entry build/map2legacymul/00000000.dat";
  const std::string e1 = "entry build/map2legacymul/00000001.dat";
  const std::string e2 = "entry build/map2legacymul/00000002.dat";
  // Fields patched below: header bytes 12 to 19 hold the first table's offset. A table starts with
  // a 4-byte row count and an 8-byte next-table offset. In a row, byte 0 holds the data offset,
  // byte 12 the stored size, byte 20 the hash and byte 32 the compression. The good container
  // lists four files: three map entries and the unrelated one.
  const Case cases[] = {
      {"wrong magic", none, [](Built& b) { b.bytes[1] = std::byte{'Z'}; },
       "it does not start with \"MYP\""},
      {"shorter than a header", none, [](Built& b) { b.bytes.resize(27); },
       "the file is shorter than a container header"},
      {"first table past the end", none,
       [](Built& b) { PutField(b.bytes, 12, b.bytes.size() + 1, 8); },
       "the table at offset " + std::to_string(goodBuilt.bytes.size() + 1) +
           " reaches past the end of the file"},
      {"table cut by the end", none, [](Built& b) { b.bytes.resize(b.tableOffsets[0] + 40); },
       "the table at offset 512 reaches past the end of the file"},
      {"table inside the header", none, [](Built& b) { PutField(b.bytes, 12, 4, 8); },
       "the table at offset 4 lies inside the header"},
      {"next table past the end", none,
       [](Built& b) { PutField(b.bytes, b.tableOffsets[1] + 4, 1ull << 40, 8); },
       "the table at offset 1099511627776 reaches past the end of the file"},
      {"loop of tables", none,
       [](Built& b) { PutField(b.bytes, b.tableOffsets[1] + 4, b.tableOffsets[0], 8); },
       "its tables form a loop back to the table at offset 512"},
      {"table pointing at itself", none,
       [](Built& b) { PutField(b.bytes, b.tableOffsets[0] + 4, b.tableOffsets[0], 8); },
       "its tables form a loop back to the table at offset 512"},
      {"more rows than room", none, [](Built& b) { PutField(b.bytes, b.tableOffsets[0], 3, 4); },
       "the table at offset 512 lists 3 rows but has room for 2"},
      {"entry past the end", none,
       [](Built& b) { PutField(b.bytes, b.rowOffsets[1], b.bytes.size() - 10, 8); },
       "row 1 of the table at offset 512 points past the end of the file"},
      {"entry size past the end", none,
       [](Built& b) { PutField(b.bytes, b.rowOffsets[2] + 12, 0xFFFFFFFF, 4); },
       "row 0 of " + secondTable + " points past the end of the file"},
      {"file count too high", [](ContainerSpec& s) { s.fileCount = 5; }, unchanged,
       "its header counts 5 files but its tables list 4"},
      {"file count too low", [](ContainerSpec& s) { s.fileCount = 3; }, unchanged,
       "its header counts 3 files but its tables list 4"},
      {"entry missing in the middle",
       [](ContainerSpec& s) { s.entries.erase(s.entries.begin() + 1); }, unchanged,
       e1 + " is missing while " + e2 + " is present"},
      {"stored and unpacked sizes differ", none,
       [](Built& b) { PutField(b.bytes, b.rowOffsets[1] + 12, MapEntryBytes - 1, 4); },
       e1 + " is stored in 802815 bytes but holds 802816 without compression"},
      {"unknown compression", none, [](Built& b) { PutField(b.bytes, b.rowOffsets[0] + 32, 2, 2); },
       e0 + " uses an unknown compression (2)"},
      {"short entry in the middle",
       [](ContainerSpec& s) { s.entries[1] = test::MapEntryOf(2, 1, test::RandomBytes(1000, 8)); },
       unchanged, e1 + " holds 1000 bytes where every entry but the last holds 802816"},
      {"empty last entry",
       [](ContainerSpec& s) { s.entries[2] = test::MapEntryOf(2, 2, std::vector<std::byte>()); },
       unchanged, e2 + " holds 0 bytes where the last entry holds 1 to 802816"},
      {"entry listed twice",
       [](ContainerSpec& s) {
         // Entry 1 appears in both the first and the third table.
         s.tables = {{0, 1}, {2, 3}, {1}};
       },
       unchanged, e1 + " is listed twice"},
      {"no map at all", none,
       [](Built& b) {
         // Overwrites the hash of all three map entries, so no row names entry 0 of any map.
         for (const auto row : {b.rowOffsets[0], b.rowOffsets[1], b.rowOffsets[2]}) {
           PutField(b.bytes, row + 20, 0x5151 + row, 8);
         }
       },
       "it holds no entry 0 of map0 to map9"},
      {"map asked for is absent", none, unchanged,
       "it holds no entry build/map3legacymul/00000000.dat", 3},
      {"entry inside another", none,
       [](Built& b) { PutField(b.bytes, b.rowOffsets[2], b.dataOffsets[1] + 10, 8); },
       e1 + " shares bytes with the header, a table or another entry"},
      {"entry over a table", none,
       [](Built& b) { PutField(b.bytes, b.rowOffsets[2], b.tableOffsets[1] + 12, 8); },
       e2 + " shares bytes with the header, a table or another entry"},
      {"entry over the header", none, [](Built& b) { PutField(b.bytes, b.rowOffsets[0], 20, 8); },
       e0 + " shares bytes with the header, a table or another entry"},
  };
  // Each case starts from a fresh copy of the good spec, so damage never carries over from one
  // case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerSpec spec = good;
    c.spec(spec);
    Built built = BuildContainer(spec);
    c.bytes(built);
    try {
      Read(built.bytes, c.facet);
      ADD_FAILURE() << "accepted";
    } catch (const InputRefused& e) {
      const std::string text = e.what();
      // rfind at position 0 checks that the message starts with the quoted path and the fixed
      // lead-in.
      EXPECT_EQ(text.rfind("\"maps/map2LegacyMUL.uop\" is not a usable UOP map container: ", 0), 0u)
          << text;
      EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace quorvane
