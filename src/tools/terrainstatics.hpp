#pragma once

// The statics that stand on land a terrain import changed, moved up or down with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fileio.hpp"
#include "core/largebuffer.hpp"
#include "core/progress.hpp"

namespace quorvane {

class CommandOutputs;
class Output;

// The change of altitude of each cell of a rectangle; 0 for a cell whose altitude stayed.
class CellChanges {
 public:
  CellChanges(std::int64_t x, std::int64_t y, int width, int height);
  void Set(std::int64_t x, std::int64_t y, int dz);
  // 0 outside the rectangle.
  int At(std::int64_t x, std::int64_t y) const;
  std::int64_t X() const { return x_; }
  std::int64_t Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::int64_t x_, y_;
  int width_, height_;
  std::vector<std::int16_t> dz_;
};

// A map's static index and statics file, opened and checked for the blocks of a rectangle
// before the map is written: every entry of those blocks must lie in the statics file and hold
// whole records. In whole-file mode both go in through outputs; in direct mode new records are
// appended to the statics file itself and the index goes in through its output.
class TerrainStatics {
 public:
  TerrainStatics(TerrainStatics&&) noexcept = default;
  TerrainStatics& operator=(TerrainStatics&&) noexcept = default;
  ~TerrainStatics();

  // Gives every record on a cell that changed altitude the same change, clamped to -128..127,
  // unless `keep`: each block with a record changed gets its records appended at the statics'
  // end, in their order, and its entry pointed at them (Length and Extra kept). Returns how
  // many records changed altitude; nothing is written when none did.
  // The index is written with the copy's repair pass, as a statics copy writes it.
  std::uint64_t Follow(const CellChanges& changes, bool keep, CommandOutputs& outputs,
                       ProgressWindows& windows);

 private:
  friend TerrainStatics OpenTerrainStatics(const std::string& staidxPath,
                                           const std::string& staticsPath,
                                           std::int64_t blocksAcross, std::int64_t blocksPerColumn,
                                           std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                           std::int64_t y2, bool wholeFile);
  TerrainStatics() = default;

  std::string staidxPath_, staticsPath_;
  std::int64_t blocksPerColumn_ = 0;
  bool wholeFile_ = true;
  std::vector<std::byte> index_;
  // Whole-file mode: the statics in memory. Direct mode: the file, open for appending.
  std::vector<std::byte> statics_;
  std::optional<DirectFile> file_;
  std::uint64_t staticsSize_ = 0;
};

// Throws InputRefused for an index shorter than the map's blocks, or an entry of the
// rectangle's blocks that points outside the statics or holds part of a record; FileOpenError
// or IoError for a file that cannot be opened or read.
TerrainStatics OpenTerrainStatics(const std::string& staidxPath, const std::string& staticsPath,
                                  std::int64_t blocksAcross, std::int64_t blocksPerColumn,
                                  std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, bool wholeFile);

}  // namespace quorvane
