#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/errors.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {

class CommandOutputs;
class Output;

// Whole-file mode: the file's bytes, exactly as long as the file. Throws IoError, also when the
// memory cannot be had (naming the file).
LargeBuffer LoadLargeFile(const std::string& path);
// The same for small files (settings, lists) and for comparing in tests.
std::vector<std::byte> LoadWholeFile(const std::string& path);

// A command of one output: writes the bytes through a temporary file in the target's folder and
// puts it in place only after a complete, flushed write (see CommandOutputs): a failed save
// leaves the old file as it was. A write-protected target is refused. Throws IoError. Takes no
// lock: the command that saves holds them.
void SaveWholeFile(const std::string& path, std::span<const std::byte> data);

// True when both paths name the same existing file, however named.
bool SameFile(const std::string& a, const std::string& b);

bool IsExistingFile(const std::string& path);
// The size of an existing regular file; nothing for a folder, a device or a missing path.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);
bool IsFolder(const std::string& path);
// True for a symbolic link that leads to nothing.
bool IsLinkToNothing(const std::string& path);
// The names in a folder, in no set order; empty when it cannot be read.
std::vector<std::string> NamesInFolder(const std::string& folder);
// The folder the running program lies in, with its closing separator; empty when unknown.
std::string ProgramFolder();

enum class OpenMode { ReadOnly, ReadWrite };

// Direct mode: positional reads and writes on an open file. Every failure is an IoError naming
// the file; a read that meets the end of the file is a failure too.
class DirectFile {
 public:
  // Opens an existing regular file; a folder, FIFO or device is refused without waiting for a
  // FIFO's writer. A file that cannot be opened is reported as `failure` asks (FileOpenError
  // carrying the operation name unless told otherwise).
  static DirectFile Open(const std::string& path, OpenMode mode, const std::string& operation,
                         OpenFailure failure = OpenFailure::Reported);
  // Creates the file, or empties an existing regular one. Throws FileOpenError.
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
  // Makes the bytes [begin, end) those of `from` at the same place, copied inside the system
  // where it can; writes elsewhere in this file may go on meanwhile.
  void CopyFrom(const DirectFile& from, std::uint64_t begin, std::uint64_t end);
  void Truncate(std::uint64_t size);
  // Starts putting the bytes written at [offset, offset + size) on the disk, so that Sync finds
  // them written or on their way; only a hint, never an error.
  void StartSync(std::uint64_t offset, std::uint64_t size) noexcept;
  void Sync();
  // Closes and reports a failed close; the destructor closes silently.
  void Close();

  const std::string& Path() const noexcept { return path_; }
  bool IsOpen() const noexcept { return handle_ != -1; }

 private:
  friend class Output;
  friend class FileView;
  DirectFile() = default;
  DirectFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  [[noreturn]] void Fail(const char* what, const std::error_code& error) const;

  // The system's handle of the open file (a platform::FileHandle), -1 when closed.
  std::intptr_t handle_ = -1;
  std::string path_;
};

// A command of one output written straight to its temporary file (see CommandOutputs), for
// stages that have not yet joined their command's outputs. Takes no lock.
class AtomicFile {
 public:
  // Throws FileOpenError with the operation name when the target is refused or the temporary
  // file cannot be made.
  AtomicFile(const std::string& target, const std::string& operation);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  DirectFile& File() noexcept;
  // Flushes, closes and renames over the target, keeping the target's permissions.
  void Commit();

 private:
  std::unique_ptr<CommandOutputs> outputs_;
  Output* output_;
};

}  // namespace quorvane
