#include "core/outputs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"

namespace quorvane {
namespace {

std::string Reason(int error) { return std::system_category().message(error); }

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr int TemporaryDigits = 6;

std::string TemporaryPrefix(const std::string& target) {
  return FolderOf(target) + "/." + NameOf(target) + ".";
}

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  // "." NAME "." digits ".tmp"
  const std::size_t fixed = 1 + name.size() + 1 + TemporarySuffix.size();
  if (entry.size() <= fixed || entry.size() > fixed + TemporaryDigits) return false;
  if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') {
    return false;
  }
  if (entry.substr(entry.size() - TemporarySuffix.size()) != TemporarySuffix) return false;
  const std::string_view digits = entry.substr(name.size() + 2, entry.size() - fixed);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + Reason(errno));
  // Some file systems cannot flush a folder and say so with EINVAL; their renames are as safe
  // as they get.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    ::close(fd);
    throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + Reason(error));
  }
  ::close(fd);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryOf(entry->d_name, name)) stale.emplace_back(entry->d_name);
  }
  const int fd = ::dirfd(dir);
  // Best effort: one that cannot be removed now is tried again by the next run.
  for (const std::string& entry : stale) ::unlinkat(fd, entry.c_str(), 0);
  ::closedir(dir);
}

Output::Output(std::string shownPath, std::string target, OutputMode mode)
    : shownPath_(std::move(shownPath)), target_(std::move(target)), mode_(mode) {}

Output::~Output() {
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  registration_.Forget();
}

void Output::Open(const std::string& operation) {
  const std::string prefix = TemporaryPrefix(target_);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> number(0, 999'999);
  for (int attempt = 0;; ++attempt) {
    char digits[TemporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    const std::string candidate = prefix + digits + std::string(TemporarySuffix);
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      temporary_ = candidate;
      registration_ = TemporaryFileRegistration(temporary_.c_str());
      file_ = DirectFile(fd, shownPath_);
      return;
    }
    if (errno != EEXIST || attempt > 100) throw FileOpenError(operation, shownPath_, Reason(errno));
  }
}

void Output::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  if (finished_) throw std::logic_error("write to a finished output");
  if (mode_ == OutputMode::ToFile) {
    file_.WriteAt(offset, data);
    return;
  }
  const std::uint64_t end = offset + data.size();
  if (end > memory_.Size()) memory_.Resize(static_cast<std::size_t>(end));
  if (!data.empty()) {
    std::copy(data.begin(), data.end(), memory_.Data() + static_cast<std::size_t>(offset));
  }
}

void Output::Finish() {
  if (finished_) return;
  if (mode_ == OutputMode::InMemory) {
    file_.WriteAt(0, memory_.Bytes());
    memory_.Release();
  }
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (::chmod(temporary_.c_str(), st.st_mode & 07777) != 0) {
      throw IoError("Setting the permissions of " + Quoted(shownPath_) + " failed. " +
                    Reason(errno));
    }
    // Keeping the owner only works with the right to do so; the data matters more than that.
    [[maybe_unused]] const int ignored = ::chown(temporary_.c_str(), st.st_uid, st.st_gid);
  }
  file_.Sync();
  file_.Close();
  finished_ = true;
}

CommandOutputs::~CommandOutputs() = default;

Output& CommandOutputs::Prepare(const std::string& target, const std::string& operation,
                                OutputMode mode) {
  if (committed_) throw std::logic_error("output added after the commit");
  if (locks_ != nullptr) locks_->ForWriting(target);
  CheckDestinationFile(target, operation);
  const FileKey key = KeyOf(target);
  for (const auto& output : outputs_) {
    if (KeyOf(output->Target()) == key) {
      throw InputRefused(Quoted(target) + " is the same file as " + Quoted(output->Target()) +
                         ", which this command writes already; a file can play only one role " +
                         "in a command.");
    }
  }
  auto output = std::unique_ptr<Output>(new Output(target, ResolveWriteTarget(target), mode));
  if (locks_ != nullptr && locks_->HoldsForWriting(target)) RemoveStaleTemporaries(output->target_);
  output->Open(operation);
  outputs_.push_back(std::move(output));
  return *outputs_.back();
}

Output& CommandOutputs::Add(const std::string& target, const std::string& operation,
                            OutputMode mode, std::uint64_t size) {
  Output& output = Prepare(target, operation, mode);
  if (mode == OutputMode::InMemory && size > 0) {
    try {
      output.memory_ = LargeBuffer(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      outputs_.pop_back();
      throw IoError("Out of memory: " + std::to_string(size) + " bytes to build " + Quoted(target) +
                    " in memory cannot be had.");
    }
  }
  return output;
}

Output& CommandOutputs::Add(const std::string& target, const std::string& operation,
                            LargeBuffer contents) {
  Output& output = Prepare(target, operation, OutputMode::InMemory);
  output.memory_ = std::move(contents);
  return output;
}

void CommandOutputs::Commit() {
  if (committed_) return;
  for (const auto& output : outputs_) output->Finish();

  const StopSignalsHeld held;
  std::vector<std::string> folders;
  for (const auto& output : outputs_) {
    if (::rename(output->temporary_.c_str(), output->target_.c_str()) != 0) {
      throw IoError("Replacing " + Quoted(output->Target()) + " failed. " + Reason(errno));
    }
    output->placed_ = true;
    output->registration_.Forget();
    const std::string folder = FolderOf(output->target_);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
  committed_ = true;
}

}  // namespace quorvane
