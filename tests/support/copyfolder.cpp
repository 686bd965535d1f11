/*
 * Puts the fixture's maps and statics on disk and builds the request that copies between them;
 * WriteGrowingOutputs fills and writes through Write, then replaces only the destination index
 * with a padded one.
 */
#include "support/copyfolder.hpp"

namespace quorvane::test {

void CopyFolder::Write() const {
  WriteBytes(sourceMapPath, sourceMap);
  WriteBytes(destMapPath, destMap);
  sourceStatics.Write(sourceIndexPath, sourceStaticsPath);
  destStatics.Write(destIndexPath, destStaticsPath);
}

void CopyFolder::WriteGrowingOutputs() {
  sourceStatics.Fill(0, 0, 3, 1);
  sourceStatics.Fill(1, 1, 5, 2);
  destStatics.Fill(2, 2, 4, 3);
  destStatics.statics.resize(destStatics.statics.size() + StaticsPadding, std::byte{0x5A});
  Write();
  // A copy, so destStatics.index keeps its plain size and a later Write puts the index back
  // without the tail.
  std::vector<std::byte> index = destStatics.index;
  index.resize(index.size() + IndexTail, std::byte{0x33});
  WriteBytes(destIndexPath, index);
}

CopyRequest CopyFolder::RequestFor(bool map, bool statics, bool wholeFile) const {
  CopyRequest r;
  r.sourceMapPath = sourceMapPath;
  r.destMapPath = destMapPath;
  r.sourceStaidxPath = sourceIndexPath;
  r.sourceStaticsPath = sourceStaticsPath;
  r.destStaidxPath = destIndexPath;
  r.destStaticsPath = destStaticsPath;
  // Cells 0 to 15 on each axis, 16 x 16 cells, placed from cell (16, 16) in the destination.
  r.x1 = 0, r.y1 = 0, r.x2 = 15, r.y2 = 15, r.destX = 16, r.destY = 16;
  r.copyMap = map;
  r.copyStatics = statics;
  r.wholeFile = wholeFile;
  r.definitionsPath = dir.File("definitions.ini");
  r.sourceSizeText = r.destSizeText = "???";
  // These match the blocks per column the maps were built with: PatternMap(6, 4) and PatternMap(5,
  // 6).
  r.sourceBlocksPerColumn = 4;
  r.destBlocksPerColumn = 6;
  return r;
}

}  // namespace quorvane::test
