#include "tools/compact.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "copy/copycommand.hpp"
#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"
#include "tools/indexedstatics.hpp"
#include "tools/verify.hpp"

namespace quorvane::test {
namespace {

constexpr std::uint32_t NoStatics = 0xFFFFFFFFu;

std::vector<std::byte> Garbage(std::size_t bytes, std::uint32_t salt) {
  auto records = BlockRecords(static_cast<std::uint32_t>(bytes / 7 + 1), salt);
  records.resize(bytes);
  return records;
}

void Append(std::vector<std::byte>& to, const std::vector<std::byte>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

std::uint64_t RecordBytes(const IndexedStatics& files) {
  std::uint64_t total = 0;
  for (const auto& records : files.AllRecords()) total += records.size();
  return total;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

// What compaction has to hold to: the same records per block, every Length and Extra, records
// one after the other in index order from byte 0, and empty entries in the repaired form.
void ExpectCompacted(const IndexedStatics& before, const IndexedStatics& after) {
  ASSERT_EQ(after.index.size(), before.index.size());
  EXPECT_EQ(after.AllRecords(), before.AllRecords());
  EXPECT_EQ(after.statics.size(), RecordBytes(before));
  std::int64_t next = 0;
  for (std::uint64_t b = 0; b < before.Blocks(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    EXPECT_EQ(after.Length(b), before.Length(b));
    EXPECT_EQ(after.Extra(b), before.Extra(b));
    if (before.Lookup(b) == -1) {
      EXPECT_EQ(after.Lookup(b), -1);
    } else if (before.Length(b) == 0) {
      EXPECT_EQ(after.Lookup(b), -1);
    } else {
      EXPECT_EQ(after.Lookup(b), next);
      next += after.Length(b);
    }
  }
  const std::size_t whole = before.Blocks() * StaticIndexEntryLayout::Size;
  EXPECT_TRUE(std::equal(after.index.begin() + static_cast<std::ptrdiff_t>(whole),
                         after.index.end(),
                         before.index.begin() + static_cast<std::ptrdiff_t>(whole)));
}

class Compact : public ::testing::Test {
 protected:
  // Over a custom map one block high with a block for each whole entry of the index, so that
  // the index is whole: block b lies at (b, 0).
  CompactResult Run() {
    MakeSparseFile(mapPath, std::filesystem::file_size(indexPath) / StaticIndexEntryLayout::Size *
                                MapBlockLayout::Size);
    SilentProgress progress;
    return CompactStatics({indexPath, staticsPath, mapPath, "8"}, progress);
  }

  // The message of the refusal, or a failure when there is none.
  std::string Refusal(const CompactRequest& request) {
    SilentProgress progress;
    try {
      CompactStatics(request, progress);
    } catch (const InputRefused& e) {
      return e.what();
    }
    ADD_FAILURE() << "not refused";
    return {};
  }

  TempDir dir;
  std::string indexPath = dir.File("staidx.mul");
  std::string staticsPath = dir.File("statics.mul");
  std::string mapPath = dir.File("custom.mul");
};

TEST_F(Compact, GivesEveryBlockItsOwnRecordsInIndexOrder) {
  IndexedStatics files(12);
  Append(files.statics, Garbage(5, 90));  // leading bytes no entry uses
  files.Fill(7, 3, 1);                    // records in another order than the blocks
  Append(files.statics, Garbage(11, 91));
  files.Fill(2, 4, 2);
  files.Fill(5, 1, 3);
  Append(files.statics, Garbage(30, 92));
  files.Set(9, files.Lookup(2), files.Length(2));  // shares block 2's records
  files.Set(10, files.Lookup(7) + 7, 14);          // the last two records of block 7
  files.Set(3, 1234, 0);                           // empty, Lookup left behind
  files.Set(1, -9, 0);                             // empty with another negative Lookup
  files.Set(4, -1, 0x7777);                        // no statics whatever Length says
  files.Set(0, 0, 0);                              // empty at the start
  for (std::uint64_t b = 0; b < 12; ++b) files.SetExtra(b, 0xE0 + static_cast<std::uint32_t>(b));
  Append(files.index, Garbage(5, 93));  // a part entry at the end
  files.Write(indexPath, staticsPath);

  const CompactResult result = Run();
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  ExpectCompacted(files, after);
  EXPECT_EQ(after.statics.size(), 7u * (3 + 4 + 1 + 4 + 2));
  EXPECT_EQ(result.bytesBefore, files.statics.size());
  EXPECT_EQ(result.bytesAfter, after.statics.size());
  EXPECT_EQ(result.blocksWithStatics, 5u);
  EXPECT_EQ(result.entries, 12u);
  EXPECT_TRUE(result.written);
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"custom.mul", "staidx.mul", "statics.mul"}));

  // Nothing is left for verify to mention, and the result is its own compaction.
  FindingList findings(10);
  CheckStatics(after.index, after.statics, BlockGrid{}, findings);
  findings.Finish();
  EXPECT_TRUE(findings.Findings().empty());
  const ino_t index = Inode(indexPath), statics = Inode(staticsPath);
  EXPECT_FALSE(Run().written);
  EXPECT_EQ(Inode(indexPath), index);
  EXPECT_EQ(Inode(staticsPath), statics);
  EXPECT_EQ(IndexedStatics::Read(indexPath, staticsPath).statics, after.statics);
}

TEST_F(Compact, EmptiesTheStaticsOfAnIndexWithoutRecords) {
  IndexedStatics files(4);
  files.Set(1, 14, 0);
  files.statics = Garbage(20, 1);
  files.Write(indexPath, staticsPath);
  EXPECT_TRUE(Run().written);
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  EXPECT_TRUE(after.statics.empty());
  IndexedStatics expected(4);
  expected.Set(1, -1, 0);
  EXPECT_EQ(after.index, expected.index);
}

TEST_F(Compact, RefusesEveryBrokenEntryAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(IndexedStatics&)> fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a negative Lookup", [](IndexedStatics& f) { f.Set(9, -2, 7); },
       "Cannot compact the statics: block 9 (9, 0): Lookup -2 is negative but not -1, with Length "
       "7."},
      {"a Length that is no multiple of 7", [](IndexedStatics& f) { f.Set(9, 0, 6); },
       "Cannot compact the statics: block 9 (9, 0): Length 6 is not a multiple of 7"},
      {"records past the end",
       [](IndexedStatics& f) { f.Set(9, static_cast<std::int32_t>(f.statics.size()), 7); },
       "Cannot compact the statics: block 9 (9, 0): Its records (Lookup 42, Length 7) end at byte "
       "49"},
      {"a record outside its block",
       [](IndexedStatics& f) {
         f.statics[static_cast<std::size_t>(f.Lookup(9)) + TStaticRecLayout::YOffset] =
             std::byte{8};
       },
       "Cannot compact the statics: block 9 (9, 0): Its record 0 of 2 at ("},
      {"a record outside its block, in the first half of the records",
       [](IndexedStatics& f) {
         f.statics[static_cast<std::size_t>(f.Lookup(3)) + 2 * TStaticRecLayout::Size +
                   TStaticRecLayout::XOffset] = std::byte{9};
       },
       "Cannot compact the statics: block 3 (3, 0): Its record 2 of 3 at ("},
      {"two broken blocks",
       [](IndexedStatics& f) {
         f.Set(11, 0, 1);
         f.Set(10, -3, 7);
       },
       "Cannot compact the statics: block 10 (10, 0): Lookup -3 is negative but not -1, with "
       "Length 7. 1 more error; verify lists them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedStatics files(12);
    files.Fill(3, 3, 1);
    files.Fill(9, 2, 2);
    Append(files.statics, Garbage(7, 3));  // so that compaction would have work to do
    c.fault(files);
    files.Write(indexPath, staticsPath);
    try {
      Run();
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    const auto after = IndexedStatics::Read(indexPath, staticsPath);
    EXPECT_EQ(after.index, files.index);
    EXPECT_EQ(after.statics, files.statics);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"custom.mul", "staidx.mul", "statics.mul"}));
  }
}

TEST_F(Compact, RefusesCopiesThatALookupCouldNotReach) {
  // 2047 blocks share about a megabyte; with a copy each, block 2046 would start past 2^31 - 1.
  IndexedStatics files(2047);
  files.Fill(0, 150'000, 1);
  for (std::uint64_t b = 1; b < files.Blocks(); ++b) files.Set(b, 0, files.Length(0));
  files.Write(indexPath, staticsPath);
  try {
    Run();
    ADD_FAILURE() << "not refused";
  } catch (const InputRefused& e) {
    EXPECT_NE(std::string(e.what()).find("block 2046 would start at byte 2148300000"),
              std::string::npos)
        << e.what();
  }
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  EXPECT_EQ(after.index, files.index);
  EXPECT_EQ(after.statics.size(), files.statics.size());
}

TEST_F(Compact, RefusesABrokenEntryAheadOfCopiesALookupCouldNotReach) {
  // Block 2046 is the first whose copy no Lookup could reach; block 2047 after it is broken,
  // which is what the user must hear of first. The already compact file has a bad record in
  // a block that nothing else would make it look at.
  IndexedStatics unreachable(2048);
  unreachable.Fill(0, 150'000, 1);
  for (std::uint64_t b = 1; b < 2047; ++b) unreachable.Set(b, 0, unreachable.Length(0));
  unreachable.Set(2047, -2, 7);
  IndexedStatics compact(6);
  compact.Fill(1, 2, 1);
  compact.Fill(4, 3, 2);
  compact.statics[static_cast<std::size_t>(compact.Lookup(4)) + 2 * TStaticRecLayout::Size +
                  TStaticRecLayout::XOffset] = std::byte{9};
  struct Case {
    const char* name;
    IndexedStatics* files;
    std::string message;
  };
  for (const Case& c : {Case{"unreachable copies", &unreachable,
                             "Cannot compact the statics: block 2047 (2047, 0): Lookup -2 is "
                             "negative"},
                        Case{"already compact", &compact,
                             "Cannot compact the statics: block 4 (4, 0): Its record 2 of 3 at "
                             "(9, "}}) {
    SCOPED_TRACE(c.name);
    c.files->Write(indexPath, staticsPath);
    try {
      Run();
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    const auto after = IndexedStatics::Read(indexPath, staticsPath);
    EXPECT_EQ(after.index, c.files->index);
    EXPECT_EQ(after.statics, c.files->statics);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"custom.mul", "staidx.mul", "statics.mul"}));
  }
}

// One file in two roles is in the command line's table of roles.
TEST_F(Compact, RefusesAStaticsFileItCannotReplace) {
  IndexedStatics files(4);
  files.Fill(1, 2, 1);
  Append(files.statics, Garbage(7, 2));
  files.Write(indexPath, staticsPath);
  {
    ReadOnlyFile guard(staticsPath);
    if (guard.Ok()) {
      try {
        Run();
        ADD_FAILURE() << "a protected statics file was replaced";
      } catch (const FileOpenError& e) {
        EXPECT_EQ(e.Operation(), "Read statics");
      }
    }
  }
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  EXPECT_EQ(after.index, files.index);
  EXPECT_EQ(after.statics, files.statics);
}

TEST_F(Compact, TakesAStaticsFileGrownByRepeatedCopiesBackToItsReferencedSize) {
  // Two custom maps of 4 x 4 blocks; the copy puts source blocks (0, 0)-(1, 1) onto destination
  // blocks (2, 2)-(3, 3), twice, each time leaving the records it replaced behind.
  IndexedStatics source(16), dest(16);
  source.Fill(0, 3, 1);
  source.Fill(1, 2, 2);
  source.Fill(5, 6, 3);  // block (1, 1); block (1, 0) stays empty
  for (std::uint64_t b : {2u, 3u, 10u, 11u, 14u, 15u}) {
    dest.Fill(b, static_cast<std::uint32_t>(b % 5 + 1), 10 + static_cast<std::uint32_t>(b));
  }
  const std::string sourceIndex = dir.File("staidx-src.mul");
  const std::string sourceStatics = dir.File("statics-src.mul");
  source.Write(sourceIndex, sourceStatics);
  dest.Write(indexPath, staticsPath);
  WriteBytes(dir.File("src.mul"), PatternMap(4, 4, 1));
  WriteBytes(dir.File("dst.mul"), PatternMap(4, 4, 2));

  CopyRequest request;
  request.sourceMapPath = dir.File("src.mul");
  request.destMapPath = dir.File("dst.mul");
  request.sourceStaidxPath = sourceIndex;
  request.sourceStaticsPath = sourceStatics;
  request.destStaidxPath = indexPath;
  request.destStaticsPath = staticsPath;
  request.x1 = 0, request.y1 = 0, request.x2 = 15, request.y2 = 15;
  request.destX = 16, request.destY = 16;
  request.copyStatics = true;
  request.sourceSizeText = request.destSizeText = "???";
  request.sourceBlocksPerColumn = request.destBlocksPerColumn = 4;
  SilentProgress progress;
  RunCopy(request, progress);
  RunCopy(request, progress);

  const auto grown = IndexedStatics::Read(indexPath, staticsPath);
  ASSERT_GT(grown.statics.size(), RecordBytes(grown));
  const CompactResult result =
      CompactStatics({indexPath, staticsPath, dir.File("dst.mul"), "32"}, progress);
  EXPECT_TRUE(result.written);
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  ExpectCompacted(grown, after);
  EXPECT_EQ(after.statics.size(), RecordBytes(grown));
  // The copied blocks still hold the source's records, the others their own.
  EXPECT_EQ(after.RecordsOf(10), source.RecordsOf(0));
  EXPECT_EQ(after.RecordsOf(15), source.RecordsOf(5));
  EXPECT_TRUE(after.RecordsOf(14).empty());
  EXPECT_EQ(after.RecordsOf(2), dest.RecordsOf(2));
}

// An index without an entry for every block of its map loses the records of the blocks past its
// end; compact refuses it as verify names it, and changes nothing.
TEST_F(Compact, RefusesAnIndexShorterThanItsMapOrEmpty) {
  const MapGeometry& tokuno = *FindGeometry("1448x1448");
  const std::string tokunoIndex = dir.File("staidx4.mul");
  const std::string tokunoStatics = dir.File("statics4.mul");
  MakeSparseFile(dir.File("map4.mul"), static_cast<std::uint64_t>(tokuno.mapFileBytes));
  struct Case {
    const char* name;
    std::uint64_t blocks;    // of the map
    std::size_t entryBytes;  // of the index
    std::string message;
  };
  const std::uint64_t all = static_cast<std::uint64_t>(tokuno.blocks);
  const Case cases[] = {
      {"an empty index", all, 0,
       "Cannot compact the statics: block 0 (0, 0): The static index holds 0 bytes; the map's "
       "1448x1448 (181 x 181 blocks) need 393132. This block and every block after it have no "
       "entry."},
      {"an index cut by 5 entries", all, (all - 5) * 12,
       "Cannot compact the statics: block 32756 (180, 176): The static index holds 393072 bytes"},
      {"an index a byte short", all, all * 12 - 1,
       "Cannot compact the statics: block 32760 (180, 180): The static index holds 393131 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records in the last blocks, which a cut index no longer names, and bytes to reclaim.
    IndexedStatics files(c.blocks);
    files.statics = Garbage(21, 5);
    for (std::uint64_t b = c.blocks - 6; b < c.blocks; ++b) {
      files.Fill(b, 2, static_cast<std::uint32_t>(b));
    }
    files.index.resize(c.entryBytes);
    files.Write(tokunoIndex, tokunoStatics);
    // Found beside the index by its number.
    const std::string message = Refusal({tokunoIndex, tokunoStatics, "", ""});
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(ReadBytes(tokunoIndex), files.index);
    EXPECT_EQ(ReadBytes(tokunoStatics), files.statics);
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"map4.mul", "staidx4.mul", "statics4.mul"}));

  // A custom map given with its height, and one too narrow to hold a column.
  IndexedStatics files(12);
  files.Fill(11, 2, 1);
  files.index.resize(11 * 12);
  files.Write(indexPath, staticsPath);
  WriteBytes(mapPath, std::vector<std::byte>(12 * MapBlockLayout::Size));
  EXPECT_EQ(Refusal({indexPath, staticsPath, mapPath, "32"}),
            "Cannot compact the statics: block 11 (2, 3): The static index holds 132 bytes; the "
            "map's 3 x 4 blocks need 144. This block and every block after it have no entry.");
  WriteBytes(mapPath, std::vector<std::byte>(100));
  EXPECT_EQ(Refusal({indexPath, staticsPath, mapPath, "32"}),
            "Cannot compact the statics: The map holds 100 bytes, less than one column of 4 blocks "
            "(784 bytes).");
  EXPECT_EQ(ReadBytes(indexPath), files.index);
  EXPECT_EQ(ReadBytes(staticsPath), files.statics);
}

// The map comes from where the user keeps it: given, or beside the index by its number in any
// letter case, as a MUL file or a container. Without one, compact refuses rather than guesses.
TEST_F(Compact, FindsTheMapBesideTheIndexOrRefusesWithoutOne) {
  const MapGeometry& tokuno = *FindGeometry("1448x1448");
  const auto tokunoBytes = static_cast<std::uint64_t>(tokuno.mapFileBytes);
  const auto entries = static_cast<std::uint64_t>(tokuno.blocks);
  struct Case {
    const char* name;
    std::string index;  // its name
    std::string map;    // the name of the file made beside it, empty for none
    bool container;
    std::string refusal;  // empty when compact runs
  };
  const std::string noMap = "Cannot compact the statics: no map was given, and ";
  const std::string howToGive =
      ". Only the map's size tells whether the index has an entry for every block, without which "
      "their records would be lost: give the map the static index belongs to.";
  const Case cases[] = {
      {"map4.mul", "staidx4.mul", "map4.mul", false, ""},
      {"letters in another case", "STAIDX4.MUL", "Map4.Mul", false, ""},
      {"a container", "staidx4.mul", "map4LegacyMUL.uop", true, ""},
      {"a container in lower case", "staidx4.mul", "map4legacymul.uop", true, ""},
      {"the map of another number", "staidx4.mul", "map3.mul", false,
       noMap + "there is no map4.mul or map4LegacyMUL.uop beside \"@staidx4.mul\"" + howToGive},
      {"no map", "staidx4.mul", "", false,
       noMap + "there is no map4.mul or map4LegacyMUL.uop beside \"@staidx4.mul\"" + howToGive},
      {"an index without a number", "staidx.mul", "map.mul", false,
       noMap + "the name of \"@staidx.mul\" has no number to find its map by" + howToGive},
  };
  const std::vector<std::byte> mul = PatternMap(tokuno.blocksAcross, tokuno.blocksPerColumn, 4);
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, mul);
  const std::vector<std::byte> container = BuildContainer(layout).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string index = folder.File(c.index);
    const std::string statics = folder.File("statics4.mul");
    if (!c.map.empty()) {
      if (c.container) {
        WriteBytes(folder.File(c.map), container);
      } else {
        MakeSparseFile(folder.File(c.map), tokunoBytes);
      }
    }
    IndexedStatics files(entries);
    files.statics = Garbage(14, 3);
    files.Fill(entries - 1, 2, 1);
    files.Write(index, statics);
    if (c.refusal.empty()) {
      SilentProgress progress;
      EXPECT_TRUE(CompactStatics({index, statics, "", ""}, progress).written);
      EXPECT_EQ(ReadBytes(statics), files.RecordsOf(entries - 1));
    } else {
      std::string expected = c.refusal;
      // The folder with the system's separator after it, as the program joins it.
      expected.replace(expected.find('@'), 1, folder.File(""));
      EXPECT_EQ(Refusal({index, statics, "", ""}), expected);
      EXPECT_EQ(ReadBytes(statics), files.statics);
    }
  }
}

// Whatever the entries look like, each one finds in the result the very records it found
// before, those past the map's geometry included; and nothing else is in the result.
TEST_F(Compact, EveryRecordAnEntryPointsAtIsInTheResult) {
  // A custom map of 4 x 4 blocks, its index two entries longer than that.
  IndexedStatics files(18);
  Append(files.statics, Garbage(9, 1));
  files.Fill(15, 5, 2);
  files.Fill(0, 1, 3);
  files.Fill(16, 3, 4);                              // past the geometry
  files.Set(6, files.Lookup(15) + 7, 21);            // inside block 15's records
  files.Set(7, files.Lookup(15), files.Length(15));  // the same as block 15's
  Append(files.statics, Garbage(4, 5));
  files.Fill(9, 1025, 6);  // more than some clients read
  files.Set(17, files.Lookup(9) + 14 * 7, 7);
  files.Set(3, files.Lookup(0), 0);
  files.Write(indexPath, staticsPath);
  WriteBytes(mapPath, PatternMap(4, 4, 7));
  SilentProgress progress;
  ASSERT_TRUE(CompactStatics({indexPath, staticsPath, mapPath, "32"}, progress).written);

  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  std::uint64_t kept = 0;
  for (std::uint64_t b = 0; b < files.Blocks(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    EXPECT_EQ(after.RecordsOf(b), files.RecordsOf(b));
    kept += files.RecordsOf(b).size();
  }
  EXPECT_EQ(after.statics.size(), kept);
}

// Another program that cuts a statics file short while compact works on it must not end compact
// with a bus error: the bytes it works from are its own.
TEST_F(Compact, AnInputCutShortByAnotherProgramDoesNotEndIt) {
  IndexedStatics files(12);
  Append(files.statics, Garbage(7, 1));
  files.Fill(3, 3000, 2);
  files.Fill(8, 2000, 3);
  files.Write(indexPath, staticsPath);
  MakeSparseFile(mapPath, 12 * MapBlockLayout::Size);
  RecordingProgress progress;
  int messages = 0;
  // The first pause is before the files are read, the second after.
  progress.onMessages = [&] {
    if (++messages == 2) std::filesystem::resize_file(staticsPath, 0);
  };
  ASSERT_TRUE(CompactStatics({indexPath, staticsPath, mapPath, "8"}, progress).written);
  ASSERT_GE(messages, 2);
  const auto after = IndexedStatics::Read(indexPath, staticsPath);
  for (std::uint64_t b = 0; b < files.Blocks(); ++b) {
    EXPECT_EQ(after.RecordsOf(b), files.RecordsOf(b)) << "block " << b;
  }
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

struct UnreferencedCase {
  const char* name;
  std::vector<std::pair<std::int32_t, std::uint32_t>> entries;  // lookup, length
  std::uint64_t staticsSize;
  std::uint64_t unreferenced;
};

std::vector<std::byte> IndexOf(const std::vector<std::pair<std::int32_t, std::uint32_t>>& entries) {
  std::vector<std::byte> index(entries.size() * StaticIndexEntryLayout::Size);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::byte* entry = &index[i * StaticIndexEntryLayout::Size];
    WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, entries[i].first);
    WriteU32LE(entry + StaticIndexEntryLayout::LengthOffset, entries[i].second);
    WriteU32LE(entry + StaticIndexEntryLayout::ExtraOffset, 0xFFFFFFFFu);
  }
  return index;
}

TEST(UnreferencedStaticsBytes, CountsWhatNoEntryPointsAtOnce) {
  const UnreferencedCase cases[] = {
      {"empty file", {}, 0, 0},
      {"no entries", {}, 70, 70},
      {"every byte used", {{0, 7}, {7, 14}}, 21, 0},
      {"old records left behind by copies", {{14, 7}, {28, 7}}, 35, 21},
      {"shared records count once", {{0, 14}, {0, 14}, {7, 14}}, 28, 7},
      {"an entry inside another", {{0, 21}, {7, 7}}, 28, 7},
      {"empty entries point at nothing", {{-1, 0}, {0, 0}, {-1, 7}, {7, 7}}, 14, 7},
      {"an entry past the end counts its part inside", {{7, 14}, {100, 7}}, 14, 7},
      {"a length near the top does not wrap", {{7, 0xFFFFFFFFu}}, 14, 7},
      {"entries across 64-byte steps",
       {{60, 10}, {63, 1}, {64, 1}, {127, 130}},
       300,
       300 - 10 - 130},
      {"one entry over many steps", {{1, 298}}, 300, 2},
      {"exactly half left behind", {{7, 7}}, 14, 7},
      {"lengths past half, shared down to less", {{0, 8}, {0, 8}}, 20, 12},
      {"lengths past half, shared down to half", {{0, 10}, {5, 5}}, 20, 10},
      {"a long entry past the end counts its part inside", {{10, 100}}, 20, 10},
  };
  for (const UnreferencedCase& c : cases) {
    const std::vector<std::byte> index = IndexOf(c.entries);
    EXPECT_EQ(UnreferencedStaticsBytes(index, c.staticsSize), c.unreferenced) << c.name;
    // More than half, whether told by the lengths alone or by the bytes they cover.
    EXPECT_EQ(MostlyUnreferencedStatics(index, c.staticsSize), c.unreferenced * 2 > c.staticsSize)
        << c.name;
  }
  // A part entry at the index's end is no entry.
  std::vector<std::byte> index = IndexOf({{0, 7}});
  index.resize(index.size() + 5, std::byte{0});
  EXPECT_EQ(UnreferencedStaticsBytes(index, 14), 7u);
}

}  // namespace
}  // namespace quorvane::test
