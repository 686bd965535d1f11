#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/progress.hpp"

namespace quorvane::test {

// The maps the writers must produce, built the slow and obvious way: one 3-byte cell at a time
// at its offset, every other byte left zero.
std::vector<std::byte> CellByCellEmptyMap(const MapGeometry& geometry, std::uint16_t tile,
                                          std::int8_t z);
std::vector<std::byte> CellByCellEnlargement(const std::vector<std::byte>& source,
                                             const MapGeometry& sourceGeometry,
                                             const MapGeometry& target = LargestGeometry);

// "" when equal, otherwise where they first differ; never prints the bytes themselves, which
// can be 90 MB.
std::string Difference(const std::vector<std::byte>& actual,
                       const std::vector<std::byte>& expected);

// True when every byte is the value.
bool AllBytesAre(const std::vector<std::byte>& bytes, std::byte value);

// A folder that already holds the Tokuno item's three files (map4.mul, staidx4.mul,
// statics4.mul), each of OldBytes(), but for the one thing put in the way of a new one.
enum class InTheWay {
  Nothing,
  MapIsAFifo,
  MapIsWriteProtected,
  IndexIsWriteProtected,
  StaticsIsAFolder
};
std::vector<std::byte> OldBytes();
void MakeOldTokunoFiles(const std::string& folder, InTheWay obstacle);
// "" when each of the three that is a regular file holds OldBytes(), otherwise the first that
// does not.
std::string ChangedTokunoFile(const std::string& folder);

// Names in a folder, sorted; to show that nothing (not even a temporary file) was left behind.
std::vector<std::string> FolderEntries(const std::string& folder);

// The read and write system calls this process has made so far; nothing where the system does
// not count them.
struct CallCounts {
  long long reads;
  long long writes;
};
std::optional<CallCounts> SystemCalls();

// A progress window whose n-th ProcessMessages fails, as an error in the middle of the work.
class FailingWindow final : public ProgressWindow {
 public:
  explicit FailingWindow(int failAt) : failAt_(failAt) {}
  void SetInfo(const std::string&) override {}
  void SetSecondLine(const std::string&) override {}
  void SetPercent(int) override {}
  void SetBar(int, int) override {}
  void SetPercentText(const std::string&) override {}
  void ProcessMessages() override {
    if (++calls_ == failAt_) throw std::runtime_error("interrupted");
  }
  void Linger(std::chrono::milliseconds) override {}

 private:
  int failAt_;
  int calls_ = 0;
};

}  // namespace quorvane::test
