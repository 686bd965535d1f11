#include "tools/enlarge.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "core/recognition.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

constexpr std::size_t UopFileCountOffset = 24;

const MapGeometry& Geometry(std::string_view sizeText) { return *FindGeometry(sizeText); }

// New maps a little larger than their sources, wider by two block columns and taller by three
// blocks, so that both passes write blank blocks without writing 90 MB for each case.
constexpr MapGeometry TokunoTarget = detail::MakeGeometry("1464x1472", 1464, 1472);
constexpr MapGeometry MalasTarget = detail::MakeGeometry("2576x2072", 2576, 2072);

// A source of the size's geometry whose every byte, headers included, is a function of its
// offset, so that a misplaced cell or a copied header shows.
std::vector<std::byte> WriteSource(const std::string& path, const MapGeometry& g,
                                   std::uint32_t salt) {
  auto bytes = PatternMap(g.blocksAcross, g.blocksPerColumn, salt);
  WriteBytes(path, bytes);
  return bytes;
}

// A null target leaves the request's target as the front ends leave it.
EnlargeRequest Request(const std::string& source, const std::string& newPath, bool wholeFile,
                       const MapGeometry* target = &TokunoTarget) {
  const Recognition r = Recognise(EnlargementMaps, source);
  EnlargeRequest request{source, r.displayName, r.sizeText, newPath, wholeFile};
  if (target != nullptr) request.target = target;
  return request;
}

void Enlarge(const EnlargeRequest& request) {
  SilentProgress windows;
  EnlargeMap(request, *windows.Open());
}

TEST(EnlargeChecks, LargestSizeFirstThenUnrecognised) {
  struct Case {
    const char* name;
    const char* size;
    const char* refusal;  // nullptr when accepted
  };
  const Case cases[] = {
      {"Mondains Legacy", "7168x4096", "Source map have Mondain's Legacy size!"},
      {"Mondains Legacy (Patch 6.0.x.x)", "7168x4096", "Source map have Mondain's Legacy size!"},
      {"Unknown", "7168x4096", "Source map have Mondain's Legacy size!"},
      {"Unknown", "???", UnrecognisedSourceMessage.data()},
      {"Unknown", "1448x1448", UnrecognisedSourceMessage.data()},
      {"Tokuno", "???", UnrecognisedSourceMessage.data()},
      {"Tokuno", "1448x1448", nullptr},
      {"Felucca+Trammel (Unknown version)", "6144x4096", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.size);
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(CheckEnlargeSource(c.name, c.size));
      continue;
    }
    try {
      CheckEnlargeSource(c.name, c.size);
      ADD_FAILURE() << "accepted";
    } catch (const InputRefused& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
  }
}

// Given the path, the refusal of a source the table does not know says why, naming the file: no
// file there, a damaged container and its fault, or a file of no size the table knows. A damaged
// container used to get "Choose a map0.mul to map4.mul", though map5.mul enlarges too.
TEST(EnlargeChecks, AnUnrecognisedSourceIsToldWhy) {
  TempDir dir;
  WriteBytes(dir.File("odd.mul"), std::vector<std::byte>(1000));
  WriteBytes(dir.File("plain.uop"), std::vector<std::byte>(1000));
  std::filesystem::create_directory(dir.File("folder.mul"));
  const auto mul = PatternMap(8, 8, 1);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, mul);
  auto damaged = BuildContainer(layout).bytes;
  damaged[UopFileCountOffset] = std::byte{3};
  WriteBytes(dir.File("map4LegacyMUL.uop"), damaged);
  MakeSparseFile(dir.File("map5.mul"), 16'056'320);
  const auto quoted = [&](const char* name) { return Quoted(dir.File(name)); };
  struct Case {
    const char* name;
    std::string refusal;  // the start of it; empty: accepted
  };
  const Case cases[] = {
      {"none.mul", "Source map is not recognised! There is no file " + quoted("none.mul") + ": " +
                       MissingFileReason() + "."},
      {"folder.mul", "Source map is not recognised! There is no file " + quoted("folder.mul") +
                         ": Is a directory."},
      {"odd.mul", "Source map is not recognised! " + quoted("odd.mul") +
                      " (1000 bytes) is no map0.mul to map5.mul of a known size, nor the UOP file "
                      "of one."},
      {"map4LegacyMUL.uop", quoted("map4LegacyMUL.uop") +
                                " is not a usable UOP map container: its header counts 3 files"},
      {"plain.uop", quoted("plain.uop")},
      {"map5.mul", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    const Recognition seen = Recognise(EnlargementMaps, path);
    try {
      CheckEnlargeSource(seen.displayName, seen.sizeText, path);
      EXPECT_EQ(c.refusal, "") << "accepted";
    } catch (const InputRefused& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.refusal.size()), c.refusal) << e.what();
      EXPECT_NE(c.refusal, "");
    }
  }
}

TEST(EnlargeChecks, RefusedSourcesWriteNothing) {
  TempDir dir;
  MakeSparseFile(dir.File("map0.mul"), 89'915'392);  // Mondains Legacy already
  MakeSparseFile(dir.File("map1.mul"), 77'070'336);  // a size known only as map0.mul
  for (const bool wholeFile : {true, false}) {
    RecordingProgress windows;
    EXPECT_THROW(
        EnlargeMap(Request(dir.File("map0.mul"), dir.File("new.mul"), wholeFile), *windows.Open()),
        InputRefused);
    EXPECT_THROW(
        EnlargeMap(Request(dir.File("map1.mul"), dir.File("new.mul"), wholeFile), *windows.Open()),
        InputRefused);
    EXPECT_THROW(
        EnlargeMap(Request(dir.File("none.mul"), dir.File("new.mul"), wholeFile), *windows.Open()),
        InputRefused);
    EXPECT_TRUE(windows.Of("info").empty());
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()), (std::vector<std::string>{"map0.mul", "map1.mul"}));
}

// A target narrower or shorter than its source would drop cells; it is refused before any work.
TEST(EnlargeChecks, ATargetSmallerThanTheSourceIsRefused) {
  TempDir dir;
  const auto source = WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 13);
  constexpr MapGeometry narrower = detail::MakeGeometry("1440x1600", 1440, 1600);
  constexpr MapGeometry shorter = detail::MakeGeometry("1600x1440", 1600, 1440);
  for (const MapGeometry* target : {&narrower, &shorter}) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(target->sizeText) + (wholeFile ? " memory" : " direct"));
      RecordingProgress windows;
      try {
        EnlargeMap(Request(dir.File("map4.mul"), dir.File("new.mul"), wholeFile, target),
                   *windows.Open());
        ADD_FAILURE() << "not refused";
      } catch (const InputRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The new map (" + std::string(target->sizeText) +
                      ") cannot be smaller than the source map (1448x1448).");
      }
      EXPECT_TRUE(windows.Of("info").empty());
    }
  }
  EXPECT_EQ(LoadWholeFile(dir.File("map4.mul")), source);
  EXPECT_EQ(FolderEntries(dir.Path().string()), std::vector<std::string>{"map4.mul"});
}

// Both modes give the map of the cell-by-cell algorithm: the source's cells at their
// coordinates, tile 0 altitude 0 elsewhere, every header zero although the source's are not. The
// one full-size case is the map every front end makes.
TEST(Enlarge, BothModesMatchTheCellByCellCopy) {
  struct Case {
    const char* name;
    const char* size;
    const MapGeometry* target;  // nullptr: the front ends' 7168x4096
    std::vector<bool> modes;
  };
  for (const Case& c : {Case{"map4.mul", "1448x1448", &TokunoTarget, {true, false}},
                        Case{"map3.mul", "2560x2048", &MalasTarget, {false}},
                        Case{"map3.mul", "2560x2048", nullptr, {true}}}) {
    const MapGeometry& g = Geometry(c.size);
    const MapGeometry& t = c.target != nullptr ? *c.target : LargestGeometry;
    TempDir dir;
    const auto source = WriteSource(dir.File(c.name), g, 7);
    const auto expected = CellByCellEnlargement(source, g, t);
    for (const bool wholeFile : c.modes) {
      SCOPED_TRACE(std::string(c.size) + " to " + std::string(t.sizeText) +
                   (wholeFile ? " memory" : " direct"));
      Enlarge(Request(dir.File(c.name), dir.File("new.mul"), wholeFile, c.target));
      const auto made = LoadWholeFile(dir.File("new.mul"));
      EXPECT_EQ(made.size(), static_cast<std::size_t>(t.mapFileBytes));
      EXPECT_EQ(Difference(made, expected), "");
      const int right = g.width - 1;
      const int bottom = g.height - 1;
      EXPECT_EQ(CellAt(made, right, bottom, t.blocksPerColumn),
                CellAt(source, right, bottom, g.blocksPerColumn));
      EXPECT_EQ(CellAt(made, g.width, 0, t.blocksPerColumn), (Cell{0, 0}));
      EXPECT_EQ(CellAt(made, 0, g.height, t.blocksPerColumn), (Cell{0, 0}));
      EXPECT_EQ(ReadU32LE(&made[0]), 0u);
      EXPECT_NE(ReadU32LE(&source[0]), 0u);
      EXPECT_EQ(LoadWholeFile(dir.File(c.name)), source);
    }
  }
}

// The source goes over in runs of whole block columns and the new map is written in large
// pieces: a read and a write per cell would be millions of calls here.
TEST(Enlarge, ReadsAndWritesInBlockColumns) {
  TempDir dir;
  WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 4);
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    const auto before = SystemCalls();
    if (!before) GTEST_SKIP() << "the system does not count read and write calls";
    Enlarge(Request(dir.File("map4.mul"), dir.File("new.mul"), wholeFile));
    const auto after = SystemCalls();
    ASSERT_TRUE(after);
    // 181 block columns of the source read; each of the new map's 183 block columns written
    // once, in either mode.
    EXPECT_LE(after->reads - before->reads, 181 + 50);
    EXPECT_LE(after->writes - before->writes, TokunoTarget.blocksAcross + 50);
  }
}

// The odd 77,108,927-byte map0.mul: only its first 393,216 blocks count.
TEST(Enlarge, LongSourceGivesOnlyItsGeometry) {
  TempDir dir;
  const std::string path = dir.File("map0.mul");
  MakeSparseFile(path, 77'108'927);
  {
    auto file = DirectFile::Open(path, OpenMode::ReadWrite, "test");
    const std::vector<std::byte> cell{std::byte{0x34}, std::byte{0x12}, std::byte{0x80}};
    file.WriteAt(static_cast<std::uint64_t>(CellOffset(6143, 4095, 512)), cell);
    file.WriteAt(static_cast<std::uint64_t>(CellOffset(17, 4000, 512)), cell);
    file.WriteAt(77'070'336 + 4, cell);  // past the geometry, where column 6144 would start
    file.WriteAt(77'108'927 - 3, cell);
  }
  EXPECT_EQ(Recognise(EnlargementMaps, path).sizeText, "6144x4096");
  // One block column wider, where the bytes past the source's geometry would land.
  constexpr MapGeometry target = detail::MakeGeometry("6152x4096", 6152, 4096);
  Enlarge(Request(path, dir.File("new.mul"), false, &target));
  std::vector<std::byte> expected(static_cast<std::size_t>(target.mapFileBytes));
  SetCell(expected, 6143, 4095, 512, {0x1234, -128});
  SetCell(expected, 17, 4000, 512, {0x1234, -128});
  EXPECT_EQ(Difference(LoadWholeFile(dir.File("new.mul")), expected), "");
}

TEST(Enlarge, Progress) {
  TempDir dir;
  WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 1);
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    RecordingProgress windows;
    EnlargeMap(Request(dir.File("map4.mul"), dir.File("new.mul"), wholeFile), *windows.Open());

    // The new map is 1464 columns wide: one step of the first pass each.
    const auto infos = windows.Of("info");
    ASSERT_EQ(infos.size(), 1u + 1464u + 1u + 1448u + (wholeFile ? 2u : 1u));
    EXPECT_EQ(infos[0], "");
    EXPECT_EQ(infos[1], "Creating map with size of Mondains Legacy (0%)");
    EXPECT_EQ(infos[733], "Creating map with size of Mondains Legacy (50%)");
    EXPECT_EQ(infos[1464], "Creating map with size of Mondains Legacy (99%)");
    EXPECT_EQ(infos[1465], "Done");
    EXPECT_EQ(infos[1466], "Copying source map (0%)");
    EXPECT_EQ(infos[1466 + 1447], "Copying source map (100%)");
    if (wholeFile) {
      EXPECT_EQ(infos[infos.size() - 2], "Saving map file");
    }
    EXPECT_EQ(infos.back(), "Done");

    const auto bars = windows.Of("bar");
    ASSERT_EQ(bars.size(), 1u + 1464u + 1u + 1448u + 1u);
    EXPECT_EQ(bars[0], "0/1464");
    EXPECT_EQ(bars[1464], "1463/1464");
    EXPECT_EQ(bars[1465], "0/1447");
    EXPECT_EQ(bars[1466 + 1447], "1447/1447");
    EXPECT_EQ(bars.back(), "0/1447");

    // Every 20 columns of each pass, once between the passes, once before the save.
    EXPECT_EQ(windows.Of("messages").size(), 73u + 1u + 72u + (wholeFile ? 1u : 0u));
    EXPECT_TRUE(windows.Of("percenttext").empty());
  }
}

// Direct mode would write the new map while its source is still to be read.
TEST(Enlarge, NewFileThatIsTheSourceIsRefusedInDirectMode) {
  TempDir dir;
  const MapGeometry& g = Geometry("1448x1448");
  const auto source = WriteSource(dir.File("map4.mul"), g, 3);
  std::filesystem::create_hard_link(dir.File("map4.mul"), dir.File("link.mul"));
  for (const std::string& newPath :
       {dir.File("map4.mul"), dir.Path().string() + "/./map4.mul", dir.File("link.mul")}) {
    SCOPED_TRACE(newPath);
    RecordingProgress windows;
    try {
      EnlargeMap(Request(dir.File("map4.mul"), newPath, false), *windows.Open());
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_EQ(e.what(), NewMapIsSourceMessage);
    }
    EXPECT_TRUE(windows.Of("info").empty());
    EXPECT_EQ(LoadWholeFile(dir.File("map4.mul")), source);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"link.mul", "map4.mul"}));
  }
  // The command line speaks of its own option.
  EnlargeRequest fromCommandLine = Request(dir.File("map4.mul"), dir.File("link.mul"), false);
  fromCommandLine.directOption = "--direct";
  try {
    Enlarge(fromCommandLine);
    ADD_FAILURE() << "not refused";
  } catch (const InputRefused& e) {
    EXPECT_STREQ(e.what(),
                 "The new map cannot replace its own source with --direct! Choose another file, "
                 "or leave out --direct to build the new map in memory.");
  }
  // In memory the source is read completely before the save replaces it.
  Enlarge(Request(dir.File("map4.mul"), dir.File("map4.mul"), true));
  EXPECT_EQ(Difference(LoadWholeFile(dir.File("map4.mul")),
                       CellByCellEnlargement(source, g, TokunoTarget)),
            "");
  EXPECT_EQ(LoadWholeFile(dir.File("link.mul")), source);
}

TEST(Enlarge, FailureLeavesNoHalfWrittenFile) {
  TempDir dir;
  WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 5);
  const std::vector<std::byte> old(1000, std::byte{0x42});
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    WriteBytes(dir.File("new.mul"), old);
    FailingWindow window(73 + 1 + 10);  // during the second pass
    EXPECT_THROW(EnlargeMap(Request(dir.File("map4.mul"), dir.File("new.mul"), wholeFile), window),
                 std::runtime_error);
    EXPECT_EQ(ReadBytes(dir.File("new.mul")), old);

    // A source gone after it was recognised is found after the first pass.
    auto request = Request(dir.File("map4.mul"), dir.File("fresh.mul"), wholeFile);
    request.sourcePath = dir.File("gone.mul");
    EXPECT_THROW(Enlarge(request), IoError);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"map4.mul", "new.mul"}));
  }
}

TEST(Enlarge, SourceShorterThanItsGeometryFails) {
  TempDir dir;
  auto bytes = PatternMap(181, 181, 9);
  bytes.resize(bytes.size() - 1);
  WriteBytes(dir.File("short.mul"), bytes);
  for (const bool wholeFile : {true, false}) {
    EnlargeRequest request{dir.File("short.mul"), "Tokuno", "1448x1448", dir.File("new.mul"),
                           wholeFile};
    request.target = &TokunoTarget;
    EXPECT_THROW(Enlarge(request), IoError);
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()), std::vector<std::string>{"short.mul"});
}

TEST(Enlarge, NewFileThatCannotBeCreatedIsAnIoError) {
  TempDir dir;
  WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 2);
  for (const bool wholeFile : {true, false}) {
    EXPECT_THROW(Enlarge(Request(dir.File("map4.mul"), dir.File("no/new.mul"), wholeFile)),
                 IoError);
  }
}

#ifndef _WIN32  // FIFOs and alarm are POSIX things
// A new map that cannot be written is refused before any work; no FIFO is opened, so nothing
// waits for its other end.
TEST(Enlarge, NewMapThatMayNotBeWrittenIsRefusedBeforeAnyWork) {
  TempDir dir;
  const auto source = WriteSource(dir.File("map4.mul"), Geometry("1448x1448"), 6);
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  const std::vector<std::byte> old(100, std::byte{0x42});
  WriteBytes(dir.File("protected.mul"), old);
  ASSERT_EQ(::chmod(dir.File("protected.mul").c_str(), 0444), 0);
  struct Case {
    std::string newPath;
    std::string reason;
  };
  ::alarm(10);  // a hang fails the run instead of stalling it
  for (const Case& c : {Case{dir.File("fifo.mul"), "Not a regular file (a FIFO)"},
                        Case{dir.File("protected.mul"), "write-protected"},
                        Case{dir.File("missing/new.mul"), "No such file or directory"}}) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(c.newPath + (wholeFile ? " memory" : " direct"));
      RecordingProgress windows;
      try {
        EnlargeMap(Request(dir.File("map4.mul"), c.newPath, wholeFile), *windows.Open());
        ADD_FAILURE() << "not refused";
      } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(Quoted(c.newPath)), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      }
      EXPECT_TRUE(windows.Of("info").empty());
    }
  }
  ::alarm(0);
  EXPECT_EQ(ReadBytes(dir.File("protected.mul")), old);
  EXPECT_EQ(LoadWholeFile(dir.File("map4.mul")), source);
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"fifo.mul", "map4.mul", "protected.mul"}));
}

#endif

// Another command changing a file in the source's folder, or reading one in the new map's,
// refuses the enlargement before any work.
TEST(Enlarge, FolderInUseByAnotherCommandIsRefused) {
  TempDir source;
  TempDir target;
  WriteSource(source.File("map4.mul"), Geometry("1448x1448"), 8);
  struct Case {
    const TempDir* folder;
    bool writes;
  };
  for (const Case& c : {Case{&source, true}, Case{&target, false}}) {
    CommandLocks other;
    if (c.writes) {
      other.ForWriting(c.folder->File("other.mul"));
    } else {
      other.ForReading(c.folder->File("other.mul"));
    }
    RecordingProgress windows;
    try {
      EnlargeMap(Request(source.File("map4.mul"), target.File("new.mul"), true), *windows.Open());
      ADD_FAILURE() << "not refused";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("in use by another command"), std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(windows.Of("info").empty());
    EXPECT_TRUE(FolderEntries(target.Path().string()).empty());
  }
}

// A container source gives the map its MUL form gives, and a new name map<n>LegacyMUL.uop gives
// a container that a strict reader reads back as the MUL result: every pairing of the two kinds
// in both modes.
TEST(Enlarge, ContainersInAndOutGiveTheMulResult) {
  TempDir dir;
  const MapGeometry& g = Geometry("1448x1448");
  const auto source = WriteSource(dir.File("map4.mul"), g, 11);
  ContainerSpec layout;
  layout.capacity = 3;  // tables chained, listed backwards, data behind a header
  layout.entries = MapEntriesOf(4, source);
  layout.entries[2].dataHeader = std::vector<std::byte>(12, std::byte{0x5A});
  layout.tablesBackwards = true;
  WriteBytes(dir.File("map4LegacyMUL.uop"), BuildContainer(layout).bytes);
  const auto expected = CellByCellEnlargement(source, g, TokunoTarget);

  for (const char* from : {"map4.mul", "map4LegacyMUL.uop"}) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(from) + (wholeFile ? " memory" : " direct"));
      // A MUL source into a MUL file has tests of its own.
      if (std::string(from) != "map4.mul") {
        Enlarge(Request(dir.File(from), dir.File("new.mul"), wholeFile));
        EXPECT_EQ(Difference(LoadWholeFile(dir.File("new.mul")), expected), "");
      }

      Enlarge(Request(dir.File(from), dir.File("map1LegacyMUL.uop"), wholeFile));
      const auto read = ReadContainerStrictly(LoadWholeFile(dir.File("map1LegacyMUL.uop")));
      EXPECT_EQ(read.fileCount, 9u);  // 6,599,712 bytes in entries of 0xC4000, the last one short
      for (const auto& [hash, entry] : read.entries) EXPECT_TRUE(entry.adlerMatches) << hash;
      EXPECT_EQ(Difference(MulOf(read, 1), expected), "");
    }
  }
}

// A new container needs its map number from its name, and a damaged container source is refused
// before the new map is begun.
TEST(Enlarge, UopRefusalsWriteNothing) {
  TempDir dir;
  const MapGeometry& g = Geometry("1448x1448");
  const auto source = WriteSource(dir.File("map4.mul"), g, 12);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, source);
  auto damaged = BuildContainer(layout).bytes;
  damaged[UopFileCountOffset] = std::byte{3};
  WriteBytes(dir.File("map4LegacyMUL.uop"), damaged);
  struct Case {
    const char* from;
    const char* to;
    std::string refusal;  // the start of the message
  };
  const Case cases[] = {
      {"map4.mul", "big.uop", std::string(NewUopMapNumberMessage)},
      {"map4.mul", "map10LegacyMUL.uop", std::string(NewUopMapNumberMessage)},
      {"map4.mul", "MAP.UOP", std::string(NewUopMapNumberMessage)},
      {"map4LegacyMUL.uop", "new.mul", "\"" + dir.File("map4LegacyMUL.uop") + "\" is not a usable"},
  };
  for (const Case& c : cases) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (wholeFile ? " memory" : " direct"));
      RecordingProgress windows;
      try {
        EnlargeMap({dir.File(c.from), "Tokuno", "1448x1448", dir.File(c.to), wholeFile},
                   *windows.Open());
        ADD_FAILURE() << "not refused";
      } catch (const InputRefused& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, c.refusal.size()), c.refusal);
      }
      EXPECT_TRUE(windows.Of("info").empty());
      EXPECT_EQ(FolderEntries(dir.Path().string()),
                (std::vector<std::string>{"map4.mul", "map4LegacyMUL.uop"}));
    }
  }
}

}  // namespace
}  // namespace quorvane::test
