#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "copy/copycommand.hpp"
#include "copy/expectedcopy.hpp"
#include "core/errors.hpp"
#include "core/layout.hpp"
#include "support/copyfolder.hpp"
#include "support/fixtures.hpp"
#include "support/modename.hpp"
#include "support/recordingprogress.hpp"
#include "support/staticspair.hpp"
#include "support/uopfixtures.hpp"
#include "tools/verify.hpp"

namespace quorvane::test {
namespace {

// A source map of 5 x 4 blocks (40 x 32 cells) and a destination of 6 x 6 (48 x 48), of sizes
// the program does not recognise: the folder's heights, wider.
constexpr int SourceColumns = 5, SourceRows = 4, DestColumns = 6, DestRows = 6;
constexpr std::size_t RecordBytes = TStaticRecLayout::Size;

using Block = std::pair<int, int>;
using Records = std::vector<std::byte>;

// Up to four records on the block's own cells, some on one cell, every field following from the
// block and the salt, the altitudes spread over -128..127; some blocks have none.
Records BlockRecords(int bx, int by, int salt) {
  Records bytes;
  const int count = (bx * 7 + by * 3 + salt) % 5;
  for (int i = 0; i < count; ++i) {
    const int id = salt * 1000 + bx * 50 + by * 5 + i;
    const int x = (bx * 3 + (i % 3) * 5 + salt) % 8;
    const int y = (by * 5 + (i % 3) * 3 + salt * 2) % 8;
    const int z = (i * 61 + bx * 29 + by * 47 + salt * 13) % 256 - 128;
    for (const int value : {id & 0xFF, id >> 8, x, y, z & 0xFF, i, salt}) {
      bytes.push_back(static_cast<std::byte>(value));
    }
  }
  return bytes;
}

// Stored in the reverse of index order, so that the lookups fall as the index goes on; each
// block's Extra its own.
StaticsPair MakeStatics(int columns, int rows, int salt) {
  StaticsPair pair(columns, rows);
  for (int bx = columns - 1; bx >= 0; --bx) {
    for (int by = rows - 1; by >= 0; --by) {
      const Records records = BlockRecords(bx, by, salt);
      const auto extra = static_cast<std::uint32_t>(1000 * bx + by + salt);
      if (records.empty()) {
        pair.SetEntry(bx, by, {-1, 0, extra});
        continue;
      }
      pair.SetEntry(bx, by,
                    {static_cast<std::int32_t>(pair.statics.size()),
                     static_cast<std::uint32_t>(records.size()), extra});
      pair.statics.insert(pair.statics.end(), records.begin(), records.end());
    }
  }
  return pair;
}

int CellX(const std::byte* record) {
  return std::to_integer<int>(record[TStaticRecLayout::XOffset]);
}
int CellY(const std::byte* record) {
  return std::to_integer<int>(record[TStaticRecLayout::YOffset]);
}

struct Region {
  const char* what;
  int x1, y1, x2, y2, destX, destY;
};

// How far a copied static's z moves, by the source cell it stands on.
using Shift = std::function<int(int x, int y)>;

// The cell-by-cell copy as plainly as it can be written: every touched destination block's
// records are what stays of its own and then what moves in, walked block by block in index order.
std::map<Block, Records> ExpectedBlocks(const StaticsPair& source, const StaticsPair& dest,
                                        const Region& g, bool keepDest, const Shift& shift) {
  const int tx2 = g.destX + g.x2 - g.x1, ty2 = g.destY + g.y2 - g.y1;
  const auto inTarget = [&](int x, int y) {
    return x >= g.destX && x <= tx2 && y >= g.destY && y <= ty2;
  };
  std::map<Block, Records> blocks;
  for (int bx = g.destX / 8; bx <= tx2 / 8; ++bx) {
    for (int by = g.destY / 8; by <= ty2 / 8; ++by) {
      Records& kept = blocks[{bx, by}];
      const Records own = dest.Records(bx, by);
      for (std::size_t at = 0; at < own.size(); at += RecordBytes) {
        if (keepDest || !inTarget(bx * 8 + CellX(&own[at]), by * 8 + CellY(&own[at]))) {
          kept.insert(kept.end(), own.begin() + static_cast<std::ptrdiff_t>(at),
                      own.begin() + static_cast<std::ptrdiff_t>(at + RecordBytes));
        }
      }
    }
  }
  for (int bx = 0; bx < source.columns; ++bx) {
    for (int by = 0; by < source.rows; ++by) {
      const Records records = source.Records(bx, by);
      for (std::size_t at = 0; at < records.size(); at += RecordBytes) {
        const int x = bx * 8 + CellX(&records[at]), y = by * 8 + CellY(&records[at]);
        if (x < g.x1 || x > g.x2 || y < g.y1 || y > g.y2) continue;
        const int tx = x - g.x1 + g.destX, ty = y - g.y1 + g.destY;
        Records record(records.begin() + static_cast<std::ptrdiff_t>(at),
                       records.begin() + static_cast<std::ptrdiff_t>(at + RecordBytes));
        record[TStaticRecLayout::XOffset] = static_cast<std::byte>(tx % 8);
        record[TStaticRecLayout::YOffset] = static_cast<std::byte>(ty % 8);
        const int z = static_cast<std::int8_t>(record[TStaticRecLayout::ZOffset]) + shift(x, y);
        record[TStaticRecLayout::ZOffset] = static_cast<std::byte>(std::clamp(z, -128, 127));
        Records& into = blocks.at({tx / 8, ty / 8});
        into.insert(into.end(), record.begin(), record.end());
      }
    }
  }
  return blocks;
}

// The destination statics after the copy against the expected blocks: the old bytes as they
// were and the new ones after them, exactly as many as the touched blocks hold; untouched
// entries as they were; a touched one with its Extra, emptied ones in the form Lookup -1.
void ExpectStatics(const StaticsPair& after, const StaticsPair& before,
                   const std::map<Block, Records>& expected) {
  std::size_t appended = 0;
  for (const auto& [block, records] : expected) appended += records.size();
  ASSERT_EQ(after.statics.size(), before.statics.size() + appended);
  EXPECT_TRUE(std::equal(before.statics.begin(), before.statics.end(), after.statics.begin()));
  for (int bx = 0; bx < before.columns; ++bx) {
    for (int by = 0; by < before.rows; ++by) {
      SCOPED_TRACE("block " + std::to_string(bx) + ", " + std::to_string(by));
      const StaticIndexEntry old = before.Entry(bx, by), now = after.Entry(bx, by);
      const auto touched = expected.find({bx, by});
      if (touched == expected.end()) {
        EXPECT_EQ(now, old);
        continue;
      }
      if (touched->second.empty()) {
        EXPECT_EQ(now, (StaticIndexEntry{-1, 0, old.extra}));
        continue;
      }
      EXPECT_EQ(now.extra, old.extra);
      EXPECT_GE(now.lookup, static_cast<std::int32_t>(before.statics.size()));
      EXPECT_EQ(after.Records(bx, by), touched->second);
    }
  }
}

// The folder's maps and statics resized to the sizes above, with records on their own cells.
class CellCopy : public ::testing::TestWithParam<bool>, public CopyFolder {
 protected:
  CellCopy() {
    sourceMap = PatternMap(SourceColumns, SourceRows, 1);
    destMap = PatternMap(DestColumns, DestRows, 2);
    sourceStatics = MakeStatics(SourceColumns, SourceRows, 3);
    destStatics = MakeStatics(DestColumns, DestRows, 4);
  }

  CopyRequest Request(const Region& g, bool map) const {
    CopyRequest r = RequestFor(map, true, GetParam());
    r.x1 = g.x1, r.y1 = g.y1, r.x2 = g.x2, r.y2 = g.y2, r.destX = g.destX, r.destY = g.destY;
    r.staticsBy = StaticsWay::ByCell;
    return r;
  }

  StaticsPair DestAfter() const {
    return StaticsPair::Read(destIndexPath, destStaticsPath, DestColumns, DestRows);
  }

  int SourceLand(int x, int y) const { return CellAt(sourceMap, x, y, SourceRows).z; }

  // What verify finds in the destination files: no error.
  void ExpectVerified() const {
    RecordingProgress progress;
    const VerifyReport report = VerifyFiles(
        {destMapPath, destIndexPath, destStaticsPath, std::to_string(DestRows * 8)}, progress);
    EXPECT_FALSE(report.findings.HasErrors());
  }
};

const Region Regions[] = {
    {"one cell, onto a cell with two records of its own", 14, 16, 14, 16, 4, 41},
    {"unaligned over many blocks", 3, 5, 36, 28, 5, 2},
    {"aligned region at an unaligned target", 8, 8, 23, 23, 13, 19},
    {"the whole source, to the corner", 0, 0, 39, 31, 0, 0},
    {"the whole source, unaligned", 0, 0, 39, 31, 3, 9},
    {"moved by whole blocks, the region cutting blocks", 3, 5, 36, 28, 11, 21},
};

// With the map copied and a fixed altitude, every static follows its cell's new land.
TEST_P(CellCopy, RegionsAgainstTheReference) {
  constexpr int Z = 5;
  for (const Region& g : Regions) {
    SCOPED_TRACE(g.what);
    Write();
    CopyRequest r = Request(g, true);
    r.mode = AltitudeMode::FixedAltitude;
    r.z1 = r.z2 = Z;
    RecordingProgress progress;
    CopyCounts counts;
    RunCopy(r, progress, nullptr, &counts);

    EXPECT_EQ(ReadBytes(destMapPath),
              ExpectedCopy(sourceMap, destMap,
                           {g.x1, g.y1, g.x2, g.y2, g.destX, g.destY, SourceRows, DestRows},
                           [](std::int8_t) { return static_cast<std::int8_t>(Z); }));
    const auto expected = ExpectedBlocks(sourceStatics, destStatics, g, false,
                                         [&](int x, int y) { return Z - SourceLand(x, y); });
    ExpectStatics(DestAfter(), destStatics, expected);
    // Every source record of the region moved, no more.
    const auto all = ExpectedBlocks(sourceStatics, StaticsPair(DestColumns, DestRows), g, false,
                                    [](int, int) { return 0; });
    std::size_t moved = 0;
    for (const auto& [block, records] : all) moved += records.size() / RecordBytes;
    EXPECT_EQ(counts.movedStatics, moved);
    EXPECT_GT(moved, 0u);
    ExpectVerified();
  }
}

TEST_P(CellCopy, KeepingTheDestinationsStatics) {
  for (const Region& g : {Region{"unaligned", 3, 5, 36, 28, 5, 2},
                          Region{"moved by whole blocks", 3, 5, 36, 28, 11, 21}}) {
    SCOPED_TRACE(g.what);
    Write();
    CopyRequest r = Request(g, false);
    r.keepDestStatics = true;
    RecordingProgress progress;
    RunCopy(r, progress);
    ExpectStatics(DestAfter(), destStatics,
                  ExpectedBlocks(sourceStatics, destStatics, g, true, [](int, int) { return 0; }));
    EXPECT_EQ(ReadBytes(destMapPath), destMap);
    ExpectVerified();
  }
}

// Each altitude mode, the map copied or not, the statics following the land or not. Where the
// mode draws, the statics follow the land the map copy drew, read from the written map; a copy
// of the statics alone draws for itself, so only the range of its draw is known.
TEST_P(CellCopy, Altitudes) {
  const Region g{"unaligned", 3, 5, 36, 28, 5, 2};
  struct Case {
    const char* what;
    AltitudeMode mode;
    int z1, z2;
  };
  const Case cases[] = {
      {"keep", AltitudeMode::KeepAltitude, 0, 0},
      {"fixed", AltitudeMode::FixedAltitude, -7, -7},
      {"fixed at the top", AltitudeMode::FixedAltitude, 127, 127},
      {"fixed at the bottom", AltitudeMode::FixedAltitude, -128, -128},
      {"add", AltitudeMode::AddAltitude, 20, 20},
      {"add past the top", AltitudeMode::AddAltitude, 100, 100},
      {"subtract past the bottom", AltitudeMode::AddAltitude, -100, -100},
      {"random", AltitudeMode::FixedAltitude, -10, 40},
      {"random added", AltitudeMode::AddAltitude, -30, 30},
  };
  for (const Case& c : cases) {
    for (const bool map : {true, false}) {
      for (const bool follow : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (map ? ", with the map" : ", statics alone") +
                     (follow ? ", following the land" : ", z kept"));
        Write();
        CopyRequest r = Request(g, map);
        r.mode = c.mode;
        r.z1 = c.z1;
        r.z2 = c.z2;
        r.staticsFollowLand = follow;
        RecordingProgress progress;
        RunCopy(r, progress);
        const StaticsPair after = DestAfter();
        const bool draws = c.z1 != c.z2 && c.mode != AltitudeMode::KeepAltitude;

        const std::vector<std::byte> mapAfter = ReadBytes(destMapPath);
        if (!map) {
          EXPECT_EQ(mapAfter, destMap);
        }
        Shift shift = [](int, int) { return 0; };
        if (follow && map) {
          // The land as written, whatever the mode drew.
          shift = [&](int x, int y) {
            return CellAt(mapAfter, x - g.x1 + g.destX, y - g.y1 + g.destY, DestRows).z -
                   SourceLand(x, y);
          };
        } else if (follow && !draws) {
          shift = [&](int x, int y) {
            const int land = SourceLand(x, y);
            const int z = c.mode == AltitudeMode::KeepAltitude ? land
                          : c.mode == AltitudeMode::FixedAltitude
                              ? c.z1
                              : std::clamp(land + c.z1, -128, 127);
            return z - land;
          };
        }
        if (!(follow && draws && !map)) {
          ExpectStatics(after, destStatics,
                        ExpectedBlocks(sourceStatics, destStatics, g, false, shift));
          continue;
        }
        // Statics alone with a draw per cell: each moved static's z is its old z moved by the
        // drawn land of its cell less the source land, the draw in its range.
        const auto unmoved =
            ExpectedBlocks(sourceStatics, destStatics, g, false, [](int, int) { return 0; });
        ASSERT_EQ(
            after.statics.size(), destStatics.statics.size() + [&] {
              std::size_t n = 0;
              for (const auto& [b, records] : unmoved) n += records.size();
              return n;
            }());
        int checked = 0;
        for (int bx = 0; bx < SourceColumns; ++bx) {
          for (int by = 0; by < SourceRows; ++by) {
            const Records records = sourceStatics.Records(bx, by);
            for (std::size_t at = 0; at < records.size(); at += RecordBytes) {
              const int x = bx * 8 + CellX(&records[at]), y = by * 8 + CellY(&records[at]);
              if (x < g.x1 || x > g.x2 || y < g.y1 || y > g.y2) continue;
              const int tx = x - g.x1 + g.destX, ty = y - g.y1 + g.destY;
              const int z = static_cast<std::int8_t>(records[at + TStaticRecLayout::ZOffset]);
              const int land = SourceLand(x, y);
              // Find the record in its new block by its id and hue, which no copy changes.
              const Records now = after.Records(tx / 8, ty / 8);
              bool found = false;
              for (std::size_t n = 0; n < now.size(); n += RecordBytes) {
                if (now[n] != records[at] || now[n + 1] != records[at + 1] ||
                    now[n + 5] != records[at + 5] || now[n + 6] != records[at + 6]) {
                  continue;
                }
                found = true;
                const int moved = static_cast<std::int8_t>(now[n + TStaticRecLayout::ZOffset]);
                bool explained = false;
                for (int drawn = std::min(c.z1, c.z2); drawn < std::max(c.z1, c.z2); ++drawn) {
                  const int newLand = c.mode == AltitudeMode::FixedAltitude
                                          ? drawn
                                          : std::clamp(land + drawn, -128, 127);
                  explained = explained || std::clamp(z + newLand - land, -128, 127) == moved;
                }
                EXPECT_TRUE(explained) << "cell " << x << ", " << y << ": " << z << " -> " << moved;
                ++checked;
              }
              EXPECT_TRUE(found) << "cell " << x << ", " << y;
            }
          }
        }
        EXPECT_GT(checked, 10);
      }
    }
  }
}

// A cell the skip list keeps from being copied keeps its land, and its statics their z.
TEST_P(CellCopy, SkippedCellsMoveNoStatics) {
  const Region g{"unaligned", 3, 5, 36, 28, 5, 2};
  // The tiles of the cells under the first two source records of the region.
  std::vector<std::uint16_t> skipped;
  for (int bx = 0; bx < SourceColumns && skipped.size() < 2; ++bx) {
    for (int by = 0; by < SourceRows && skipped.size() < 2; ++by) {
      const Records records = sourceStatics.Records(bx, by);
      for (std::size_t at = 0; at < records.size() && skipped.size() < 2; at += RecordBytes) {
        const int x = bx * 8 + CellX(&records[at]), y = by * 8 + CellY(&records[at]);
        if (x >= g.x1 && x <= g.x2 && y >= g.y1 && y <= g.y2) {
          skipped.push_back(CellAt(sourceMap, x, y, SourceRows).tile);
        }
      }
    }
  }
  ASSERT_EQ(skipped.size(), 2u);
  WriteBytes(dir.File("definitions.ini"), [&] {
    const std::string text =
        "[Keep]\nMap=" + std::to_string(skipped[0]) + "," + std::to_string(skipped[1]) + "\n";
    std::vector<std::byte> bytes;
    for (const char ch : text) bytes.push_back(static_cast<std::byte>(ch));
    return bytes;
  }());
  Write();
  CopyRequest r = Request(g, true);
  r.mode = AltitudeMode::AddAltitude;
  r.z1 = r.z2 = 9;
  r.skipListName = "Keep";
  RecordingProgress progress;
  RunCopy(r, progress);
  const auto skips = [&](std::uint16_t tile) {
    return std::find(skipped.begin(), skipped.end(), tile) != skipped.end();
  };
  EXPECT_EQ(
      ReadBytes(destMapPath),
      ExpectedCopy(
          sourceMap, destMap, {g.x1, g.y1, g.x2, g.y2, g.destX, g.destY, SourceRows, DestRows},
          [](std::int8_t z) { return static_cast<std::int8_t>(std::clamp(z + 9, -128, 127)); },
          skips));
  ExpectStatics(DestAfter(), destStatics,
                ExpectedBlocks(sourceStatics, destStatics, g, false, [&](int x, int y) {
                  if (skips(CellAt(sourceMap, x, y, SourceRows).tile)) return 0;
                  const int land = SourceLand(x, y);
                  return std::clamp(land + 9, -128, 127) - land;
                }));
}

// One map and its statics as source and destination, the regions overlapping: everything is
// read as it was before the copy.
TEST_P(CellCopy, OneMapOverlappingItself) {
  const Region g{"overlapping", 3, 5, 30, 20, 7, 9};
  destStatics.Write(destIndexPath, destStaticsPath);
  WriteBytes(destMapPath, destMap);
  CopyRequest r = Request(g, true);
  r.sourceMapPath = destMapPath;
  r.sourceStaidxPath = destIndexPath;
  r.sourceStaticsPath = destStaticsPath;
  r.sourceBlocksPerColumn = DestRows;
  r.mode = AltitudeMode::AddAltitude;
  r.z1 = r.z2 = -3;
  RecordingProgress progress;
  RunCopy(r, progress);
  EXPECT_EQ(
      ReadBytes(destMapPath),
      ExpectedCopy(
          destMap, destMap, {g.x1, g.y1, g.x2, g.y2, g.destX, g.destY, DestRows, DestRows},
          [](std::int8_t z) { return static_cast<std::int8_t>(std::clamp(z - 3, -128, 127)); }));
  ExpectStatics(DestAfter(), destStatics,
                ExpectedBlocks(destStatics, destStatics, g, false, [&](int x, int y) {
                  const int land = CellAt(destMap, x, y, DestRows).z;
                  return std::clamp(land - 3, -128, 127) - land;
                }));
}

// A record that names no cell of its block, in any block the copy reads, stops it before any
// file changes; one in a block the copy does not read is left alone.
TEST_P(CellCopy, RecordsOffTheirBlock) {
  const Region g{"unaligned", 3, 5, 20, 12, 9, 30};
  // Onto (8, 32) the target covers destination blocks (1, 4) and (2, 4) whole: their records
  // are dropped unread.
  const Region covering{"covering", 3, 5, 20, 12, 8, 32};
  struct Case {
    const char* what;
    bool source;
    Block block;
    std::size_t offset;              // XOffset or YOffset
    std::string refusal;             // empty: the copy runs
    const Region* region = nullptr;  // g unless given
  };
  const Case cases[] = {
      {"source x",
       true,
       {2, 0},
       TStaticRecLayout::XOffset,
       "Cannot copy statics: record 0 of source block (2, 0) at cells (16/0) in the statics file "
       "\"" +
           sourceStaticsPath + "\" stands on x 8, y "},
      {"destination y in a touched block",
       false,
       {1, 4},
       TStaticRecLayout::YOffset,
       "Cannot copy statics: record 0 of destination block (1, 4) at cells (8/32) in the "
       "statics file \"" +
           destStaticsPath + "\" stands on x "},
      {"source block outside the region", true, {4, 2}, TStaticRecLayout::XOffset, ""},
      {"destination block the target misses", false, {0, 0}, TStaticRecLayout::YOffset, ""},
      {"destination block the target covers whole",
       false,
       {1, 4},
       TStaticRecLayout::YOffset,
       "",
       &covering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StaticsPair& pair = c.source ? sourceStatics : destStatics;
    const StaticsPair saved = pair;
    const StaticIndexEntry broken = pair.Entry(c.block.first, c.block.second);
    ASSERT_GT(broken.length, 0u);
    pair.statics[static_cast<std::size_t>(broken.lookup) + c.offset] = std::byte{8};
    Write();
    pair = saved;
    const std::vector<std::byte> mapBefore = ReadBytes(destMapPath);
    const std::vector<std::byte> indexBefore = ReadBytes(destIndexPath);
    const std::vector<std::byte> staticsBefore = ReadBytes(destStaticsPath);
    CopyRequest r = Request(c.region != nullptr ? *c.region : g, true);
    RecordingProgress progress;
    if (c.refusal.empty()) {
      EXPECT_NO_THROW(RunCopy(r, progress));
      continue;
    }
    try {
      RunCopy(r, progress);
      ADD_FAILURE() << "copied";
    } catch (const InputRefused& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.refusal.size()), c.refusal) << e.what();
    }
    EXPECT_EQ(ReadBytes(destMapPath), mapBefore);
    EXPECT_EQ(ReadBytes(destIndexPath), indexBefore);
    EXPECT_EQ(ReadBytes(destStaticsPath), staticsBefore);
    EXPECT_EQ(Names(dir),
              (std::vector<std::string>{"dest.mul", "source.mul", "staidx-dst.mul",
                                        "staidx-src.mul", "statics-dst.mul", "statics-src.mul"}));
  }
}

// Maps in containers: the map copy draws the land into a destination container, and the
// statics follow what it holds; a copy of the statics alone reads the land from a source
// container.
TEST_P(CellCopy, ContainersAsMaps) {
  constexpr int Facet = 2;
  const Region g{"unaligned", 3, 5, 36, 28, 5, 2};
  const auto container = [&](const std::vector<std::byte>& mul) {
    ContainerSpec layout;
    layout.entries = MapEntriesOf(Facet, mul);
    return BuildContainer(layout).bytes;
  };
  for (const bool map : {true, false}) {
    SCOPED_TRACE(map ? "map and statics" : "statics alone");
    Write();
    WriteBytes(sourceMapPath, container(sourceMap));
    WriteBytes(destMapPath, container(destMap));
    CopyRequest r = Request(g, map);
    r.mode = map ? AltitudeMode::FixedAltitude : AltitudeMode::AddAltitude;
    r.z1 = map ? -20 : 11;
    r.z2 = map ? 20 : 11;
    RecordingProgress progress;
    RunCopy(r, progress);
    const std::vector<std::byte> mapAfter =
        MulOf(ReadContainerStrictly(ReadBytes(destMapPath)), Facet);
    if (!map) {
      EXPECT_EQ(mapAfter, destMap);
    }
    ExpectStatics(DestAfter(), destStatics,
                  ExpectedBlocks(sourceStatics, destStatics, g, false, [&](int x, int y) {
                    const int land = SourceLand(x, y);
                    if (!map) return std::clamp(land + 11, -128, 127) - land;
                    return CellAt(mapAfter, x - g.x1 + g.destX, y - g.y1 + g.destY, DestRows).z -
                           land;
                  }));
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, CellCopy, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace quorvane::test
