#pragma once

// A source and a destination map with their statics in a folder of their own, for the tests that
// run a whole COPY between files.

#include <cstddef>
#include <string>
#include <vector>

#include "copy/copyrequest.hpp"
#include "support/fixtures.hpp"
#include "support/staticspair.hpp"

namespace quorvane::test {

// A custom map of 6 x 4 blocks with its statics and one of 5 x 6 blocks to copy into, each map a
// pattern whose every byte shows where it came from. A fixture fills the statics as its tests
// need and then writes all six files; nothing is on disk before Write().
struct CopyFolder {
  // Writes both maps and both index and statics pairs as they stand now.
  void Write() const;
  // Fills both statics and writes the folder with a destination whose statics (unreferenced
  // bytes at their end) and index (bytes past the map's blocks) are each larger than what comes
  // before them: a map of 5,880 bytes, statics above 20,000, an index above 40,000, so that a
  // file-size limit between two of them stops each output of a copy in turn.
  void WriteGrowingOutputs();
  static constexpr std::size_t StaticsPadding = 20000;  // kept by a copy
  static constexpr std::size_t IndexTail = 40000;       // kept by a copy, read as 0x33 bytes
  // The copy of cells (0, 0)-(15, 15) to (16, 16) between these files, with the definitions
  // looked for in the folder and the maps' sizes unrecognised.
  CopyRequest RequestFor(bool map, bool statics, bool wholeFile) const;

  TempDir dir;
  std::string sourceMapPath = dir.File("source.mul"), destMapPath = dir.File("dest.mul");
  std::string sourceIndexPath = dir.File("staidx-src.mul");
  std::string sourceStaticsPath = dir.File("statics-src.mul");
  std::string destIndexPath = dir.File("staidx-dst.mul");
  std::string destStaticsPath = dir.File("statics-dst.mul");
  std::vector<std::byte> sourceMap = PatternMap(6, 4, 1), destMap = PatternMap(5, 6, 2);
  StaticsPair sourceStatics{6, 4}, destStatics{5, 6};
};

}  // namespace quorvane::test
