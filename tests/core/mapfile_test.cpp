/*
 * Tests MapImage, which loads a whole map as plain MUL bytes from a MUL file or UOP container and
 * writes it back through a ByteSink. It also tests MapForm, which streams a map window by window
 * from a source to a sink, and DirectMapFile, which reads and writes the MUL bytes of a file in
 * place. Helpers collect sink output into memory and map MUL offsets to container file offsets, so
 * expected files, with their rewritten Adler-32 checksums, can be built by hand. BuildContainer
 * lays out entries, tables, data headers and gaps as a ContainerSpec asks, and
 * ReadContainerStrictly parses the result back for comparison.
 */
#include "core/mapfile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/errors.hpp"
#include "core/outputs.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

using test::BuildContainer;
using test::ContainerSpec;
using test::MapEntryBytes;
using test::ReadBytes;
using test::ReadContainerStrictly;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::byte>;

Bytes AsVector(std::span<const std::byte> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Bytes written through a sink, at their offsets.
struct CollectedFile {
  Bytes bytes;
  ByteSink Sink() {
    return [this](std::uint64_t offset, std::span<const std::byte> part) {
      // Grows to cover every write, so parts may arrive in any order; bytes that no part has
      // covered yet read as zero from resize.
      if (bytes.size() < offset + part.size()) bytes.resize(offset + part.size());
      if (!part.empty()) std::memcpy(bytes.data() + offset, part.data(), part.size());
    };
  }
};

// The file an image makes, as the commands write it: through its sink.
Bytes Written(const MapImage& image) {
  CollectedFile file;
  image.WriteTo(file.Sink());
  return file.bytes;
}

// Where MUL offset `offset` of a built map container stands in its file.
std::uint64_t FileOffset(const test::BuiltContainer& built, const ContainerSpec& layout,
                         std::uint64_t offset) {
  // Each map entry carries MapEntryBytes of MUL bytes, so offset MapEntryBytes + 5 lands 5 bytes
  // into entry 1's stored data, after that entry's data header.
  const std::size_t entry = offset / MapEntryBytes;
  return built.dataOffsets[entry] + layout.entries[entry].dataHeader.size() +
         offset % MapEntryBytes;
}

void PutU32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  // Stores the value lowest byte first; at() throws if the four bytes would run past the vector.
  for (int i = 0; i < 4; ++i) {
    bytes.at(at + static_cast<std::uint64_t>(i)) =
        static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  }
}

// Map 3 of three entries with everything a writer must keep around them: tables of two rows
// chained backwards, rows out of order, a data header, unrelated entries before and after the
// map's, and bytes of no entry after every entry's data.
struct Furnished {
  // 2*MapEntryBytes+1000 bytes make three map entries, the last only 1000 bytes long.
  Bytes mul = test::RandomBytes(2 * MapEntryBytes + 1000, 11);
  ContainerSpec layout;
  test::BuiltContainer built;
  Furnished() {
    layout.capacity = 2;
    layout.entries = test::MapEntriesOf(3, mul);
    layout.entries[2].dataHeader = test::RandomBytes(12, 12);
    layout.entries.push_back(test::OtherEntry(0xABCDEF, 3000, 13));
    layout.entries.push_back(test::OtherEntry(0x123456, 70, 14));
    // Each list names the entries in one table's rows; entries 3 and 4 are the unrelated ones
    // pushed above, and with capacity 2 the table {4} leaves one row free.
    layout.tables = {{3, 1}, {2, 0}, {4}};
    layout.tablesBackwards = true;
    layout.gap = 24;
    built = BuildContainer(layout);
  }
};

TEST(MapImage, MulRoundTripsThroughANewContainer) {
  // The lengths sit around entry boundaries: one byte, one block, one short of an entry, exactly
  // one entry, one block past it, and several entries plus a remainder.
  const std::uint64_t lengths[] = {
      1, 196, MapEntryBytes - 1, MapEntryBytes, MapEntryBytes + 196, 3 * MapEntryBytes + 5};
  for (const std::uint64_t length : lengths) {
    SCOPED_TRACE(length);
    TempDir dir;
    const Bytes mul = test::RandomBytes(length, static_cast<std::uint32_t>(length));
    WriteBytes(dir.File("map3.mul"), mul);
    MapImage image = MapImage::Load(dir.File("map3.mul"));
    EXPECT_EQ(image.Kind(), MapFileKind::Mul);
    EXPECT_EQ(Written(image), mul);

    image.ConvertTo(MapFileKind::Uop, 3);
    const Bytes container = Written(image);
    EXPECT_EQ(container.size(), image.FileBytes());
    const auto read = ReadContainerStrictly(container);
    // Rounds up: 3*MapEntryBytes+5 needs 4 entries, while exactly MapEntryBytes needs 1.
    const std::uint32_t entries =
        static_cast<std::uint32_t>((length + MapEntryBytes - 1) / MapEntryBytes);
    // A new container gets a single table of capacity 1000, whose used rows equal the entry count.
    EXPECT_EQ(read.capacity, 1000u);
    EXPECT_EQ(read.fileCount, entries);
    EXPECT_EQ(read.usedRows, std::vector<std::uint32_t>{entries});
    EXPECT_EQ(test::MulOf(read, 3), mul);
    for (const auto& [hash, entry] : read.entries) {
      EXPECT_TRUE(entry.adlerMatches);
      EXPECT_EQ(entry.compression, 0);
    }
    // The first table where writers put it, after the padded header.
    EXPECT_EQ(std::to_integer<int>(container[12]), 0x00);
    EXPECT_EQ(std::to_integer<int>(container[13]), 0x02);

    WriteBytes(dir.File("map3LegacyMUL.uop"), container);
    // Loading the container back takes the facet from the name map3LegacyMUL.uop. It must write
    // the same container byte for byte before converting back to MUL.
    MapImage back = MapImage::Load(dir.File("map3LegacyMUL.uop"));
    EXPECT_EQ(back.Kind(), MapFileKind::Uop);
    EXPECT_EQ(back.Facet(), 3);
    EXPECT_EQ(AsVector(back.Bytes()), mul);
    EXPECT_EQ(Written(back), container);
    back.ConvertTo(MapFileKind::Mul);
    EXPECT_EQ(Written(back), mul);
  }
}

TEST(MapImage, UnchangedContainersAreWrittenBackByteForByte) {
  struct Case {
    const char* name;
    std::uint32_t capacity;
    std::vector<std::vector<int>> tables;
    bool backwards;
  };
  // The layouts vary table capacity, row order and table chaining; a data header, an unrelated
  // entry and a 3-byte gap are present in every case.
  const Case cases[] = {
      {"one row a table", 1, {{2}, {0}, {1}, {3}}, false},
      {"two rows, backwards", 2, {{1, 3}, {0, 2}}, true},
      {"one large table out of order", 1000, {{3, 2, 0, 1}}, false},
  };
  const Bytes mul = test::RandomBytes(2 * MapEntryBytes + 7, 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerSpec layout;
    layout.capacity = c.capacity;
    layout.entries = test::MapEntriesOf(0, mul);
    layout.entries[0].dataHeader = test::RandomBytes(4, 22);
    layout.entries.push_back(test::OtherEntry(77, 500, 23));
    layout.tables = c.tables;
    layout.tablesBackwards = c.backwards;
    layout.gap = 3;
    const auto built = BuildContainer(layout);
    TempDir dir;
    WriteBytes(dir.File("map0LegacyMUL.uop"), built.bytes);
    const MapImage image = MapImage::Load(dir.File("map0LegacyMUL.uop"));
    EXPECT_EQ(AsVector(image.Bytes()), mul);
    // Unchanged means the writer must reproduce every byte, not just an equivalent container:
    // table order, free rows, gaps and the other entry's data.
    EXPECT_EQ(Written(image), built.bytes);
    // And put in place as a command's output, as a new map is.
    {
      // A CommandOutputs made without locks still writes and commits the copy here.
      CommandOutputs outputs;
      Output& output = outputs.Add(dir.File("copy.uop"), "Save", OutputMode::ToFile);
      image.WriteTo([&](std::uint64_t offset, std::span<const std::byte> bytes) {
        output.WriteAt(offset, bytes);
      });
      outputs.Commit();
    }
    EXPECT_EQ(ReadBytes(dir.File("copy.uop")), built.bytes);
  }
}

// A map written a window at a time comes out as the one written from its whole image, and
// every byte of the image is asked for once, in windows of whole blocks.
TEST(MapForm, WritingWindowByWindowMatchesWritingTheWholeImage) {
  const Furnished furnished;
  const Bytes mul = test::RandomBytes(2 * MapEntryBytes + 500, 31);
  ContainerSpec reversed;
  reversed.capacity = 3;
  reversed.entries = test::MapEntriesOf(0, mul);
  reversed.tables = {{2, 1, 0}};
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"MUL file", mul},
      {"MUL file shorter than a window", test::RandomBytes(5 * 196 + 3, 32)},
      {"container with everything kept", furnished.built.bytes},
      {"container with entries in reverse", BuildContainer(reversed).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("map.bin");
    WriteBytes(path, c.file);
    // The file is opened as a direct map so the source can read any window of its MUL bytes.
    const DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadOnly, "Read");
    std::vector<int> asked(static_cast<std::size_t>(map.Size()), 0);
    CollectedFile streamed;
    map.Form().Write(
        map.Size(),
        [&](std::uint64_t offset, std::span<std::byte> out) {
          // Windows start on 196-byte block bounds and hold whole blocks, except a last one that
          // ends at the map's size.
          EXPECT_EQ(offset % 196, 0u);
          EXPECT_TRUE(out.size() % 196 == 0 || offset + out.size() == map.Size());
          for (std::size_t i = 0; i < out.size(); ++i) ++asked[offset + i];
          map.ReadAt(offset, out);
        },
        streamed.Sink());
    // Every byte is asked for exactly once: the count of ones must equal the size.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 1), static_cast<long>(asked.size()));
    EXPECT_EQ(streamed.bytes, Written(MapImage::Load(path)));
    // Streaming the file's own form rebuilds it unchanged, with kept entries, gaps and all.
    EXPECT_EQ(streamed.bytes, c.file);

    // And as a new container, window by window and whole.
    MapImage image = MapImage::Load(path);
    image.ConvertTo(MapFileKind::Uop, 4);
    CollectedFile fresh;
    // NewContainer(4) with the same source must give what converting the loaded image to a facet-4
    // container writes.
    MapForm::NewContainer(4).Write(
        map.Size(),
        [&](std::uint64_t offset, std::span<std::byte> out) { map.ReadAt(offset, out); },
        fresh.Sink());
    EXPECT_EQ(fresh.bytes, Written(image));
  }
}

// A failure on either side of a windowed write ends it with that failure: the windows after it
// are neither asked for nor written, and the writing thread, which the failing side outpaced,
// touches nothing of the write once it has failed.
TEST(MapForm, AFailureOnEitherSideEndsTheWrite) {
  using namespace std::chrono_literals;
  // Six windows of MapEntryBytes each; failing at offset 2*MapEntryBytes makes the third window
  // the one that fails.
  constexpr std::uint64_t Windows = 6;
  struct Case {
    const char* name;
    bool container;
    bool sourceFails;  // otherwise the sink
  };
  const Case cases[] = {
      {"MUL file, source", false, true},
      {"MUL file, sink", false, false},
      {"container, source", true, true},
      {"container, sink", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapForm form = c.container ? MapForm::NewContainer(2) : MapForm();
    std::mutex mutex;
    int written = 0;  // the sink runs on the writing thread
    int asked = 0;
    try {
      form.Write(
          Windows * MapEntryBytes,
          [&](std::uint64_t offset, std::span<std::byte> out) {
            ++asked;
            if (c.sourceFails && offset == 2 * MapEntryBytes) throw IoError("the source failed");
            std::fill(out.begin(), out.end(), std::byte{1});
          },
          [&](std::uint64_t, std::span<const std::byte>) {
            // Slow, so that windows queue up behind it.
            std::this_thread::sleep_for(5ms);
            const std::lock_guard lock(mutex);
            if (!c.sourceFails && written == 1) throw IoError("the sink failed");
            ++written;
          });
      ADD_FAILURE() << "the write did not fail";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.sourceFails ? "the source failed" : "the sink failed");
    }
    if (c.sourceFails) {
      // The source is asked for windows 0, 1 and 2 and no more; at most the two good windows reach
      // the sink, fewer if the failure overtook them.
      EXPECT_EQ(asked, 3);
      EXPECT_LE(written, 2);
    } else {
      // The sink throws on its second call, so exactly one window is written, and the source stops
      // before all six windows are asked for.
      EXPECT_EQ(written, 1);
      EXPECT_LT(asked, static_cast<int>(Windows));
    }
  }
}

TEST(MapImage, ChangedCellsChangeOnlyTheirBytesAndChecksums) {
  const Furnished f;
  TempDir dir;
  WriteBytes(dir.File("map3LegacyMUL.uop"), f.built.bytes);
  MapImage image = MapImage::Load(dir.File("map3LegacyMUL.uop"));
  Bytes expected = f.built.bytes;
  // Offset 5, the last byte of entry 0 and, since the MUL is 2*MapEntryBytes+1000 long, its very
  // last byte.
  for (const std::uint64_t at : {std::uint64_t{5}, MapEntryBytes - 1, 2 * MapEntryBytes + 999}) {
    image.Bytes()[at] ^= std::byte{0x5A};
    expected[FileOffset(f.built, f.layout, at)] ^= std::byte{0x5A};
  }
  // All three checksums are recomputed over the expected data, placed 28 bytes into each entry's
  // row; for entry 1, which nothing touched, this reproduces the value already there.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto start = f.built.dataOffsets[i] + f.layout.entries[i].dataHeader.size();
    PutU32(expected, f.built.rowOffsets[i] + 28,
           test::Adler32Of(std::span(expected).subspan(start, f.layout.entries[i].stored.size())));
  }
  EXPECT_EQ(Written(image), expected);
}

TEST(MapImage, CompressedEntriesAreReadAndWrittenUncompressed) {
  Furnished f;
  for (std::size_t i = MapEntryBytes; i < 2 * MapEntryBytes; ++i) {
    f.mul[i] = static_cast<std::byte>((i / 196) & 0xFF);  // what zlib can make smaller
  }
  f.layout.entries[1] =
      test::MapEntryOf(3, 1, std::span(f.mul).subspan(MapEntryBytes, MapEntryBytes), true);
  // Guards the premise of the test: if the stored form were not smaller, the case would test
  // nothing compressed.
  ASSERT_LT(f.layout.entries[1].stored.size(), MapEntryBytes);
  f.built = BuildContainer(f.layout);
  TempDir dir;
  WriteBytes(dir.File("c.uop"), f.built.bytes);
  const MapImage image = MapImage::Load(dir.File("c.uop"));
  EXPECT_EQ(AsVector(image.Bytes()), f.mul);

  const auto read = ReadContainerStrictly(Written(image));
  EXPECT_EQ(test::MulOf(read, 3), f.mul);
  // Five entries in tables of two rows give counts 2, 2 and 1.
  EXPECT_EQ(read.usedRows, (std::vector<std::uint32_t>{2, 2, 1}));
  for (const auto& [hash, entry] : read.entries) {
    EXPECT_EQ(entry.compression, 0);
    EXPECT_TRUE(entry.adlerMatches);
  }
  // The unrelated entries and entry 2's 12-byte data header come through the rewrite untouched.
  EXPECT_EQ(read.entries.at(0xABCDEF).data, f.layout.entries[3].stored);
  EXPECT_EQ(read.entries.at(0x123456).data, f.layout.entries[4].stored);
  EXPECT_EQ(read.entries.at(test::MapEntryOf(3, 2, Bytes()).hash).dataHeaderLength, 12u);
}

TEST(MapImage, DamagedZlibEntryIsRefused) {
  Furnished f;
  auto entry = test::MapEntryOf(3, 1, std::span(f.mul).subspan(MapEntryBytes, MapEntryBytes), true);
  // Corrupts a middle byte and cuts 8 bytes off the end so unpacking fails; Load must refuse with
  // InputRefused naming the entry.
  entry.stored[entry.stored.size() / 2] ^= std::byte{0xFF};
  entry.stored.resize(entry.stored.size() - 8);
  f.layout.entries[1] = entry;
  TempDir dir;
  WriteBytes(dir.File("c.uop"), BuildContainer(f.layout).bytes);
  try {
    MapImage::Load(dir.File("c.uop"));
    ADD_FAILURE() << "accepted";
  } catch (const InputRefused& e) {
    EXPECT_NE(
        std::string(e.what()).find("entry build/map3legacymul/00000001.dat cannot be unpacked"),
        std::string::npos)
        << e.what();
  }
}

TEST(MapImage, TablesCountExactlyTheirFilledRowsAfterAnyChange) {
  Furnished f;
  // -1 marks a row left empty; the written tables must count only filled rows, giving 1, 1, 2, 1.
  f.layout.tables = {{-1, 3}, {1, -1}, {2, 0}, {4}};  // unused rows inside the counts
  f.layout.capacity = 2;
  f.built = BuildContainer(f.layout);
  TempDir dir;
  WriteBytes(dir.File("c.uop"), f.built.bytes);
  MapImage image = MapImage::Load(dir.File("c.uop"));
  EXPECT_EQ(ReadContainerStrictly(Written(image)).usedRows,
            (std::vector<std::uint32_t>{1, 1, 2, 1}));

  // Growing: entries 3 to 5 take the free rows in chain order, entry 6 a new table at the end.
  image.Resize(6 * MapEntryBytes + 1);
  auto read = ReadContainerStrictly(Written(image));
  EXPECT_EQ(read.usedRows, (std::vector<std::uint32_t>{2, 2, 2, 2, 1}));
  EXPECT_EQ(read.fileCount, 9u);
  Bytes grown = f.mul;
  grown.resize(6 * MapEntryBytes + 1);
  EXPECT_EQ(test::MulOf(read, 3), grown);
  EXPECT_EQ(read.entries.at(0xABCDEF).data, f.layout.entries[3].stored);

  // Shrinking: the entries past the end leave their rows and their bytes.
  image.Resize(MapEntryBytes + 1);
  const Bytes shrunk = Written(image);
  read = ReadContainerStrictly(shrunk);
  EXPECT_EQ(read.usedRows, (std::vector<std::uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(read.fileCount, 4u);
  EXPECT_EQ(test::MulOf(read, 3), Bytes(f.mul.begin(), f.mul.begin() + MapEntryBytes + 1));
  EXPECT_LT(shrunk.size(), f.built.bytes.size() - MapEntryBytes);
}

TEST(MapImage, UopNameWithoutMagicIsRefusedWhateverElseHolds) {
  TempDir dir;
  const Bytes mul = test::RandomBytes(4000, 31);
  WriteBytes(dir.File("map1LegacyMUL.UOP"), mul);
  // The name ends in .UOP but the bytes are plain MUL. Load, Open and ExamineMapFile all refuse;
  // the message is checked for the last.
  EXPECT_THROW(MapImage::Load(dir.File("map1LegacyMUL.UOP")), InputRefused);
  EXPECT_THROW(DirectMapFile::Open(dir.File("map1LegacyMUL.UOP"), OpenMode::ReadOnly, "Read"),
               InputRefused);
  try {
    ExamineMapFile(dir.File("map1LegacyMUL.UOP"));
    ADD_FAILURE() << "accepted";
  } catch (const InputRefused& e) {
    EXPECT_EQ(std::string(e.what()), "\"" + dir.File("map1LegacyMUL.UOP") +
                                         "\" is not a usable UOP map container: it does not "
                                         "start with \"MYP\".");
  }

  // A container is one by its content, whatever its name.
  ContainerSpec layout;
  layout.entries = test::MapEntriesOf(1, mul);
  WriteBytes(dir.File("map1.mul"), BuildContainer(layout).bytes);
  // map1.mul holds a container, so its kind is Uop even though the name is no UOP name. mulBytes
  // counts the 4000 MUL bytes inside, while fileBytes counts the whole container.
  const MapFileSummary summary = ExamineMapFile(dir.File("map1.mul"));
  EXPECT_EQ(summary.kind, MapFileKind::Uop);
  EXPECT_EQ(summary.facet, 1);
  EXPECT_EQ(summary.mulBytes, 4000u);
  EXPECT_EQ(summary.fileBytes, BuildContainer(layout).bytes.size());
  EXPECT_EQ(ExamineMapFile(dir.File("map1.mul")).kind, MapFileKind::Uop);

  WriteBytes(dir.File("plain.mul"), mul);
  EXPECT_EQ(ExamineMapFile(dir.File("plain.mul")).kind, MapFileKind::Mul);
  EXPECT_EQ(ExamineMapFile(dir.File("plain.mul")).mulBytes, 4000u);
  EXPECT_THROW(ExamineMapFile(dir.File("missing.mul")), IoError);
  EXPECT_THROW(MapImage::Load(dir.File("missing.mul")), IoError);
}

TEST(MapImage, AnEmptyImageIsNoContainer) {
  // A container with no MUL bytes is refused when written, while a blank MUL image simply writes
  // nothing.
  EXPECT_THROW(Written(MapImage::BlankContainer(2, 0)), InputRefused);
  EXPECT_EQ(Written(MapImage::Blank(0)), Bytes());
}

TEST(UopNames, FacetNumberComesFromTheClientsName) {
  // A directory prefix and any letter case are accepted; the facet is one digit, and the name must
  // end exactly in LegacyMUL.uop.
  EXPECT_EQ(FacetNumberOfUopName("dir/map0LegacyMUL.uop"), 0);
  EXPECT_EQ(FacetNumberOfUopName("MAP5LEGACYMUL.UOP"), 5);
  EXPECT_EQ(FacetNumberOfUopName("map9legacymul.uop"), 9);
  for (const char* name : {"map10LegacyMUL.uop", "mapXLegacyMUL.uop", "map0LegacyMUL.uop.bak",
                           "map0.uop", "map0LegacyMUL.uop/", "xmap0LegacyMUL.uop", ""}) {
    EXPECT_EQ(FacetNumberOfUopName(name), std::nullopt) << name;
  }
  EXPECT_EQ(UopFileName(4), "map4LegacyMUL.uop");
  EXPECT_TRUE(HasUopName("a/b.Uop"));
  // The extension must belong to the last path component, and its case is ignored.
  EXPECT_FALSE(HasUopName("a.uop/b"));
  EXPECT_FALSE(HasUopName("uop"));
}

TEST(DirectMapFile, WritesChangeOnlyTheirBytesAndTheChecksumsOfTheirEntries) {
  const Furnished f;
  TempDir dir;
  const std::string path = dir.File("map3LegacyMUL.uop");
  WriteBytes(path, f.built.bytes);
  Bytes expected = f.built.bytes;
  Bytes mul = f.mul;
  // Writes through the map and mirrors the same bytes into the MUL copy and, via FileOffset, into
  // the expected container.
  const auto write = [&](DirectMapFile& map, std::uint64_t at, std::size_t size,
                         std::uint32_t seed) {
    const Bytes data = test::RandomBytes(size, seed);
    map.WriteAt(at, data);
    for (std::size_t i = 0; i < size; ++i) {
      mul[at + i] = data[i];
      expected[FileOffset(f.built, f.layout, at + i)] = data[i];
    }
  };
  {
    DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadWrite, "Write map");
    EXPECT_EQ(map.Kind(), MapFileKind::Uop);
    EXPECT_EQ(map.Facet(), 3);
    EXPECT_EQ(map.Size(), f.mul.size());
    write(map, MapEntryBytes - 10, 20, 41);       // across entries 0 and 1
    write(map, 2 * MapEntryBytes + 990, 10, 42);  // the last bytes of the last entry
    Bytes back(MapEntryBytes + 40);
    // Reads from 20 bytes before entry 1 to 20 bytes after it, crossing both of its entry bounds.
    map.ReadAt(MapEntryBytes - 20, back);
    EXPECT_EQ(back, Bytes(mul.begin() + MapEntryBytes - 20, mul.begin() + 2 * MapEntryBytes + 20));
    map.Close();
  }
  // Checksums are recomputed for all three entries; entry 1 changed only in its first 10 bytes,
  // from the write across entries 0 and 1.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto start = f.built.dataOffsets[i] + f.layout.entries[i].dataHeader.size();
    PutU32(expected, f.built.rowOffsets[i] + 28,
           test::Adler32Of(std::span(expected).subspan(start, f.layout.entries[i].stored.size())));
  }
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(test::MulOf(ReadContainerStrictly(expected), 3), mul);
}

TEST(DirectMapFile, ChecksumsAreMendedWhenTheFileIsLetGoWithoutClose) {
  const Furnished f;
  TempDir dir;
  const std::string path = dir.File("c.uop");
  WriteBytes(path, f.built.bytes);
  {
    DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadWrite, "Write map");
    map.WriteAt(100, test::RandomBytes(5, 51));
    // Moving and then destroying both objects without Close must still leave every checksum
    // matching, so the moved-to object carries the pending change.
    DirectMapFile moved = std::move(map);
  }
  for (const auto& [hash, entry] : ReadContainerStrictly(ReadBytes(path)).entries) {
    EXPECT_TRUE(entry.adlerMatches) << hash;
  }
}

TEST(DirectMapFile, StaysInsideTheImage) {
  const Furnished f;
  TempDir dir;
  const std::string path = dir.File("c.uop");
  WriteBytes(path, f.built.bytes);
  DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadWrite, "Write map");
  Bytes two(2);
  // Reading or writing two bytes from the last byte runs one past the end and throws; an offset of
  // 2^62 checks that the bound also holds for huge offsets.
  EXPECT_THROW(map.ReadAt(f.mul.size() - 1, two), IoError);
  EXPECT_THROW(map.WriteAt(f.mul.size() - 1, two), IoError);
  EXPECT_THROW(map.WriteAt(std::uint64_t{1} << 62, two), IoError);
  map.ReadAt(f.mul.size() - 2, two);
  EXPECT_EQ(two, Bytes(f.mul.end() - 2, f.mul.end()));
  map.Close();
  // The refused writes must leave the file exactly as it was built.
  EXPECT_EQ(ReadBytes(path), f.built.bytes);
}

TEST(DirectMapFile, CompressedEntriesAreReadButNeverWrittenInPlace) {
  Furnished f;
  // Entries 0 and 2 are compressed and entry 1 is stored; the last entry takes only the 1000 bytes
  // left.
  for (const std::size_t i : {0u, 2u}) {
    f.layout.entries[i] = test::MapEntryOf(
        3, i,
        std::span(f.mul).subspan(i * MapEntryBytes,
                                 std::min(MapEntryBytes, f.mul.size() - i * MapEntryBytes)),
        true);
  }
  f.built = BuildContainer(f.layout);
  TempDir dir;
  const std::string path = dir.File("c.uop");
  WriteBytes(path, f.built.bytes);
  {
    const DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadOnly, "Read map");
    Bytes all(f.mul.size());
    map.ReadAt(0, all);
    EXPECT_EQ(all, f.mul);
    Bytes some(30);
    map.ReadAt(2 * MapEntryBytes + 5, some);
    EXPECT_EQ(some,
              Bytes(f.mul.begin() + 2 * MapEntryBytes + 5, f.mul.begin() + 2 * MapEntryBytes + 35));
    map.ReadAt(MapEntryBytes - 15, some);  // from a compressed entry into a stored one
    EXPECT_EQ(some, Bytes(f.mul.begin() + MapEntryBytes - 15, f.mul.begin() + MapEntryBytes + 15));
  }
  try {
    // Opening for writing is refused outright, since compressed entries cannot be written in
    // place, and the file is left as it was.
    DirectMapFile::Open(path, OpenMode::ReadWrite, "Write map");
    ADD_FAILURE() << "opened for writing";
  } catch (const InputRefused& e) {
    EXPECT_NE(std::string(e.what()).find("compressed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(path), f.built.bytes);
}

TEST(DirectMapFile, NewContainerMatchesTheOneWrittenWhole) {
  for (const std::uint64_t length : {MapEntryBytes + 196, 2 * MapEntryBytes}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const Bytes mul = test::RandomBytes(length, 61);
    {
      DirectFile file = DirectFile::Create(dir.File("new.uop"), "Create map");
      // CreateIn lays out a complete container of zeros at once, so the file is readable before
      // any write.
      DirectMapFile map = DirectMapFile::CreateIn(file, MapFileKind::Uop, 4, length);
      EXPECT_EQ(map.Size(), length);
      // Before anything is written: a complete container of zeros.
      const auto blank = ReadContainerStrictly(ReadBytes(dir.File("new.uop")));
      EXPECT_EQ(test::MulOf(blank, 4), Bytes(length));
      for (const auto& [hash, entry] : blank.entries) EXPECT_TRUE(entry.adlerMatches);

      // Two writes split at 1000 bytes: one within the first entry, the second across all the
      // rest.
      map.WriteAt(0, std::span(mul).first(1000));
      map.WriteAt(1000, std::span(mul).subspan(1000));
      map.Close();
      file.Close();
    }
    // The result must equal a BlankContainer image of the same facet and length, filled with the
    // MUL bytes and written whole.
    MapImage whole = MapImage::BlankContainer(4, length);
    std::memcpy(whole.Bytes().data(), mul.data(), mul.size());
    EXPECT_EQ(ReadBytes(dir.File("new.uop")), Written(whole));

    DirectFile plain = DirectFile::Create(dir.File("new.mul"), "Create map");
    // For MUL the facet is given as -1, and the file holds exactly the written bytes.
    DirectMapFile map = DirectMapFile::CreateIn(plain, MapFileKind::Mul, -1, length);
    map.WriteAt(0, mul);
    map.Close();
    plain.Close();
    EXPECT_EQ(ReadBytes(dir.File("new.mul")), mul);
  }
}

TEST(DirectMapFile, MulFilesAreThePlainFile) {
  TempDir dir;
  const std::string path = dir.File("map2.mul");
  Bytes mul = test::RandomBytes(5000, 71);
  WriteBytes(path, mul);
  DirectFile file = DirectFile::Open(path, OpenMode::ReadWrite, "Write map");
  // Attach wraps an open DirectFile; for a MUL file there is no container, and Size follows the
  // file.
  DirectMapFile map = DirectMapFile::Attach(file, OpenMode::ReadWrite);
  EXPECT_EQ(map.Kind(), MapFileKind::Mul);
  EXPECT_EQ(map.Container(), nullptr);
  EXPECT_EQ(map.Size(), 5000u);
  const Bytes data = test::RandomBytes(10, 72);
  // A write 5 bytes before the end of a 5000-byte MUL file extends it to 5005, whereas a container
  // refuses writes past its image.
  map.WriteAt(4995, data);
  mul.resize(5005);
  std::copy(data.begin(), data.end(), mul.begin() + 4995);
  EXPECT_EQ(map.Size(), 5005u);
  map.Close();
  file.Close();
  EXPECT_EQ(ReadBytes(path), mul);
}

}  // namespace
}  // namespace quorvane
