#include "core/fileio.hpp"

#include <random>
#include <system_error>
#include <utility>

#include "core/errors.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

// The folder part of a path with its closing separator, empty for a bare name.
std::string FolderPart(const std::string& path) {
  const auto slash = path.find_last_of(platform::PathSeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of(platform::PathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A whole map is tens of megabytes: touched page by page, the fresh buffer's zero-fill costs
// several times the read itself, while large pages make it nearly free. Only a hint.
void AdviseLargePages(std::byte* data, std::size_t bytes) {
  constexpr std::size_t Worthwhile = std::size_t{4} << 20;
  if (bytes >= Worthwhile) platform::AdviseLargePages(data, bytes);
}

}  // namespace

std::vector<std::byte> LoadWholeFile(const std::string& path) {
  DirectFile file = [&] {
    try {
      return DirectFile::Open(path, OpenMode::ReadOnly, "Load");
    } catch (const FileOpenError& e) {
      ThrowAsIoError(e, "Cannot open file");
    }
  }();
  const auto size = static_cast<std::size_t>(file.Size());
  std::vector<std::byte> data;
  data.reserve(size);
  AdviseLargePages(data.data(), data.capacity());
  data.resize(size);
  file.ReadAt(0, data);
  file.Close();
  return data;
}

void SaveWholeFile(const std::string& path, std::span<const std::byte> data) {
  try {
    AtomicFile out(path, "Save");
    out.File().WriteAt(0, data);
    out.Commit();
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot create file");
  }
}

bool SameFile(const std::string& a, const std::string& b) { return platform::SameFile(a, b); }

bool IsExistingFile(const std::string& path) { return platform::Inspect(path).regular; }

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  const auto info = platform::Inspect(path);
  if (!info.regular) return std::nullopt;
  return info.size;
}

bool IsFolder(const std::string& path) { return platform::Inspect(path).folder; }

std::string ProgramFolder() {
  const auto program = platform::ProgramPath();
  return program ? FolderPart(*program) : std::string();
}

DirectFile DirectFile::Open(const std::string& path, OpenMode mode, const std::string& operation) {
  platform::FileHandle handle = platform::NoFile;
  const auto access =
      mode == OpenMode::ReadOnly ? platform::Access::Read : platform::Access::ReadWrite;
  if (const auto error = platform::OpenFile(path, access, platform::Creation::Existing, handle)) {
    throw FileOpenError(operation, path, error.message());
  }
  return DirectFile(handle, path);
}

DirectFile DirectFile::Create(const std::string& path, const std::string& operation) {
  platform::FileHandle handle = platform::NoFile;
  if (const auto error = platform::OpenFile(path, platform::Access::ReadWrite,
                                            platform::Creation::CreateOrTruncate, handle)) {
    throw FileOpenError(operation, path, error.message());
  }
  return DirectFile(handle, path);
}

DirectFile::DirectFile(DirectFile&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::NoFile)), path_(std::move(other.path_)) {}

DirectFile& DirectFile::operator=(DirectFile&& other) noexcept {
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
    if (const auto error = platform::ReadAt(handle_, offset + done, out.subspan(done), n)) {
      Fail("Reading from", error);
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

void DirectFile::ReadAt(std::uint64_t offset, std::span<std::byte> out) const {
  if (ReadUpToAt(offset, out) != out.size()) {
    throw IoError("Reading from " + Quoted(path_) + " failed. Read beyond end of file (offset " +
                  std::to_string(offset) + ", " + std::to_string(out.size()) + " bytes)");
  }
}

void DirectFile::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t n = 0;
    if (const auto error = platform::WriteAt(handle_, offset + done, data.subspan(done), n)) {
      Fail("Writing to", error);
    }
    done += n;
  }
}

void DirectFile::Truncate(std::uint64_t size) {
  if (const auto error = platform::Resize(handle_, size)) Fail("Resizing", error);
}

void DirectFile::Sync() {
  if (const auto error = platform::Flush(handle_)) Fail("Flushing", error);
}

void DirectFile::Close() {
  if (!IsOpen()) return;
  const auto handle = std::exchange(handle_, platform::NoFile);
  if (const auto error = platform::CloseFile(handle)) Fail("Closing", error);
}

AtomicFile::AtomicFile(const std::string& target, const std::string& operation)
    : target_(platform::FollowLink(target)) {
  const std::string prefix = FolderPart(target_) + "." + NameOf(target_) + ".";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0;; ++attempt) {
    temporary_ = prefix + std::to_string(random() % 1000000) + ".tmp";
    platform::FileHandle handle = platform::NoFile;
    const auto error = platform::OpenFile(temporary_, platform::Access::ReadWrite,
                                          platform::Creation::CreateNew, handle);
    if (!error) {
      file_ = DirectFile(handle, temporary_);
      return;
    }
    if (error != std::errc::file_exists || attempt > 100) {
      temporary_.clear();
      throw FileOpenError(operation, target, error.message());
    }
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temporary_.empty()) {
    file_ = DirectFile();
    static_cast<void>(platform::RemoveFile(temporary_));
  }
}

void AtomicFile::Commit() {
  if (platform::Inspect(target_).exists) {
    if (const auto error = platform::CopyAccessRights(target_, temporary_)) {
      throw IoError("Setting the permissions of " + Quoted(temporary_) + " failed. " +
                    error.message());
    }
  }
  file_.Sync();
  file_.Close();
  if (const auto error = platform::MoveOver(temporary_, target_)) {
    throw IoError("Replacing " + Quoted(target_) + " failed. " + error.message());
  }
  committed_ = true;
}

}  // namespace quorvane
