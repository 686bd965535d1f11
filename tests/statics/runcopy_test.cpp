#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "copy/copycommand.hpp"
#include "copy/expectedcopy.hpp"
#include "copy/mapcopy.hpp"
#include "copy/staticscopy.hpp"
#include "core/errors.hpp"
#include "support/copyfolder.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/recordingprogress.hpp"
#include "support/staticspair.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

// A custom map of 6 x 4 blocks with its statics copied into one of 5 x 6 blocks.
class CopyStages : public ::testing::TestWithParam<bool>, public CopyFolder {
 protected:
  void SetUp() override {
    sourceStatics.Fill(0, 0, 3, 1);
    sourceStatics.Fill(1, 1, 5, 2);
    sourceStatics.SetEntry(0, 1, {-1, 0, 0});
    destStatics.Fill(2, 2, 4, 3);
    destStatics.SetEntry(4, 5, {77, 0, 0});  // empty, not in the CentrED form
    Write();
  }

  CopyRequest Request(bool map, bool statics) const { return RequestFor(map, statics, GetParam()); }
};

std::ptrdiff_t FirstCall(const std::vector<std::string>& calls, const std::string& text) {
  const auto it = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.find(text) != std::string::npos;
  });
  return it == calls.end() ? -1 : it - calls.begin();
}

TEST_P(CopyStages, MapThenStaticsThenTheRepairPass) {
  RecordingProgress progress;
  RunCopy(Request(true, true), progress);

  const auto& calls = progress.Calls();
  const auto map = FirstCall(calls, "Copying map ...");
  const auto statics = FirstCall(calls, "Copying statics (0/0)-(16/16)");
  const auto repair = FirstCall(calls, "info 5 Repairing staidx file for CentrED");
  ASSERT_GE(map, 0);
  EXPECT_GT(statics, map);
  EXPECT_GT(repair, statics);
  // Each stage's window has gone before the next stage starts; the repair's is the last.
  EXPECT_GT(FirstCall(calls, "open 1"), FirstCall(calls, "close 0"));
  EXPECT_GT(FirstCall(calls, "open 5"), FirstCall(calls, "close 1"));
  EXPECT_EQ(progress.WindowsOpened(), 6);  // map; statics with its two loads and its save; repair
  EXPECT_EQ(progress.OpenWindows(), 0);

  EXPECT_EQ(ReadBytes(destMapPath), ExpectedCopy(sourceMap, destMap, {0, 0, 15, 15, 16, 16, 4, 6}));
  const StaticsPair after = StaticsPair::Read(destIndexPath, destStaticsPath, 5, 6);
  EXPECT_EQ(after.Records(2, 2), sourceStatics.Records(0, 0));
  EXPECT_EQ(after.Records(3, 3), sourceStatics.Records(1, 1));
  // Emptied by the copy and by earlier work alike, every empty block now reads Lookup -1.
  EXPECT_EQ(after.Entry(2, 3), (StaticIndexEntry{-1, 0, 0}));
  EXPECT_EQ(after.Entry(3, 2), (StaticIndexEntry{-1, 0, 0}));
  EXPECT_EQ(after.Entry(4, 5), (StaticIndexEntry{-1, 0, 0}));
  EXPECT_EQ(after.Entry(0, 0), (StaticIndexEntry{-1, 0, 0}));
}

// A map in a UOP container, as source, destination or both: the command gives the cells and the
// statics of the copy between MUL files, and a destination container stays one that a strict
// reader takes, its other entry and every checksum sound. Only the magic makes a container; the
// names stay those of MUL files.
TEST_P(CopyStages, ContainersGiveWhatTheMulCopyGives) {
  constexpr int Facet = 2;
  constexpr std::uint64_t OtherHash = 0x0123456789ABCDEFULL;
  const FixtureEntry other = OtherEntry(OtherHash, 500, 7);
  const auto container = [&](const std::vector<std::byte>& mul, bool zlib) {
    ContainerSpec layout;
    layout.capacity = 3;
    // Listed out of order, with bytes of no entry between the data.
    layout.entries = {other, MapEntryOf(Facet, 0, mul, zlib)};
    layout.gap = 5;
    return BuildContainer(layout).bytes;
  };

  // The files as the fixture made them, put back before each run.
  std::vector<std::pair<std::string, std::vector<std::byte>>> files;
  for (const std::string* path : {&sourceMapPath, &destMapPath, &sourceIndexPath,
                                  &sourceStaticsPath, &destIndexPath, &destStaticsPath}) {
    files.emplace_back(*path, ReadBytes(*path));
  }
  RecordingProgress reference;
  RunCopy(Request(true, true), reference);
  const std::vector<std::byte> mapAfter = ReadBytes(destMapPath);
  const std::vector<std::byte> indexAfter = ReadBytes(destIndexPath);
  const std::vector<std::byte> staticsAfter = ReadBytes(destStaticsPath);
  ASSERT_NE(mapAfter, destMap);

  struct Case {
    const char* what;
    bool sourceIsContainer, destIsContainer;
    bool compressed;  // the containers' map entries stored with zlib
  };
  const Case cases[] = {
      {"MUL to UOP", false, true, false},
      {"UOP to MUL", true, false, false},
      {"UOP to UOP", true, true, false},
      {"compressed UOP to MUL", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [path, bytes] : files) WriteBytes(path, bytes);
    if (c.sourceIsContainer) WriteBytes(sourceMapPath, container(sourceMap, c.compressed));
    if (c.destIsContainer) WriteBytes(destMapPath, container(destMap, c.compressed));
    RecordingProgress progress;
    RunCopy(Request(true, true), progress);

    EXPECT_EQ(ReadBytes(destIndexPath), indexAfter);
    EXPECT_EQ(ReadBytes(destStaticsPath), staticsAfter);
    if (!c.destIsContainer) {
      EXPECT_EQ(ReadBytes(destMapPath), mapAfter);
      continue;
    }
    const ReadContainer read = ReadContainerStrictly(ReadBytes(destMapPath));
    EXPECT_EQ(MulOf(read, Facet), mapAfter);
    ASSERT_EQ(read.entries.count(OtherHash), 1u);
    EXPECT_EQ(read.entries.at(OtherHash).data, other.stored);
    for (const auto& [hash, entry] : read.entries) {
      EXPECT_TRUE(entry.adlerMatches) << std::hex << hash;
    }
  }
}

TEST_P(CopyStages, ACompressedDestinationContainerIsRewrittenInMemoryAndRefusedInPlace) {
  ContainerSpec layout;
  layout.capacity = 4;
  layout.entries = {MapEntryOf(3, 0, destMap, true)};
  const std::vector<std::byte> compressed = BuildContainer(layout).bytes;
  WriteBytes(destMapPath, compressed);
  RecordingProgress progress;
  if (!GetParam()) {
    // Changing the cells in place would mean packing the entry anew.
    EXPECT_THROW(RunCopy(Request(true, true), progress), InputRefused);
    EXPECT_EQ(progress.WindowsOpened(), 0);
    EXPECT_EQ(ReadBytes(destMapPath), compressed);
    EXPECT_EQ(ReadBytes(destIndexPath), destStatics.index);
    return;
  }
  RunCopy(Request(true, false), progress);
  const ReadContainer read = ReadContainerStrictly(ReadBytes(destMapPath));
  EXPECT_EQ(MulOf(read, 3), ExpectedCopy(sourceMap, destMap, {0, 0, 15, 15, 16, 16, 4, 6}));
  for (const auto& [hash, entry] : read.entries) {
    EXPECT_EQ(entry.compression, 0) << "written uncompressed";
    EXPECT_TRUE(entry.adlerMatches);
  }
}

TEST_P(CopyStages, AFileWithTheMagicButNoContainerIsRefusedAndLeftAsItWas) {
  std::vector<std::byte> damaged = destMap;
  for (const auto& [at, value] : {std::pair{0, 0x4D}, {1, 0x59}, {2, 0x50}, {3, 0x00}}) {
    damaged[static_cast<std::size_t>(at)] = std::byte{static_cast<unsigned char>(value)};
  }
  for (const std::string* path : {&sourceMapPath, &destMapPath}) {
    SCOPED_TRACE(*path);
    SetUp();
    WriteBytes(*path, damaged);
    RecordingProgress progress;
    try {
      RunCopy(Request(true, true), progress);
      ADD_FAILURE() << "a damaged container was copied";
    } catch (const InputRefused& e) {
      EXPECT_NE(std::string(e.what()).find(Quoted(*path)), std::string::npos) << e.what();
    }
    EXPECT_EQ(progress.WindowsOpened(), 0);
    EXPECT_EQ(ReadBytes(*path), damaged);
    EXPECT_EQ(ReadBytes(destIndexPath), destStatics.index);
    EXPECT_EQ(ReadBytes(destStaticsPath), destStatics.statics);
  }
}

TEST_P(CopyStages, NoRepairPassWithoutAStaticsCopy) {
  RecordingProgress progress;
  RunCopy(Request(true, false), progress);
  EXPECT_EQ(FirstCall(progress.Calls(), "Repairing"), -1);
  EXPECT_EQ(ReadBytes(destIndexPath), destStatics.index);
  EXPECT_EQ(ReadBytes(destStaticsPath), destStatics.statics);

  RecordingProgress nothing;
  RunCopy(Request(false, false), nothing);
  EXPECT_EQ(nothing.WindowsOpened(), 0);
}

TEST_P(CopyStages, BrokenStaticsStopTheCommandBeforeTheMapIsWritten) {
  sourceStatics.SetEntry(1, 0, {0, 15, 0});
  sourceStatics.Write(sourceIndexPath, sourceStaticsPath);
  RecordingProgress progress;
  EXPECT_THROW(RunCopy(Request(true, true), progress), IoError);
  EXPECT_EQ(progress.WindowsOpened(), 0);
  EXPECT_EQ(ReadBytes(destMapPath), destMap);
  EXPECT_EQ(ReadBytes(destIndexPath), destStatics.index);
  EXPECT_EQ(ReadBytes(destStaticsPath), destStatics.statics);

  // So does a statics region that would land outside the destination map.
  sourceStatics.SetEntry(1, 0, {-1, 0, 0});
  sourceStatics.Write(sourceIndexPath, sourceStaticsPath);
  // Cells 4..11 land on 32..39 of a map 40 cells wide, but their blocks 0 and 1 land on block
  // columns 4 and 5, and there are only 5.
  CopyRequest r = Request(true, true);
  r.x1 = 4, r.x2 = 11, r.y1 = 0, r.y2 = 7, r.destX = 32, r.destY = 0;
  EXPECT_NO_THROW(CheckMapRegionFits(r, std::filesystem::file_size(sourceMapPath),
                                     std::filesystem::file_size(destMapPath)));
  EXPECT_THROW(RunCopy(r, progress), InputRefused);
  EXPECT_EQ(ReadBytes(destMapPath), destMap);
}

INSTANTIATE_TEST_SUITE_P(BothModes, CopyStages, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace quorvane::test
