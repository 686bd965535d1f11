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
#include "core/layout.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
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
  CompactResult Run() {
    SilentProgress progress;
    return CompactStatics({indexPath, staticsPath}, progress);
  }

  TempDir dir;
  std::string indexPath = dir.File("staidx.mul");
  std::string staticsPath = dir.File("statics.mul");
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
            (std::vector<std::string>{"staidx.mul", "statics.mul"}));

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
       "Cannot compact the statics: block 9: Lookup -2 is negative but not -1, with Length 7."},
      {"a Length that is no multiple of 7", [](IndexedStatics& f) { f.Set(9, 0, 6); },
       "Cannot compact the statics: block 9: Length 6 is not a multiple of 7"},
      {"records past the end",
       [](IndexedStatics& f) { f.Set(9, static_cast<std::int32_t>(f.statics.size()), 7); },
       "Cannot compact the statics: block 9: Its records (Lookup 42, Length 7) end at byte 49"},
      {"a record outside its block",
       [](IndexedStatics& f) {
         f.statics[static_cast<std::size_t>(f.Lookup(9)) + TStaticRecLayout::YOffset] =
             std::byte{8};
       },
       "Cannot compact the statics: block 9: Its record 0 of 2 at ("},
      {"two broken blocks",
       [](IndexedStatics& f) {
         f.Set(11, 0, 1);
         f.Set(10, -3, 7);
       },
       "Cannot compact the statics: block 10: Lookup -3 is negative but not -1, with Length 7. 1 "
       "more error; verify lists them."},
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
              (std::vector<std::string>{"staidx.mul", "statics.mul"}));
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
                             "Cannot compact the statics: block 2047: Lookup -2 is negative"},
                        Case{"already compact", &compact,
                             "Cannot compact the statics: block 4: Its record 2 of 3 at (9, "}}) {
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
              (std::vector<std::string>{"staidx.mul", "statics.mul"}));
  }
}

TEST_F(Compact, RefusesFilesItCannotReplaceOrThatAreOne) {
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
  SilentProgress progress;
  EXPECT_THROW(CompactStatics({staticsPath, staticsPath}, progress), InputRefused);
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
  const CompactResult result = Run();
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

}  // namespace
}  // namespace quorvane::test
