/*
 * Opens regular files through the platform layer and wraps each handle in a DirectFile, which
 * loops positional reads and writes to completion and turns each system error into an IoError
 * naming the path. Whole-file loads open with CannotOpen wording and read from offset 0 to the
 * size; saves and AtomicFile write through a CommandOutputs and commit it. A DirectFile owns its
 * handle: a move takes the handle from the source, and the destructor closes quietly where Close
 * reports.
 */
#include "core/fileio.hpp"

#include <new>
#include <system_error>
#include <utility>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filepaths.hpp"
#include "core/outputs.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

// Only regular files: a FIFO, a device or a folder is refused with what it is, and opening one
// never waits for a writer at a FIFO's other end.
platform::FileHandle OpenRegularFile(const std::string& path, platform::Access access,
                                     platform::Creation creation, const std::string& operation,
                                     OpenFailure failure = OpenFailure::Reported) {
  const platform::Opened opened = platform::OpenFile(path, access, creation);
  // Errors of the open are reported first; a handle that opened on a folder, FIFO or device is
  // then refused with what it is.
  if (opened.error) ThrowAs(FileOpenError(operation, path, opened.error.message()), failure);
  if (opened.kind != PathKind::RegularFile) {
    ThrowAs(FileOpenError(operation, path, NotAFileReason(opened.kind)), failure);
  }
  return opened.file;
}

DirectFile OpenForLoad(const std::string& path) {
  return DirectFile::Open(path, OpenMode::ReadOnly, "Load", OpenFailure::CannotOpen);
}

}  // namespace

LargeBuffer LoadLargeFile(const std::string& path) {
  DirectFile file = OpenForLoad(path);
  const std::uint64_t size = file.Size();
  LargeBuffer data;
  try {
    // Only a failed allocation is rewritten here, as an IoError naming the byte count and the
    // quoted path.
    data = LargeBuffer(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw IoError("Out of memory: " + std::to_string(size) + " bytes to load " + Quoted(path) +
                  " cannot be had.");
  }
  // ReadAt throws when the file holds fewer bytes than Size gave, as when the file shrank
  // meanwhile.
  file.ReadAt(0, data.Bytes());
  // Close is called rather than left to the destructor, so a failed close throws instead of going
  // unseen.
  file.Close();
  return data;
}

std::vector<std::byte> LoadWholeFile(const std::string& path) {
  DirectFile file = OpenForLoad(path);
  std::vector<std::byte> data(static_cast<std::size_t>(file.Size()));
  file.ReadAt(0, data);
  file.Close();
  return data;
}

void SaveWholeFile(const std::string& path, std::span<const std::byte> data) {
  CommandOutputs outputs;
  // CannotCreate turns a refused target into an IoError reading Cannot create file, the quoted
  // path and the reason.
  outputs.Add(path, "Save", OutputMode::ToFile, OpenFailure::CannotCreate).WriteAt(0, data);
  outputs.Commit();
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto first = platform::IdOf(a);
  // A first path with no id never counts as the same file, so two missing paths do not match.
  return first && first == platform::IdOf(b);
}

bool IsExistingFile(const std::string& path) {
  return platform::Inspect(path).kind == PathKind::RegularFile;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  const auto info = platform::Inspect(path);
  if (info.kind != PathKind::RegularFile) return std::nullopt;
  return info.size;
}

bool IsFolder(const std::string& path) { return platform::Inspect(path).kind == PathKind::Folder; }

bool IsLinkToNothing(const std::string& path) {
  // Missing while the name is a link: the link stands, but what it leads to does not.
  return platform::Inspect(path).kind == PathKind::Missing && platform::IsLink(path);
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
  return platform::NamesIn(folder);
}

std::string ProgramFolder() {
  const auto program = platform::ProgramPath();
  return program ? FolderPartOf(*program) : std::string();
}

DirectFile DirectFile::Open(const std::string& path, OpenMode mode, const std::string& operation,
                            OpenFailure failure) {
  const auto access =
      mode == OpenMode::ReadOnly ? platform::Access::Read : platform::Access::ReadWrite;
  return DirectFile(OpenRegularFile(path, access, platform::Creation::Existing, operation, failure),
                    path);
}

DirectFile DirectFile::Create(const std::string& path, const std::string& operation) {
  // Emptied only once known to be a regular file: truncating at the open would reach further.
  DirectFile file(OpenRegularFile(path, platform::Access::ReadWrite,
                                  platform::Creation::OpenOrCreate, operation),
                  path);
  file.Truncate(0);
  return file;
}

// The moved-from file is left holding NoFile, so it no longer owns the handle.
DirectFile::DirectFile(DirectFile&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::NoFile)), path_(std::move(other.path_)) {}

DirectFile& DirectFile::operator=(DirectFile&& other) noexcept {
  // The self check keeps a self-move from closing its own handle; a close error of the replaced
  // handle is dropped, as in the destructor.
  if (this != &other) {
    if (IsOpen()) static_cast<void>(platform::CloseFile(handle_));
    handle_ = std::exchange(other.handle_, platform::NoFile);
    path_ = std::move(other.path_);
  }
  return *this;
}

DirectFile::~DirectFile() {
  if (IsOpen()) static_cast<void>(platform::CloseFile(handle_));
}

void DirectFile::Fail(const char* what, const std::error_code& error) const {
  throw IoError(std::string(what) + " " + Quoted(path_) + " failed. " + error.message());
}

std::uint64_t DirectFile::Size() const {
  std::uint64_t size = 0;
  if (const auto error = platform::FileSize(handle_, size)) Fail("Reading the size of", error);
  return size;
}

std::size_t DirectFile::ReadUpToAt(std::uint64_t offset, std::span<std::byte> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t n = 0;
    // Each call reads at offset + done into the rest of out, and n of 0 is the end of the file.
    // E.g. 100 bytes asked at offset 950 of a 1000-byte file give 50.
    if (const auto error = platform::ReadAt(handle_, offset + done, out.subspan(done), n)) {
      Fail("Reading from", error);
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

void DirectFile::ReadAt(std::uint64_t offset, std::span<std::byte> out) const {
  // A short count can only mean the end of the file, since ReadUpToAt throws on errors.
  if (ReadUpToAt(offset, out) != out.size()) {
    throw IoError("Reading from " + Quoted(path_) + " failed. Read beyond end of file (offset " +
                  std::to_string(offset) + ", " + std::to_string(out.size()) + " bytes)");
  }
}

void DirectFile::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t n = 0;
    // A partial write is continued from where it stopped until all of data is out.
    if (const auto error = platform::WriteAt(handle_, offset + done, data.subspan(done), n)) {
      Fail("Writing to", error);
    }
    done += n;
  }
}

void DirectFile::CopyFrom(const DirectFile& from, std::uint64_t begin, std::uint64_t end) {
  if (const auto error = platform::CopyRange(from.handle_, handle_, begin, end)) {
    throw IoError("Copying " + Quoted(from.path_) + " into " + Quoted(path_) + " failed. " +
                  error.message());
  }
}

void DirectFile::Truncate(std::uint64_t size) {
  if (const auto error = platform::Resize(handle_, size)) Fail("Resizing", error);
}

void DirectFile::StartSync(std::uint64_t offset, std::uint64_t size) noexcept {
  if (IsOpen()) platform::StartFlush(handle_, offset, size);
}

void DirectFile::Sync() {
  if (const auto error = platform::Flush(handle_)) Fail("Flushing", error);
}

void DirectFile::Close() {
  if (!IsOpen()) return;
  // The handle is taken before closing, so after a failed close the file counts as closed and the
  // destructor does not close it again.
  const auto handle = std::exchange(handle_, platform::NoFile);
  if (const auto error = platform::CloseFile(handle)) Fail("Closing", error);
}

// outputs_ is declared before output_, so it is built first; output_ then points into the
// CommandOutputs that outputs_ owns.
AtomicFile::AtomicFile(const std::string& target, const std::string& operation)
    : outputs_(std::make_unique<CommandOutputs>()),
      output_(&outputs_->Add(target, operation, OutputMode::ToFile)) {}

AtomicFile::~AtomicFile() = default;

DirectFile& AtomicFile::File() noexcept { return output_->File(); }

void AtomicFile::Commit() { outputs_->Commit(); }

}  // namespace quorvane
