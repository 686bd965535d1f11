/*
 * Slow reference builders and checks for tests. They build expected map bytes cell by cell from
 * MapGeometry, report only the first differing offset of two byte vectors, and set up a folder of
 * old files with one obstacle in the way and report which file changed. They also read the
 * process's read and write system call counts from the operating system, using the Windows I/O
 * counters or `/proc/self/io` elsewhere.
 */
#include "tools/reference.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/layout.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {

std::vector<std::byte> CellByCellEmptyMap(const MapGeometry& geometry, std::uint16_t tile,
                                          std::int8_t z) {
  // The vector is sized to the whole map file and zero-filled. Only the cells the loops reach are
  // written afterwards.
  std::vector<std::byte> map(static_cast<std::size_t>(geometry.mapFileBytes));
  for (int x = 0; x < geometry.width; ++x) {
    for (int y = 0; y < geometry.height; ++y) {
      const auto offset = static_cast<std::size_t>(CellOffset(x, y, geometry.blocksPerColumn));
      WriteU16LE(&map[offset], tile);
      WriteI8(&map[offset + MapCellLayout::ZOffset], z);
    }
  }
  return map;
}

// Copies each source cell to the same x, y in the target. Cells beyond the source's width or
// height stay zero, so the target must be at least as large as the source.
std::vector<std::byte> CellByCellEnlargement(const std::vector<std::byte>& source,
                                             const MapGeometry& sourceGeometry,
                                             const MapGeometry& target) {
  std::vector<std::byte> map(static_cast<std::size_t>(target.mapFileBytes));
  for (int x = 0; x < sourceGeometry.width; ++x) {
    for (int y = 0; y < sourceGeometry.height; ++y) {
      const auto from = static_cast<std::size_t>(CellOffset(x, y, sourceGeometry.blocksPerColumn));
      const auto to = static_cast<std::size_t>(CellOffset(x, y, target.blocksPerColumn));
      // Copies a whole cell of MapCellLayout::Size bytes, tile and altitude together.
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), MapCellLayout::Size,
                  map.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return map;
}

std::string Difference(const std::vector<std::byte>& actual,
                       const std::vector<std::byte>& expected) {
  // Sizes are compared first, so std::mismatch can never read past the end of expected.
  if (actual.size() != expected.size()) {
    return "size " + std::to_string(actual.size()) + ", expected " +
           std::to_string(expected.size());
  }
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
  // An empty string means the vectors are equal. Callers compare with "" so that a failure prints
  // only this short text.
  if (a == actual.end()) return "";
  return "first difference at offset " + std::to_string(a - actual.begin()) + ": " +
         std::to_string(std::to_integer<int>(*a)) + ", expected " +
         std::to_string(std::to_integer<int>(*e));
}

bool AllBytesAre(const std::vector<std::byte>& bytes, std::byte value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::byte b) { return b == value; });
}

// 1000 bytes of one repeated value, which any file written in their place is very unlikely to
// match.
std::vector<std::byte> OldBytes() { return std::vector<std::byte>(1000, std::byte{0x42}); }

void MakeOldTokunoFiles(const std::string& folder, InTheWay obstacle) {
  const std::string map = folder + "/map4.mul";
  const std::string index = folder + "/staidx4.mul";
  const std::string statics = folder + "/statics4.mul";
  // A FIFO at the map path means a writer cannot simply open and replace it as a regular file. The
  // helper throws on Windows, which has no FIFOs.
  if (obstacle == InTheWay::MapIsAFifo) {
#ifdef _WIN32
    throw std::runtime_error("Windows has no FIFOs");
#else
    if (::mkfifo(map.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
#endif
  } else {
    WriteBytes(map, OldBytes());
  }
  WriteBytes(index, OldBytes());
  if (obstacle == InTheWay::StaticsIsAFolder) {
    std::filesystem::create_directory(statics);
  } else {
    WriteBytes(statics, OldBytes());
  }
  // Picks at most one file to make read-only. For the other obstacles this is empty and chmod is
  // skipped.
  const std::string& writeProtected = obstacle == InTheWay::MapIsWriteProtected     ? map
                                      : obstacle == InTheWay::IndexIsWriteProtected ? index
                                                                                    : "";
  if (!writeProtected.empty() && ::chmod(writeProtected.c_str(), 0444) != 0) {
    throw std::runtime_error("chmod failed");
  }
}

std::string ChangedTokunoFile(const std::string& folder) {
  for (const char* name : {"map4.mul", "staidx4.mul", "statics4.mul"}) {
    const std::string path = folder + "/" + name;
    // Skips paths that are not regular files, such as the FIFO or the statics folder, and reports
    // the first regular file whose bytes are no longer OldBytes().
    if (std::filesystem::is_regular_file(path) && ReadBytes(path) != OldBytes()) return name;
  }
  return "";
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted, so tests can compare names with a fixed list regardless of directory order.
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32

std::optional<CallCounts> SystemCalls() {
  IO_COUNTERS io{};
  // Uses the counts of read and write operations that Windows keeps for the process.
  if (!::GetProcessIoCounters(::GetCurrentProcess(), &io)) return std::nullopt;
  // The test program has written files before it asks: nothing counted means no counting
  // (Wine keeps none).
  if (io.ReadOperationCount == 0 && io.WriteOperationCount == 0) return std::nullopt;
  return CallCounts{static_cast<long long>(io.ReadOperationCount),
                    static_cast<long long>(io.WriteOperationCount)};
}

#else

std::optional<CallCounts> SystemCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  std::optional<long long> reads, writes;
  // Each line of `/proc/self/io` is a key followed by a number. Only `syscr:` and `syscw:` are
  // kept.
  while (io >> key >> value) {
    if (key == "syscr:") reads = value;
    if (key == "syscw:") writes = value;
  }
  // If either count is missing, the whole result is empty rather than partly filled.
  if (!reads || !writes) return std::nullopt;
  return CallCounts{*reads, *writes};
}

#endif

}  // namespace quorvane::test
