#pragma once

// Guards that make the writes of a test fail the way a full disk or a locked file makes them
// fail, and undo that when they go.

#include <cstdint>
#include <string>

namespace quorvane::test {

// Makes a file unwritable for as long as the guard lives, also for root (through the immutable
// flag; on Windows through an open handle that lets others only read). Ok() is false when the
// file system or the user cannot do that.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::string path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string path_;
  bool immutable_ = false;
  bool ok_ = false;
  std::intptr_t handle_ = -1;  // Windows
};

// Holds the size a file of this process may grow to for as long as it lives, so that a write
// past it fails as on a full disk: the one way to make a write fail that also binds root.
// Windows has no such limit: there Ok() is false, and a test that needs one skips.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Ok() const { return ok_; }
  // Whether this system has such a limit at all.
  static bool Available() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
  }

 private:
  std::uint64_t previous_ = 0;
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace quorvane::test
