#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace quorvane {

// Whole-file mode: the file's bytes, exactly as long as the file. Throws IoError.
std::vector<std::byte> LoadWholeFile(const std::string& path);

// Writes the bytes through a temporary file in the target's folder and renames it over the
// target only after a complete write, keeping the target's permissions: a failed save leaves the
// old file as it was. Throws IoError.
void SaveWholeFile(const std::string& path, std::span<const std::byte> data);

// True when both paths name the same existing file, however named.
bool SameFile(const std::string& a, const std::string& b);

bool IsExistingFile(const std::string& path);
// The size of an existing regular file; nothing for a folder, a device or a missing path.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);
bool IsFolder(const std::string& path);
// The folder the running program lies in, with its closing separator; empty when unknown.
std::string ProgramFolder();

enum class OpenMode { ReadOnly, ReadWrite };

// Direct mode: positional reads and writes on an open file. Every failure is an IoError naming
// the file; a read that meets the end of the file is a failure too.
class DirectFile {
 public:
  // Opens an existing file. Throws FileOpenError carrying the operation name.
  static DirectFile Open(const std::string& path, OpenMode mode, const std::string& operation);
  // Creates the file, or empties an existing one. Throws FileOpenError.
  static DirectFile Create(const std::string& path, const std::string& operation);

  DirectFile(DirectFile&& other) noexcept;
  DirectFile& operator=(DirectFile&& other) noexcept;
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;
  ~DirectFile();

  std::uint64_t Size() const;
  void ReadAt(std::uint64_t offset, std::span<std::byte> out) const;
  // Reads what there is, up to out.size() bytes; returns the count. Only errors throw.
  std::size_t ReadUpToAt(std::uint64_t offset, std::span<std::byte> out) const;
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data);
  void Truncate(std::uint64_t size);
  void Sync();
  // Closes and reports a failed close; the destructor closes silently.
  void Close();

  const std::string& Path() const noexcept { return path_; }
  bool IsOpen() const noexcept { return handle_ != -1; }

 private:
  friend class AtomicFile;
  DirectFile() = default;
  DirectFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  [[noreturn]] void Fail(const char* what, const std::error_code& error) const;

  // The system's handle of the open file (a platform::FileHandle), -1 when closed.
  std::intptr_t handle_ = -1;
  std::string path_;
};

// A new file written under a temporary name beside its target and put in place by Commit, so
// that no half-written file ever stands under the target's name.
class AtomicFile {
 public:
  // Throws FileOpenError with the operation name when the temporary file cannot be made.
  AtomicFile(const std::string& target, const std::string& operation);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  DirectFile& File() noexcept { return file_; }
  // Flushes, closes and renames over the target, keeping the target's permissions.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  DirectFile file_;
  bool committed_ = false;
};

}  // namespace quorvane
