/*
 * Tests the empty map tool. WriteEmptyMap fills every block of the chosen size with one tile and
 * altitude, and WriteEmptyStatics writes an all-0xFF index and an empty statics file. Both run in
 * the mode chosen by wholeFile, and the two modes must give the same bytes while differing in
 * progress texts and in when a bad folder shows. Other tests pin the order in which fields are
 * checked, the exact progress calls, and that refusals and mid-way failures leave the folder as it
 * was. CreateEmptyFiles runs map and statics as one command, also in UOP form. StoppingWindows
 * stops that command at a chosen window to prove nothing half-written remains.
 */
#include "tools/emptymap.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/geometry.hpp"
#include "core/layout.hpp"
#include "core/outputs.hpp"
#include "core/recognition.hpp"
#include "support/fixtures.hpp"
#include "support/recordingprogress.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// Item 5 writes map4.mul: 1448 / 8 = 181 blocks each way, 181 * 181 = 32,761 blocks of 196 bytes =
// 6,421,156 bytes, and 32,761 * 12 = 393,132 index bytes.
constexpr int Tokuno = 5;  // the smallest item, for everything but the sizes themselves

// Altitude and tile go in as text because their parsing and range checks are under test; both
// default to "0".
EmptyMapRequest Request(int item, const std::string& folder, bool wholeFile,
                        const std::string& altitude = "0", const std::string& tile = "0") {
  EmptyMapRequest r;
  r.item = item;
  r.altitudeText = altitude;
  r.tileText = tile;
  r.folder = folder;
  r.wholeFile = wholeFile;
  return r;
}

void WriteMap(const EmptyMapRequest& request) {
  SilentProgress windows;
  WriteEmptyMap(request, *windows.Open());
}

void WriteStatics(const EmptyMapRequest& request) {
  SilentProgress windows;
  WriteEmptyStatics(request, *windows.Open());
}

// Every block: a zero header, then 64 times the same cell.
std::string UniformMapFault(const std::vector<std::byte>& map, std::uint16_t tile, std::int8_t z) {
  // A partial block would make the loop below read past the end, so it is reported first.
  if (map.size() % MapBlockLayout::Size != 0) return "not a whole number of blocks";
  for (std::size_t at = 0; at < map.size(); at += MapBlockLayout::Size) {
    // The first 4 bytes of each block are its header.
    if (ReadU32LE(&map[at]) != 0) return "header not zero at " + std::to_string(at);
    for (std::size_t c = MapBlockLayout::CellsOffset; c < MapBlockLayout::Size;
         c += MapCellLayout::Size) {
      // Each cell is a little-endian 16-bit tile followed by a signed 8-bit altitude; an empty
      // result means every block matched.
      if (ReadU16LE(&map[at + c]) != tile || ReadI8(&map[at + c + 2]) != z) {
        return "wrong cell at " + std::to_string(at + c);
      }
    }
  }
  return "";
}

// The smaller items in both modes: the files of the cell-by-cell fill, byte for byte.
TEST(EmptyMap, SmallItemsInBothModesMatchTheCellByCellFill) {
  struct Case {
    int item;
    std::uint16_t tile;
    std::int8_t z;
  };
  // The extremes of both fields: tile 16382 is the highest allowed and the altitudes reach -128
  // and 127.
  for (const Case c : {Case{3, 9999, -1}, Case{4, 3, 127}, Case{5, 16382, -128}}) {
    const EmptyMapItem& item = EmptyMapItems()[static_cast<std::size_t>(c.item)];
    const MapGeometry& g = *FindGeometry(item.sizeText);
    const auto expected = CellByCellEmptyMap(g, c.tile, c.z);
    // Both modes must produce the same bytes as the one reference fill.
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(item.text) + (wholeFile ? " in memory" : " direct"));
      TempDir dir;
      const auto request = Request(c.item, dir.Path().string(), wholeFile, std::to_string(c.z),
                                   std::to_string(c.tile));
      WriteMap(request);
      WriteStatics(request);
      const std::string n = std::to_string(item.number);
      EXPECT_EQ(FolderEntries(dir.Path().string()),
                (std::vector<std::string>{std::string(item.mapFileName), "staidx" + n + ".mul",
                                          "statics" + n + ".mul"}));
      EXPECT_EQ(Difference(LoadWholeFile(dir.File(std::string(item.mapFileName))), expected), "");
      const auto index = LoadWholeFile(dir.File("staidx" + n + ".mul"));
      // The index length comes from the geometry, and every byte is 0xFF while the statics file
      // stays empty.
      EXPECT_EQ(static_cast<std::int64_t>(index.size()), g.staticIndexBytes);
      EXPECT_TRUE(AllBytesAre(index, std::byte{0xFF}));
      EXPECT_EQ(std::filesystem::file_size(dir.File("statics" + n + ".mul")), 0u);
    }
  }
}

// The two 7168x4096 items and the 6144x4096 one, each once: sizes, names and every block.
TEST(EmptyMap, LargeItemsHaveTheirSizes) {
  struct Case {
    int item;
    bool wholeFile;
    const char* mapFile;
    std::uintmax_t mapBytes;
    const char* indexFile;
    std::uintmax_t indexBytes;
  };
  // 89,915,392 / 196 = 458,752 blocks = 896 * 512, the 7168x4096 grid, with 458,752 * 12 index
  // bytes. 6144x4096 gives 768 * 512 = 393,216 blocks. Items 0 and 2 both write map0.mul.
  for (const Case c : {Case{0, true, "map0.mul", 89'915'392, "staidx0.mul", 5'505'024},
                       Case{1, false, "map1.mul", 89'915'392, "staidx1.mul", 5'505'024},
                       Case{2, true, "map0.mul", 77'070'336, "staidx0.mul", 4'718'592}}) {
    SCOPED_TRACE(c.item);
    TempDir dir;
    const auto request = Request(c.item, dir.Path().string(), c.wholeFile, "-1", "9999");
    WriteMap(request);
    WriteStatics(request);
    const auto map = LoadWholeFile(dir.File(c.mapFile));
    EXPECT_EQ(map.size(), c.mapBytes);
    // Tile 9999 at altitude -1 is 0F 27 FF; byte 0 is the first block's header.
    EXPECT_EQ(map[4], std::byte{0x0F});
    EXPECT_EQ(map[5], std::byte{0x27});
    EXPECT_EQ(map[6], std::byte{0xFF});
    EXPECT_EQ(UniformMapFault(map, 9999, -1), "");
    EXPECT_EQ(std::filesystem::file_size(dir.File(c.indexFile)), c.indexBytes);
    EXPECT_TRUE(AllBytesAre(LoadWholeFile(dir.File(c.indexFile)), std::byte{0xFF}));
  }
}

TEST(EmptyMap, AltitudeIsCheckedBeforeTileAndRefusalsWriteNothing) {
  enum Outcome { Written, AltitudeRefused, TileRefused, NotANumber };
  struct Case {
    const char* altitude;
    const char* tile;
    Outcome outcome;
  };
  // "0x7F" and "$3FFE" are 127 and 16382 in hex forms. Tile runs 0 to 16382, so 16383 is refused.
  // "200" with a bad or unparsable tile shows the altitude is judged first, while "abc" and empty
  // or partial text fail parsing with ConversionError.
  const Case cases[] = {
      {"-128", "0", Written},          {"127", "16382", Written},
      {"0x7F", "$3FFE", Written},      {"-129", "0", AltitudeRefused},
      {"128", "0", AltitudeRefused},   {"0", "-1", TileRefused},
      {"0", "16383", TileRefused},     {"200", "-5", AltitudeRefused},
      {"200", "abc", AltitudeRefused}, {"abc", "99999", NotANumber},
      {"", "0", NotANumber},           {"-", "0", NotANumber},
      {"1-2", "0", NotANumber},        {"0", "", NotANumber},
  };
  for (const Case& c : cases) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(c.altitude) + " / " + c.tile + (wholeFile ? " memory" : " direct"));
      TempDir dir;
      RecordingProgress windows;
      const auto request = Request(Tokuno, dir.Path().string(), wholeFile, c.altitude, c.tile);
      switch (c.outcome) {
        case Written:
          WriteEmptyMap(request, *windows.Open());
          // 181 * 181 blocks * 196 bytes, as worked out at the top.
          EXPECT_EQ(std::filesystem::file_size(dir.File("map4.mul")), 6'421'156u);
          // Skips the nothing-written checks, which hold only for the refused cases.
          continue;
        case AltitudeRefused:
        case TileRefused:
          try {
            WriteEmptyMap(request, *windows.Open());
            ADD_FAILURE() << "not refused";
          } catch (const InputRefused& e) {
            EXPECT_STREQ(e.what(), c.outcome == AltitudeRefused
                                       ? "Z altitude must be between -128 and 127!"
                                       : "Tile ID must be between 0 and 16382!");
          }
          break;
        case NotANumber:
          EXPECT_THROW(WriteEmptyMap(request, *windows.Open()), ConversionError);
          break;
      }
      // Refusals come before any window text, and no file or temporary file appears.
      EXPECT_TRUE(FolderEntries(dir.Path().string()).empty());
      EXPECT_TRUE(windows.Of("info").empty());
    }
  }
}

// The statics writer reads neither field: with a refused altitude the window still writes them.
TEST(EmptyMap, StaticsDoNotDependOnTheCellFields) {
  TempDir dir;
  // Altitude "200" and tile "abc" would stop the map writer, but the statics are still written.
  WriteStatics(Request(Tokuno, dir.Path().string(), true, "200", "abc"));
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"staidx4.mul", "statics4.mul"}));
}

TEST(EmptyMap, ConversionErrorNamesTheText) {
  TempDir dir;
  try {
    WriteMap(Request(Tokuno, dir.Path().string(), true, "12a"));
    FAIL() << "not refused";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
}

TEST(EmptyMap, NoItemChosenIsRefusedBeforeAnythingIsWritten) {
  // Nothing chosen, and one past the last item.
  for (const int item : {-1, static_cast<int>(EmptyMapItems().size())}) {
    for (const bool wholeFile : {true, false}) {
      TempDir dir;
      RecordingProgress windows;
      const auto request = Request(item, dir.Path().string(), wholeFile);
      // The item check alone refuses, and both writers refuse through it before touching the
      // folder.
      EXPECT_THROW(CheckEmptyMapItem(request), InputRefused);
      try {
        WriteEmptyMap(request, *windows.Open());
        ADD_FAILURE() << "map written without an item";
      } catch (const InputRefused& e) {
        EXPECT_EQ(e.what(), NoMapSizeMessage);
      }
      EXPECT_THROW(WriteEmptyStatics(request, *windows.Open()), InputRefused);
      EXPECT_TRUE(FolderEntries(dir.Path().string()).empty());
      EXPECT_TRUE(windows.Of("info").empty());
    }
  }
  // Item 0 passes with an empty folder, so the check looks only at the item number.
  EXPECT_NO_THROW(CheckEmptyMapItem(Request(0, "", true)));
}

// The texts, the "%" without a blank and the points where messages are processed.
TEST(EmptyMap, MapProgress) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    TempDir dir;
    RecordingProgress windows;
    WriteEmptyMap(Request(Tokuno, dir.Path().string(), wholeFile), *windows.Open());

    const auto infos = windows.Of("info");
    if (wholeFile) {
      EXPECT_EQ(infos, (std::vector<std::string>{"Creating temp map file in memory",
                                                 "Map in progress ...", "Writing map file ..."}));
    } else {
      EXPECT_EQ(infos, (std::vector<std::string>{"Creating file map4.mul", "Map in progress ..."}));
    }
    const auto bars = windows.Of("bar");
    // One "0/1448" before the first column, then one per column up to "1447/1448", for 1449 in
    // all.
    ASSERT_EQ(bars.size(), 1449u);
    EXPECT_EQ(bars[0], "0/1448");
    EXPECT_EQ(bars[1], "0/1448");
    EXPECT_EQ(bars[1448], "1447/1448");
    const auto percents = windows.Of("percenttext");
    // One percent text per column; 724 of the 1448 columns reads "50%".
    ASSERT_EQ(percents.size(), 1448u);
    EXPECT_EQ(percents[0], "0%");
    EXPECT_EQ(percents[724], "50%");
    EXPECT_EQ(percents[1447], "100%");

    // During the columns, messages come right after every 20th column.
    int column = -1;
    std::vector<int> messageColumns;
    for (const auto& call : windows.Calls()) {
      if (call.rfind("percenttext", 0) == 0) ++column;
      if (call.rfind("messages", 0) == 0 && column >= 0 && column < 1447) {
        messageColumns.push_back(column);
      }
    }
    // Columns 19, 39, ..., 1439: (1439 - 19) / 20 + 1 = 72, and the next, 1459, is past the end.
    ASSERT_EQ(messageColumns.size(), 72u);
    for (std::size_t i = 0; i < messageColumns.size(); ++i) {
      EXPECT_EQ(messageColumns[i], static_cast<int>(i) * 20 + 19);
    }
    // The 3 or 2 calls outside the counted columns match the number of info lines each mode shows.
    EXPECT_EQ(windows.Of("messages").size(), wholeFile ? 75u : 74u);
  }
}

TEST(EmptyMap, StaticsProgress) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    TempDir dir;
    RecordingProgress windows;
    WriteEmptyStatics(Request(Tokuno, dir.Path().string(), wholeFile), *windows.Open());
    EXPECT_EQ(windows.Of("info"),
              (std::vector<std::string>{
                  wholeFile ? "Creating temp static file in memory" : "Creating file staidx4.mul",
                  "Writing statics data ...", "Writing statics files ..."}));
    const auto bars = windows.Of("bar");
    // Statics run over 181 columns, with one bar update before the first column and one after
    // each.
    ASSERT_EQ(bars.size(), 182u);
    EXPECT_EQ(bars.front(), "0/181");
    EXPECT_EQ(bars.back(), "180/181");
    const auto percents = windows.Of("percenttext");
    ASSERT_EQ(percents.size(), 181u);
    EXPECT_EQ(percents.front(), "0%");
    EXPECT_EQ(percents.back(), "100%");
    // After every column, besides the three information lines.
    EXPECT_EQ(windows.Of("messages").size(), 181u + 3u);
  }
}

// Direct mode writes a column of blocks at a time, not a cell at a time.
TEST(EmptyMap, DirectModeWritesInBlockColumns) {
  TempDir dir;
  // The count of system write calls before the work; the test is skipped where the platform gives
  // none.
  const auto before = SystemCalls();
  if (!before) GTEST_SKIP() << "the system does not count read and write calls";
  const auto request = Request(Tokuno, dir.Path().string(), false, "1", "2");
  WriteMap(request);
  WriteStatics(request);
  const auto after = SystemCalls();
  ASSERT_TRUE(after);
  // One write per block column for the map and for the index, 181 each, plus 50 for the rest. A
  // cell-at-a-time writer would make 32,761 * 64 calls.
  EXPECT_LE(after->writes - before->writes, 181 + 181 + 50);
  EXPECT_EQ(UniformMapFault(LoadWholeFile(dir.File("map4.mul")), 2, 1), "");
}

// In memory too, the map goes into its temporary file a column of blocks at a time instead of
// being built whole first: past the middle, the columns made are in the file already.
TEST(EmptyMap, TheMapGoesToItsTemporaryFileAsItIsMadeInBothModes) {
  // 181 blocks * 196 bytes = 35,476 bytes per column.
  constexpr std::size_t ColumnBytes = 181 * MapBlockLayout::Size;
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    TempDir dir;
    RecordingProgress windows;
    std::string seen = "never looked";
    int messages = 0;
    windows.onMessages = [&] {
      // Two information lines, then one every 20 of the 1448 columns: about column 760.
      if (++messages != 40) return;
      // Only a temporary file whose name starts with ".map4.mul." counts; the final name cannot
      // exist yet.
      seen = "no temporary file";
      for (const std::string& name : FolderEntries(dir.Path().string())) {
        if (name.rfind(".map4.mul.", 0) != 0) continue;
        auto bytes = ReadBytes(dir.File(name));
        // Fewer than 90 columns in the file by about column 760 would mean the map was built
        // before being written.
        if (bytes.size() < 90 * ColumnBytes) {
          seen = "a temporary file of " + std::to_string(bytes.size()) + " bytes";
          break;
        }
        bytes.resize(90 * ColumnBytes);
        seen = UniformMapFault(bytes, 2, 1);
      }
    };
    WriteEmptyMap(Request(Tokuno, dir.Path().string(), wholeFile, "1", "2"), *windows.Open());
    EXPECT_EQ(seen, "");
    // After the temporary file takes the final name, the whole map is still uniform.
    EXPECT_EQ(UniformMapFault(ReadBytes(dir.File("map4.mul")), 2, 1), "");
  }
}

TEST(EmptyMap, ExistingFilesAreReplaced) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    TempDir dir;
    // Junk of 7,000,000 bytes is longer than the 6,421,156-byte map, so the size checks prove the
    // old files are replaced, not overwritten in place.
    const std::vector<std::byte> junk(7'000'000, std::byte{0x5A});
    WriteBytes(dir.File("map4.mul"), junk);
    WriteBytes(dir.File("staidx4.mul"), junk);
    WriteBytes(dir.File("statics4.mul"), junk);
    const auto request = Request(Tokuno, dir.Path().string(), wholeFile, "5", "7");
    WriteMap(request);
    WriteStatics(request);
    EXPECT_EQ(UniformMapFault(LoadWholeFile(dir.File("map4.mul")), 7, 5), "");
    EXPECT_EQ(std::filesystem::file_size(dir.File("map4.mul")), 6'421'156u);
    EXPECT_EQ(std::filesystem::file_size(dir.File("staidx4.mul")), 393'132u);
    EXPECT_EQ(std::filesystem::file_size(dir.File("statics4.mul")), 0u);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"map4.mul", "staidx4.mul", "statics4.mul"}));
  }
}

TEST(EmptyMap, FileThatCannotBeCreatedNamesOperationAndPath) {
  TempDir dir;
  // A folder that does not exist, so no file in it can be opened.
  const std::string folder = dir.File("missing");
  try {
    WriteMap(Request(Tokuno, folder, false));
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    // In direct mode the open fails with the operation and full path, and the report joins them
    // with CRLF line breaks.
    EXPECT_EQ(e.Operation(), "Write map");
    EXPECT_EQ(e.Path(), folder + "/map4.mul");
    EXPECT_EQ(e.ReportText(), "Error detected :\r\nWrite map\r\nFile : " + folder + "/map4.mul");
  }
  try {
    WriteStatics(Request(Tokuno, folder, false));
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.Operation(), "Write destination static");
    EXPECT_EQ(e.Path(), folder + "/staidx4.mul");
  }
  // Built in memory, the map only meets the folder when it is saved: a failed save.
  EXPECT_THROW(WriteMap(Request(Tokuno, folder, true)), IoError);
  EXPECT_THROW(WriteStatics(Request(Tokuno, folder, true)), IoError);
  // Nothing is created, not even the missing folder.
  EXPECT_EQ(FolderEntries(dir.Path().string()), std::vector<std::string>{});
}

// A failure in the middle leaves the file that stood under the name as it was, and no
// temporary file behind.
TEST(EmptyMap, FailureLeavesNoHalfWrittenFile) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "memory" : "direct");
    TempDir dir;
    // 1000 bytes of 0x42 stand under both names; after each failure they must still be there
    // unchanged.
    const std::vector<std::byte> old(1000, std::byte{0x42});
    WriteBytes(dir.File("map4.mul"), old);
    WriteBytes(dir.File("staidx4.mul"), old);
    const auto request = Request(Tokuno, dir.Path().string(), wholeFile);
    FailingWindow mapWindow(30);  // some columns into the map
    EXPECT_THROW(WriteEmptyMap(request, mapWindow), std::runtime_error);
    FailingWindow staticsWindow(90);  // some columns into the index
    EXPECT_THROW(WriteEmptyStatics(request, staticsWindow), std::runtime_error);
    // Both writers failed mid-way, yet the old bytes remain and no temporary file is left.
    EXPECT_EQ(ReadBytes(dir.File("map4.mul")), old);
    EXPECT_EQ(ReadBytes(dir.File("staidx4.mul")), old);
    EXPECT_EQ(FolderEntries(dir.Path().string()),
              (std::vector<std::string>{"map4.mul", "staidx4.mul"}));
  }
}

TEST(EmptyMap, FolderWithTrailingSeparator) {
  TempDir dir;
  // With a trailing separator the two statics files are still created inside the folder.
  WriteStatics(Request(Tokuno, dir.Path().string() + "/", false));
  EXPECT_EQ(FolderEntries(dir.Path().string()),
            (std::vector<std::string>{"staidx4.mul", "statics4.mul"}));
}

// Windows for the create command whose `stopAt`-th window (counting from 1) stops the work: at
// its opening, or at its `failAt`-th ProcessMessages.
class StoppingWindows final : public ProgressWindows {
 public:
  // stopAt counts windows from 1 and failAt counts ProcessMessages calls; failAt 0 means stop at
  // the window's opening.
  StoppingWindows(int stopAt, int failAt) : stopAt_(stopAt), failAt_(failAt) {}
  std::unique_ptr<ProgressWindow> Open() override {
    // opened_ is at least 1 after the increment, so stopAt 0 never matches and every window is
    // silent.
    if (++opened_ != stopAt_) return silent_.Open();
    if (failAt_ == 0) throw std::runtime_error("stopped between the parts");
    return std::make_unique<FailingWindow>(failAt_);
  }
  // Tells whether the command got as far as opening any window.
  int Opened() const { return opened_; }

 private:
  SilentProgress silent_;
  int stopAt_;
  int failAt_;
  int opened_ = 0;
};

// The create command is one command: whatever stops it, and wherever, the three files keep their
// old bytes and no temporary file stays. What can be seen before the work stops it before the
// work: no progress window opens.
TEST(CreateEmptyFiles, AnythingThatStopsItChangesNoFile) {
  enum Condition { Normal, InUse };
  struct Case {
    const char* name;
    InTheWay inTheWay;
    Condition condition;
    int stopAt;  // window that stops the work, 0 for none
    int failAt;
    bool beforeTheWork;
  };
  // The map opens the first window and the statics the second. The last three cases are obstacles
  // the command can see before it starts, so no window may open.
  const Case cases[] = {
      {"stopped between map and statics", InTheWay::Nothing, Normal, 2, 0, false},
      {"stopped inside the statics", InTheWay::Nothing, Normal, 2, 50, false},
      {"stopped inside the map", InTheWay::Nothing, Normal, 1, 30, false},
      {"statics4.mul is a folder", InTheWay::StaticsIsAFolder, Normal, 0, 0, true},
      {"staidx4.mul is write-protected", InTheWay::IndexIsWriteProtected, Normal, 0, 0, true},
      {"another command holds the folder", InTheWay::Nothing, InUse, 0, 0, true},
  };
  for (const Case& c : cases) {
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (wholeFile ? " in memory" : " direct"));
      TempDir dir;
      // Puts old Tokuno files in place, plus the obstacle each case asks for.
      MakeOldTokunoFiles(dir.Path().string(), c.inTheWay);
      const auto before = FolderEntries(dir.Path().string());
      CommandLocks other;
      // A second set of locks holds map4.mul for reading, so the command finds the folder in use.
      if (c.condition == InUse) other.ForReading(dir.File("map4.mul"));

      StoppingWindows windows(c.stopAt, c.failAt);
      EXPECT_ANY_THROW(CreateEmptyFiles(Request(Tokuno, dir.Path().string(), wholeFile, "5", "7"),
                                        {true, true}, windows));
      if (c.beforeTheWork) {
        EXPECT_EQ(windows.Opened(), 0);
      }
      // Empty when every old file still has its old bytes.
      EXPECT_EQ(ChangedTokunoFile(dir.Path().string()), "");
      EXPECT_EQ(FolderEntries(dir.Path().string()), before);
    }
  }
}

TEST(CreateEmptyFiles, WritesThePartsAskedFor) {
  struct Case {
    EmptyMapParts parts;
    std::vector<std::string> files;
  };
  for (const Case& c :
       {Case{{true, true}, {"map4.mul", "staidx4.mul", "statics4.mul"}},
        Case{{true, false}, {"map4.mul"}}, Case{{false, true}, {"staidx4.mul", "statics4.mul"}}}) {
    TempDir dir;
    RecordingProgress windows;
    CreateEmptyFiles(Request(Tokuno, dir.Path().string(), true, "5", "7"), c.parts, windows);
    EXPECT_EQ(FolderEntries(dir.Path().string()), c.files);
    // One window per part written: two for both parts, one otherwise.
    EXPECT_EQ(windows.WindowsOpened(), static_cast<int>(c.parts.map) + c.parts.statics);
    if (c.parts.map) {
      EXPECT_EQ(UniformMapFault(ReadBytes(dir.File("map4.mul")), 7, 5), "");
    }
  }
}

// Ter Mur and the UOP form of a map, in both modes: the container a strict reader reads holds
// the bytes of the cell-by-cell fill, and the statics beside it stay MUL files.
TEST(EmptyMap, UopMapHoldsTheCellByCellFill) {
  struct Case {
    int item;
    const char* uopName;
    const char* recognised;
    std::uint16_t tile;
    std::int8_t z;
  };
  for (const Case c : {Case{5, "map4LegacyMUL.uop", "Tokuno (UOP)", 3, -5},
                       Case{6, "map5LegacyMUL.uop", "Ter Mur (UOP)", 16382, 127}}) {
    const EmptyMapItem& item = EmptyMapItems()[static_cast<std::size_t>(c.item)];
    const MapGeometry& g = *FindGeometry(item.sizeText);
    const auto expected = CellByCellEmptyMap(g, c.tile, c.z);
    for (const bool wholeFile : {true, false}) {
      SCOPED_TRACE(std::string(item.text) + (wholeFile ? " in memory" : " direct"));
      TempDir dir;
      auto request = Request(c.item, dir.Path().string(), wholeFile, std::to_string(c.z),
                             std::to_string(c.tile));
      // Turns the map into a container named map<n>LegacyMUL.uop; the statics stay MUL files.
      request.uop = true;
      SilentProgress windows;
      CreateEmptyFiles(request, {true, true}, windows);
      const std::string n = std::to_string(item.number);
      EXPECT_EQ(
          FolderEntries(dir.Path().string()),
          (std::vector<std::string>{c.uopName, "staidx" + n + ".mul", "statics" + n + ".mul"}));
      const auto read = ReadContainerStrictly(LoadWholeFile(dir.File(c.uopName)));
      // The number of entries is the map's length divided by MapEntryBytes, rounded up.
      EXPECT_EQ(read.fileCount, (expected.size() + MapEntryBytes - 1) / MapEntryBytes);
      // Each entry's stored Adler checksum must agree with its data.
      for (const auto& [hash, entry] : read.entries) EXPECT_TRUE(entry.adlerMatches) << hash;
      EXPECT_EQ(Difference(MulOf(read, item.number), expected), "");
      EXPECT_EQ(Recognise(MainWindowMaps, dir.File(c.uopName)).displayName, c.recognised);
      EXPECT_TRUE(AllBytesAre(LoadWholeFile(dir.File("staidx" + n + ".mul")), std::byte{0xFF}));
    }
  }
}

TEST(EmptyMap, TerMurAsMulHasItsSize) {
  TempDir dir;
  WriteMap(Request(6, dir.Path().string(), true, "0", "1"));
  // 16,056,320 / 196 = 81,920 blocks = 160 * 512, a 1280x4096 grid.
  EXPECT_EQ(std::filesystem::file_size(dir.File("map5.mul")), 16'056'320u);
  EXPECT_EQ(Recognise(MainWindowMaps, dir.File("map5.mul")).displayName, "Ter Mur");
}

// The container's own name is the one checked before anything is written: a folder standing
// there stops the command before the statics are made.
TEST(EmptyMap, FolderInThePlaceOfTheContainerWritesNothing) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "in memory" : "direct");
    TempDir dir;
    // A folder takes the container's place, so its name cannot be written.
    std::filesystem::create_directory(dir.File("map4LegacyMUL.uop"));
    auto request = Request(5, dir.Path().string(), wholeFile);
    request.uop = true;
    SilentProgress windows;
    EXPECT_THROW(CreateEmptyFiles(request, {true, true}, windows), QuorvaneError);
    // Only the folder remains: the statics were not made, since the container's name is checked
    // first.
    EXPECT_EQ(FolderEntries(dir.Path().string()), std::vector<std::string>{"map4LegacyMUL.uop"});
  }
}

}  // namespace
}  // namespace quorvane::test
