#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<std::byte> ReadBytes(const std::string& path);
// The names in the folder, sorted: what a command left there.
std::vector<std::string> Names(const TempDir& dir);
void WriteBytes(const std::string& path, const std::vector<std::byte>& bytes);
// A file of the given size whose bytes read as zero, without writing them.
void MakeSparseFile(const std::string& path, std::uint64_t size);

// Gives an existing file a second name: a symbolic link where the system makes them, a hard
// link where it does not (Windows without the right to make links).
void MakeSecondName(const std::string& file, const std::string& secondName);

// The running test program's own file, which nobody may open for writing while it runs.
std::string RunningProgram();

// The system's reason for a missing file, as an error text carries it.
std::string MissingFileReason();

// A map file of blocksAcross x blocksPerColumn blocks whose every byte is a function of its
// offset (headers included), so that any misplaced copy shows.
std::vector<std::byte> PatternMap(int blocksAcross, int blocksPerColumn, std::uint32_t salt);

struct Cell {
  std::uint16_t tile;
  std::int8_t z;
  bool operator==(const Cell&) const = default;
};
Cell CellAt(const std::vector<std::byte>& map, int x, int y, int blocksPerColumn);
void SetCell(std::vector<std::byte>& map, int x, int y, int blocksPerColumn, Cell cell);

}  // namespace quorvane::test
