/*
 * Tests MergeDiffs, which applies map and statics diff files to a map file, its static index and
 * its statics, in both modes chosen by the test parameter `wholeFile`. The fixture writes a 3 by 2
 * block map and an IndexedStatics with a few filled entries into a fresh folder. Each test writes
 * diff files for map 7, runs the merge and compares the files with MapReference and
 * StaticsReference, which apply the same diffs entry by entry. Refusals are checked by
 * snapshotting every file in the folder before and after the call.
 */
#include "tools/mergediffs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/uopfixtures.hpp"
#include "tools/indexedstatics.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// A custom map 16 cells high: 3 block columns of 2 blocks.
constexpr int Columns = 3;
// Block numbers 0 to Blocks - 1 (0 to 5) lie inside the map, so Blocks itself is the first number
// outside it.
constexpr int Rows = 2;
constexpr std::int32_t Blocks = Columns * Rows;
// Each map diff entry carries exactly this many bytes in the data file, so entry i starts at i *
// BlockBytes.
constexpr std::size_t BlockBytes = MapBlockLayout::Size;

// Bytes depend on salt and position, so each salt gives a different block: salt 1 gives 32 at byte
// 0 and 39 at byte 1, and the `& 0xFF` wraps larger sums into one byte.
std::vector<std::byte> DiffBlock(std::uint32_t salt) {
  std::vector<std::byte> block(BlockBytes);
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::byte>((salt * 31 + i * 7 + 1) & 0xFFu);
  }
  return block;
}

// Writes each number as 4 little-endian bytes, so a list file's length is always a multiple of 4.
std::vector<std::byte> ListBytes(const std::vector<std::int32_t>& numbers) {
  std::vector<std::byte> bytes(numbers.size() * 4);
  for (std::size_t i = 0; i < numbers.size(); ++i) WriteI32LE(bytes.data() + i * 4, numbers[i]);
  return bytes;
}

// `numbers[i]` and `blocks[i]` form one diff entry, and Write keeps that pairing by writing both
// files in the same order.
struct MapDiffs {
  std::vector<std::int32_t> numbers;
  std::vector<std::vector<std::byte>> blocks;  // one per number

  // Out-of-range and repeated block numbers are kept as given, so tests can use them to check
  // which entry wins and which is left out.
  void Add(std::int32_t block, std::uint32_t salt) {
    numbers.push_back(block);
    blocks.push_back(DiffBlock(salt));
  }
  void Write(const std::string& list, const std::string& data) const {
    WriteBytes(list, ListBytes(numbers));
    std::vector<std::byte> all;
    for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
    WriteBytes(data, all);
  }
};

// stadifi and stadif are an index and its statics whose entry i belongs to numbers[i].
struct StaticsDiffs {
  std::vector<std::int32_t> numbers;
  // Starts with no entries; each Add grows the index by one entry, so entry i of `entries` always
  // matches `numbers[i]`.
  IndexedStatics entries{0};

  // Returns the new entry's position, which the caller passes to `entries.Fill`, `Set` or
  // `SetExtra` to shape that entry.
  std::size_t Add(std::int32_t block) {
    numbers.push_back(block);
    // All 0xFF bytes match the form the IndexedStatics constructor gives an entry without statics.
    entries.index.resize(entries.index.size() + StaticIndexEntryLayout::Size, std::byte{0xFF});
    return numbers.size() - 1;
  }
  void Write(const std::string& list, const std::string& index, const std::string& data) const {
    WriteBytes(list, ListBytes(numbers));
    entries.Write(index, data);
  }
};

// The merged map the obvious way: every entry in list order writes its block.
std::vector<std::byte> MapReference(std::vector<std::byte> map, const MapDiffs& diffs) {
  // Entries are applied in list order, so a later entry for the same block overwrites an earlier
  // one. Negative numbers and numbers of Blocks or more are skipped, just as the merge leaves them
  // out.
  for (std::size_t i = 0; i < diffs.numbers.size(); ++i) {
    const std::int32_t block = diffs.numbers[i];
    if (block < 0 || block >= Blocks) continue;
    std::copy(
        diffs.blocks[i].begin(), diffs.blocks[i].end(),
        map.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(block) * BlockBytes));
  }
  return map;
}

// The merged statics the obvious way: block by block, the last entry of the block appended at
// the end; then every entry without records gets Lookup -1.
IndexedStatics StaticsReference(IndexedStatics files, const StaticsDiffs& diffs) {
  // Scans every entry for each block and keeps the last match, so only the final diff for a block
  // counts.
  for (std::int32_t block = 0; block < Blocks; ++block) {
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < diffs.numbers.size(); ++i) {
      if (diffs.numbers[i] == block) last = i;
    }
    if (!last) continue;
    const std::vector<std::byte> records = diffs.entries.RecordsOf(*last);
    // An entry whose RecordsOf is empty, whether through Lookup -1 or Length 0, clears the block
    // instead of appending anything.
    if (records.empty()) {
      files.Set(static_cast<std::uint64_t>(block), -1, 0);
    } else {
      // New records go after all existing bytes, so Lookup is the old size of the statics and the
      // old records stay where they were.
      files.Set(static_cast<std::uint64_t>(block), static_cast<std::int32_t>(files.statics.size()),
                static_cast<std::uint32_t>(records.size()));
      files.statics.insert(files.statics.end(), records.begin(), records.end());
    }
    // Extra comes from the winning entry in both branches, even when that entry has no records.
    files.SetExtra(static_cast<std::uint64_t>(block), diffs.entries.Extra(*last));
  }
  // Also rewrites entries that were already empty in the files, such as block 4 of the fixture
  // with Lookup 0 and Length 0, into the form the merge leaves.
  for (std::uint64_t b = 0; b < files.Blocks(); ++b) {
    if (files.Length(b) == 0) files.Set(b, -1, 0);
  }
  return files;
}

// Every file under the folder with its bytes: what a refused command must leave as it was.
std::map<std::string, std::vector<std::byte>> Snapshot(const TempDir& dir) {
  // Keys are full paths, so a new temporary or backup file also makes two snapshots differ.
  std::map<std::string, std::vector<std::byte>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path().string());
  }
  return files;
}

// The bool parameter becomes `wholeFile` in every request.
class MergeDiffsTest : public ::testing::TestWithParam<bool> {
 protected:
  MergeDiffsTest() {
    // Blocks 0, 2 and 3 get 2, 3 and 1 records, each with its own salt. Their records lie in the
    // statics in that order, and blocks 1 and 5 stay without statics.
    files.Fill(0, 2, 1);
    files.Fill(2, 3, 2);
    files.Fill(3, 1, 3);
    // A distinctive Extra on a block that no diff touches must come through the merge unchanged.
    files.SetExtra(3, 0xABCD);
    files.Set(4, 0, 0);  // no records, but not in the form a merge leaves
    WriteBytes(map, original);
    files.Write(staidx, statics);
  }

  // With `withStatics` false, the static index and statics paths stay empty, so only map diffs can
  // be merged.
  MergeDiffsRequest Request(bool withStatics = true) const {
    MergeDiffsRequest r;
    r.mapPath = map;
    if (withStatics) {
      r.staidxPath = staidx;
      r.staticsPath = statics;
    }
    r.heightText = "16";
    r.wholeFile = GetParam();
    return r;
  }

  // Passing no Backups means the merge is run without making any backup.
  MergeDiffsResult Run(const MergeDiffsRequest& request, Backups* backups = nullptr) {
    SilentProgress progress;
    return MergeDiffs(request, progress, backups);
  }

  // The names carry 7 because the merge finds the diffs by the number in `map7.mul`.
  void WriteMapDiffs(const MapDiffs& d) const {
    d.Write(dir.File("mapdifl7.mul"), dir.File("mapdif7.mul"));
  }
  void WriteStaticsDiffs(const StaticsDiffs& d) const {
    d.Write(dir.File("stadifl7.mul"), dir.File("stadifi7.mul"), dir.File("stadif7.mul"));
  }

  // Reads both files back and compares them byte for byte with the expected index and statics.
  void ExpectStatics(const IndexedStatics& expected) const {
    const IndexedStatics after = IndexedStatics::Read(staidx, statics);
    EXPECT_EQ(after.index, expected.index);
    EXPECT_EQ(after.statics, expected.statics);
  }

  TempDir dir;
  std::string map = dir.File("map7.mul");
  std::string staidx = dir.File("staidx7.mul");
  std::string statics = dir.File("statics7.mul");
  std::vector<std::byte> original = PatternMap(Columns, Rows, 5);
  // One entry per block of the map, so the static index holds 6 entries.
  IndexedStatics files{static_cast<std::uint64_t>(Blocks)};
};

// Seven entries: blocks 4, 1, 4 and 0 are inside the map, and 6, -1 and 100000 are outside. That
// gives 3 distinct patched blocks and 3 left out.
TEST_P(MergeDiffsTest, LaterMapEntryWinsAndBlocksOutsideTheMapAreLeftOut) {
  MapDiffs d;
  d.Add(4, 1);
  d.Add(1, 2);
  d.Add(4, 3);  // wins over the first
  d.Add(Blocks, 4);
  d.Add(-1, 5);
  d.Add(0, 6);
  d.Add(100000, 7);
  WriteMapDiffs(d);
  // Kept so the test can show afterwards that the merge only read the diff files.
  const auto listBefore = ReadBytes(dir.File("mapdifl7.mul"));
  const auto blocksBefore = ReadBytes(dir.File("mapdif7.mul"));

  const MergeDiffsResult r = Run(Request(false));

  EXPECT_EQ(Difference(ReadBytes(map), MapReference(original, d)), "");
  // Counts distinct blocks, not entries: block 4 appears twice but counts once.
  EXPECT_EQ(r.mapBlocks, 3u);
  EXPECT_EQ(r.staticsBlocks, 0u);
  EXPECT_EQ(r.outside, 3u);
  EXPECT_FALSE(r.staticsDiffsLeft);
  EXPECT_EQ(MergeOutcomeText(r),
            "Patched 3 map blocks and 0 statics blocks; 3 entries outside the map were left out.");
  EXPECT_EQ(ReadBytes(dir.File("mapdifl7.mul")), listBefore);
  EXPECT_EQ(ReadBytes(dir.File("mapdif7.mul")), blocksBefore);
  // The request had no statics paths, so the static index must be exactly as the fixture wrote it.
  EXPECT_EQ(IndexedStatics::Read(staidx, statics).index, files.index);
  // Nothing but the files themselves: no temporary file, no backup.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"map7.mul", "mapdif7.mul", "mapdifl7.mul",
                                                  "staidx7.mul", "statics7.mul"}));
}

// Entries for blocks 0, 2, 3, 5, 0 and 9. The second entry for block 0 wins. Blocks 2 and 3 are
// emptied in two different ways. Block 9 is outside, which makes 4 statics blocks patched and 1
// left out.
TEST_P(MergeDiffsTest, StaticsDiffsAloneAppendRecordsAndEmptyBlocks) {
  StaticsDiffs d;
  d.entries.Fill(d.Add(0), 2, 10);  // overridden below
  // This entry is left as Add made it, with every byte 0xFF, so it has no records.
  const std::size_t emptiedByLookup = d.Add(2);
  d.entries.SetExtra(emptiedByLookup, 7);  // Lookup -1 with every bit of Length set
  const std::size_t emptiedByLength = d.Add(3);
  d.entries.Set(emptiedByLength, 5, 0);
  // Four records for block 5, which had no statics before the merge.
  d.entries.Fill(d.Add(5), 4, 11);
  const std::size_t later = d.Add(0);
  d.entries.Fill(later, 1, 12);
  d.entries.SetExtra(later, 99);
  d.entries.Fill(d.Add(Blocks + 3), 1, 13);
  WriteStaticsDiffs(d);

  const MergeDiffsResult r = Run(Request());

  ExpectStatics(StaticsReference(files, d));
  EXPECT_EQ(ReadBytes(map), original);
  // The singular wording of the outcome text is checked here, for a count of exactly 1.
  EXPECT_EQ(MergeOutcomeText(r),
            "Patched 0 map blocks and 4 statics blocks; 1 entry outside the map was left out.");
}

TEST_P(MergeDiffsTest, MapAndStaticsDiffsAtOnce) {
  MapDiffs m;
  m.Add(5, 1);
  m.Add(2, 2);
  WriteMapDiffs(m);
  StaticsDiffs s;
  s.entries.Fill(s.Add(1), 3, 20);
  s.entries.Fill(s.Add(2), 2, 21);
  WriteStaticsDiffs(s);

  // One run applies both kinds of diff: blocks 5 and 2 of the map, and blocks 1 and 2 of the
  // statics.
  const MergeDiffsResult r = Run(Request());

  EXPECT_EQ(Difference(ReadBytes(map), MapReference(original, m)), "");
  ExpectStatics(StaticsReference(files, s));
  EXPECT_EQ(MergeOutcomeText(r), "Patched 2 map blocks and 2 statics blocks.");
}

// The map is a container (`map4LegacyMUL.uop`), so its diffs are looked for under number 4. After
// the merge the file must still read strictly as a container, with every entry's `adlerMatches`
// set.
TEST_P(MergeDiffsTest, ContainerMapStaysAContainer) {
  const std::string container = dir.File("map4LegacyMUL.uop");
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, original);
  WriteBytes(container, BuildContainer(layout).bytes);
  MapDiffs d;
  d.Add(1, 1);
  d.Add(Blocks - 1, 2);
  d.Write(dir.File("mapdifl4.mul"), dir.File("mapdif4.mul"));
  MergeDiffsRequest request = Request(false);
  request.mapPath = container;

  EXPECT_EQ(Run(request).mapBlocks, 2u);

  // The merged map is taken out of the container again as MUL bytes for map 4 and compared with
  // the reference.
  const ReadContainer read = ReadContainerStrictly(ReadBytes(container));
  EXPECT_EQ(Difference(MulOf(read, 4), MapReference(original, d)), "");
  for (const auto& [hash, entry] : read.entries) EXPECT_TRUE(entry.adlerMatches) << hash;
}

// `diffFolder` and `number` replace the map's folder and the 7 taken from its name. The diff files
// use upper and mixed case names that must still be found.
TEST_P(MergeDiffsTest, FindsUpperCaseNamesInAnotherFolderByTheNumberGiven) {
  const std::string folder = dir.File("Diffs");
  std::filesystem::create_directory(folder);
  MapDiffs m;
  m.Add(3, 1);
  m.Write(folder + "/MAPDIFL2.MUL", folder + "/MapDif2.Mul");
  StaticsDiffs s;
  s.entries.Fill(s.Add(4), 2, 30);
  s.Write(folder + "/STADIFL2.MUL", folder + "/STADIFI2.MUL", folder + "/STADIF2.MUL");
  // Diffs of map 7 beside the map are not the ones asked for.
  MapDiffs other;
  // If this block 0 entry were applied, the map would differ from MapReference(original, m), which
  // covers block 3 only.
  other.Add(0, 9);
  WriteMapDiffs(other);
  MergeDiffsRequest request = Request();
  request.diffFolder = folder;
  request.number = 2;

  const MergeDiffsResult r = Run(request);

  // Only the single entry of map 2's diffs is applied.
  EXPECT_EQ(r.mapBlocks, 1u);
  EXPECT_EQ(Difference(ReadBytes(map), MapReference(original, m)), "");
  ExpectStatics(StaticsReference(files, s));
}

// Statics diffs exist, but the request has no statics paths. The map is merged, the statics files
// are left untouched, and `staticsDiffsLeft` reports the unused diffs.
TEST_P(MergeDiffsTest, StaticsDiffsWithoutTheStaticsMergeOnlyTheMap) {
  MapDiffs m;
  m.Add(0, 1);
  WriteMapDiffs(m);
  StaticsDiffs s;
  s.entries.Fill(s.Add(1), 3, 20);
  WriteStaticsDiffs(s);

  const MergeDiffsResult r = Run(Request(false));

  // Set because stadif files were found but could not be applied without the statics.
  EXPECT_TRUE(r.staticsDiffsLeft);
  EXPECT_EQ(r.staticsBlocks, 0u);
  EXPECT_EQ(Difference(ReadBytes(map), MapReference(original, m)), "");
  ExpectStatics(files);
}

TEST_P(MergeDiffsTest, BackupKeepsEveryChangedFileAsItWas) {
  MapDiffs m;
  m.Add(1, 1);
  WriteMapDiffs(m);
  StaticsDiffs s;
  s.entries.Fill(s.Add(1), 3, 20);
  WriteStaticsDiffs(s);
  Backups backups;

  Run(Request(), &backups);

  // Map, static index and statics each get one backup, saved as a `.bak` file beside them.
  EXPECT_EQ(backups.Made().size(), 3u);
  EXPECT_EQ(ReadBytes(map + ".bak"), original);
  // The backups hold the bytes from before the merge, not the merged ones.
  EXPECT_EQ(ReadBytes(staidx + ".bak"), files.index);
  EXPECT_EQ(ReadBytes(statics + ".bak"), files.statics);
  EXPECT_EQ(Difference(ReadBytes(map), MapReference(original, m)), "");
  // The diff files were only read.
  EXPECT_FALSE(std::filesystem::exists(dir.File("mapdif7.mul.bak")));
}

// Each case starts from a complete set of valid files and adds one fault, either to a file or to
// the request. The merge must refuse with a message that starts with the shared prefix and names
// the cause, and must leave every file in the folder byte for byte as it was.
TEST_P(MergeDiffsTest, EachRefusalLeavesEveryFileAsItWas) {
  struct Case {
    const char* name;
    std::function<void(MergeDiffsRequest&)> fault;
    std::vector<std::string> said;  // parts of the refusal
  };
  const auto file = [this](const char* name) { return dir.File(name); };
  // Shrinks a file by the given number of bytes from its end.
  const auto cut = [](const std::string& path, std::size_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
  };
  const std::vector<Case> cases = {
      {"no diff file at all",
       [&](MergeDiffsRequest&) {
         for (const char* n :
              {"mapdifl7.mul", "mapdif7.mul", "stadifl7.mul", "stadifi7.mul", "stadif7.mul"}) {
           std::filesystem::remove(dir.File(n));
         }
       },
       {"no diff file of map 7 is in", "mapdifl7.mul, mapdif7.mul, stadifl7.mul"}},
      {"a map list whose length is not a multiple of 4",
       [&](MergeDiffsRequest&) { cut(file("mapdifl7.mul"), 1); },
       {Quoted(file("mapdifl7.mul")), "not a multiple of 4"}},
      {"a mapdif shorter than its list needs",
       [&](MergeDiffsRequest&) { cut(file("mapdif7.mul"), 1); },
       {Quoted(file("mapdif7.mul")), "cut short"}},
      {"a mapdifl without its mapdif",
       [&](MergeDiffsRequest&) { std::filesystem::remove(file("mapdif7.mul")); },
       {Quoted(file("mapdifl7.mul")), "mapdif7.mul is not"}},
      {"a statics list whose length is not a multiple of 4",
       [&](MergeDiffsRequest&) { cut(file("stadifl7.mul"), 2); },
       {Quoted(file("stadifl7.mul")), "not a multiple of 4"}},
      {"a stadifi with more entries than stadifl",
       [&](MergeDiffsRequest&) {
         // Adds one more entry of 12 bytes of 0xFF, so stadifi holds two entries while stadifl
         // holds one number.
         auto bytes = ReadBytes(file("stadifi7.mul"));
         bytes.resize(bytes.size() + 12, std::byte{0xFF});
         WriteBytes(file("stadifi7.mul"), bytes);
       },
       {Quoted(file("stadifi7.mul")), "do not belong together"}},
      {"an entry pointing past the end of stadif",
       [&](MergeDiffsRequest&) { cut(file("stadif7.mul"), 1); },
       {Quoted(file("stadifi7.mul")), Quoted(file("stadif7.mul")), "points past the end"}},
      {"an entry whose Length is not whole records",
       [&](MergeDiffsRequest&) {
         // The fixture's stadifi has a single entry, so this overwrites the Length of the one
         // entry that Fill pointed at 3 records.
         auto bytes = ReadBytes(file("stadifi7.mul"));
         WriteU32LE(bytes.data() + StaticIndexEntryLayout::LengthOffset, 8);
         WriteBytes(file("stadifi7.mul"), bytes);
       },
       {Quoted(file("stadifi7.mul")), "not a multiple of 7"}},
      {"statics diffs alone without the statics",
       [&](MergeDiffsRequest& r) {
         // With the map diffs removed, only the statics diffs are left, and they cannot be merged
         // without the statics paths.
         std::filesystem::remove(dir.File("mapdifl7.mul"));
         std::filesystem::remove(dir.File("mapdif7.mul"));
         r.staidxPath.clear();
         r.staticsPath.clear();
       },
       {"no map diffs", "need the static index and the statics"}},
      {"a map without a number in its name",
       [&](MergeDiffsRequest& r) {
         // A copy named `custom.mul` has no number for finding the diffs.
         r.mapPath = dir.File("custom.mul");
         std::filesystem::copy_file(map, r.mapPath);
       },
       {Quoted(file("custom.mul")), "has no number"}},
      {"an index without an entry for every block",
       [&](MergeDiffsRequest&) { cut(staidx, 12); },
       {Quoted(file("staidx7.mul")), "need 72"}},
  };
  for (const Case& c : cases) {
    // Each line reports which case failed.
    SCOPED_TRACE(c.name);
    // Fresh files for each case.
    WriteBytes(map, original);
    files.Write(staidx, statics);
    // Without this, copy_file in the `custom.mul` case would find the file from an earlier
    // iteration and fail, and every later snapshot would include it.
    std::filesystem::remove(dir.File("custom.mul"));
    MapDiffs m;
    m.Add(1, 1);
    WriteMapDiffs(m);
    StaticsDiffs s;
    s.entries.Fill(s.Add(2), 3, 20);
    WriteStaticsDiffs(s);
    MergeDiffsRequest request = Request();
    c.fault(request);
    // The snapshot is taken after the fault is applied, so the fault itself is not counted as a
    // change.
    const auto before = Snapshot(dir);

    try {
      Run(request);
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      const std::string text = e.what();
      EXPECT_TRUE(text.starts_with("Cannot merge the diff files: ")) << text;
      for (const std::string& part : c.said) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n in: " << text;
      }
    }
    // Runs whether or not the merge threw, so a merge that changed files before refusing, or that
    // did not refuse at all, is caught here.
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// ModeName gives each instance a readable name for its value of `wholeFile`.
INSTANTIATE_TEST_SUITE_P(BothModes, MergeDiffsTest, ::testing::Bool(), ModeName);

// The number comes from `map<N>.mul` or `map<N>LegacyMUL.uop` in any letter case, after any
// directory. Any other name yields no number: a missing or non-digit number, an extra suffix such
// as `.bak`, a different stem, or a prefix before `map`.
TEST(DiffNumberOfMap, ComesFromEitherKindOfMapName) {
  struct Case {
    const char* path;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"map4.mul", 4},
      {"/x/MAP12.MUL", 12},
      {"Map0.Mul", 0},
      {"map5LegacyMUL.uop", 5},
      {"map5legacymul.UOP", 5},
      {"map.mul", std::nullopt},
      {"mapx.mul", std::nullopt},
      {"map4.mul.bak", std::nullopt},
      {"staidx4.mul", std::nullopt},
      {"mymap4.mul", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DiffNumberOfMap(c.path), c.number) << c.path;
}

}  // namespace
}  // namespace quorvane::test
