#include "core/outputs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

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

// Makes a new file under a free temporary name of the target through `make`, which returns 0 or
// the errno of its failure; EEXIST tries another name. Returns the name, or the errno of the
// failure that ended the attempts.
std::string MakeTemporary(const std::string& target, const std::function<int(const char*)>& make,
                          int& error) {
  const std::string prefix = TemporaryPrefix(target);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> number(0, 999'999);
  for (int attempt = 0;; ++attempt) {
    char digits[TemporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    std::string candidate = prefix + digits + std::string(TemporarySuffix);
    int result;
    do {
      result = make(candidate.c_str());
    } while (result == EINTR);
    if (result == 0) {
      error = 0;
      return candidate;
    }
    if (result != EEXIST || attempt > 100) {
      error = result;
      return {};
    }
  }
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

thread_local BackupScope* currentScope = nullptr;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const noexcept { return fd_; }
  int Release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void BackupFailed(const std::string& target, int error) {
  throw IoError("Keeping a backup of " + Quoted(target) + " failed. " + Reason(error));
}

// Copies what `in` holds to `out`: a clone first (no bytes move), then the kernel's copy, then
// read and write for file systems that offer neither. Returns 0 or the errno of the failure.
int CopyContents(int in, int out, std::uint64_t size) {
  if (::ioctl(out, FICLONE, in) == 0) return 0;
  std::uint64_t copied = 0;
  while (copied < size) {
    const ssize_t n =
        ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // the file got shorter while it was copied
    if (errno == EINTR) continue;
    if (copied == 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EPERM)) {
      break;
    }
    return errno;
  }
  if (copied == size) return 0;
  std::vector<char> buffer(1 << 20);
  while (copied < size) {
    const ssize_t n = ::pread(in, buffer.data(), buffer.size(), static_cast<off_t>(copied));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(n - done),
                                 static_cast<off_t>(copied) + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
    copied += static_cast<std::uint64_t>(n);
  }
  return 0;
}

// A backup goes in by a rename, which a folder under its name would refuse only once the first
// files are in place; found here, it stops the command before that.
void CheckBackupName(const std::string& target, const std::string& shown) {
  struct stat st {};
  if (::lstat(BackupPathOf(target).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    BackupFailed(shown, EISDIR);
  }
}

// A flushed copy of the file under a temporary name of its backup; throws IoError naming the
// file and leaves nothing behind.
std::string CopyAside(const std::string& target, const std::string& shown) {
  Descriptor in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) BackupFailed(shown, errno);
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) BackupFailed(shown, errno);
  int fd = -1;
  int error = 0;
  const std::string temporary = MakeTemporary(
      BackupPathOf(target),
      [&](const char* candidate) {
        fd = ::open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
        return fd >= 0 ? 0 : errno;
      },
      error);
  if (error != 0) BackupFailed(shown, error);
  Descriptor out(fd);
  TemporaryFileRegistration registration(temporary.c_str());
  error = CopyContents(in.Get(), out.Get(), static_cast<std::uint64_t>(st.st_size));
  if (error == 0 && ::fsync(out.Get()) != 0) error = errno;
  if (error == 0 && ::close(out.Release()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    registration.Forget();
    BackupFailed(shown, error);
  }
  registration.Forget();
  return temporary;
}

// The previous version of a file about to be replaced, under a temporary name of its backup: a
// second name for the same file where the file system allows one, a copy otherwise. Empty when
// there is no previous version.
std::string SetAside(const std::string& target, const std::string& shown) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    BackupFailed(shown, errno);
  }
  if (!S_ISREG(st.st_mode)) return {};
  CheckBackupName(target, shown);
  int error = 0;
  std::string linked = MakeTemporary(
      BackupPathOf(target),
      [&](const char* candidate) { return ::link(target.c_str(), candidate) == 0 ? 0 : errno; },
      error);
  if (error == 0) return linked;
  if (error == EPERM || error == ENOTSUP || error == EMLINK || error == EXDEV) {
    return CopyAside(target, shown);
  }
  BackupFailed(shown, error);
}

bool BackedUpInScope(const std::string& target) {
  if (currentScope == nullptr) return false;
  const auto& made = currentScope->Made();
  return std::any_of(made.begin(), made.end(),
                     [&](const BackupMade& b) { return b.target == target; });
}

}  // namespace

struct BackupAccess {
  static void Record(const std::string& target) {
    if (currentScope != nullptr) currentScope->made_.push_back({target, BackupPathOf(target)});
  }
};

namespace {}  // namespace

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
  int fd = -1;
  int error = 0;
  std::string name = MakeTemporary(
      target_,
      [&](const char* candidate) {
        fd = ::open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0 ? 0 : errno;
      },
      error);
  if (error != 0) throw FileOpenError(operation, shownPath_, Reason(error));
  temporary_ = std::move(name);
  registration_ = TemporaryFileRegistration(temporary_.c_str());
  file_ = DirectFile(fd, shownPath_);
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

  // Every previous version is set aside before anything goes in place, so that a backup that
  // cannot be kept stops the command with every file, and every older backup, as it was.
  struct Aside {
    std::string temporary;
    TemporaryFileRegistration registration;
    ~Aside() {
      if (!temporary.empty()) ::unlink(temporary.c_str());
    }
  };
  std::vector<Aside> aside(outputs_.size());
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const Output& output = *outputs_[i];
    const bool wanted = output.keepBackup_ || currentScope != nullptr;
    if (!wanted || BackedUpInScope(output.target_)) continue;
    aside[i].temporary = SetAside(output.target_, output.shownPath_);
    if (!aside[i].temporary.empty()) {
      aside[i].registration = TemporaryFileRegistration(aside[i].temporary.c_str());
    }
  }

  const StopSignalsHeld held;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const auto& output = outputs_[i];
    if (!aside[i].temporary.empty()) {
      if (::rename(aside[i].temporary.c_str(), BackupPathOf(output->target_).c_str()) != 0) {
        BackupFailed(output->Target(), errno);
      }
      aside[i].registration.Forget();
      aside[i].temporary.clear();
      BackupAccess::Record(output->target_);
    }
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

BackupScope::BackupScope() noexcept : outer_(currentScope) { currentScope = this; }

BackupScope::~BackupScope() { currentScope = outer_; }

std::string BackupPathOf(const std::string& path) { return path + ".bak"; }

void KeepBackupBeforeChanging(const std::string& path) {
  if (currentScope == nullptr) return;
  const std::string target = ResolveWriteTarget(path);
  if (BackedUpInScope(target)) return;
  CheckBackupName(target, path);
  const std::string temporary = CopyAside(target, path);
  const StopSignalsHeld held;
  if (::rename(temporary.c_str(), BackupPathOf(target).c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    BackupFailed(path, error);
  }
  FlushFolder(FolderOf(target));
  BackupAccess::Record(target);
}

FileState StateOf(const std::string& path) {
  FileState state;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.size = static_cast<std::uint64_t>(st.st_size);
  state.modifiedSeconds = st.st_mtim.tv_sec;
  state.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return state;
}

std::vector<UndoEntry> RecordForUndo(const std::vector<BackupMade>& made) {
  std::vector<UndoEntry> entries;
  for (const BackupMade& b : made) {
    entries.push_back({b.target, b.backup, StateOf(b.target), StateOf(b.backup)});
  }
  return entries;
}

void UndoFromBackups(const std::vector<UndoEntry>& entries) {
  if (entries.empty()) throw InputRefused("There is no command to undo.");
  CommandLocks locks;
  for (const UndoEntry& e : entries) locks.ForWriting(e.target);
  for (const UndoEntry& e : entries) {
    if (StateOf(e.target) != e.targetAfter) {
      throw InputRefused("Cannot undo the last command: " + Quoted(e.target) +
                         " has changed since it ran. Nothing was put back.");
    }
    if (StateOf(e.backup) != e.backupAfter) {
      throw InputRefused("Cannot undo the last command: the backup " + Quoted(e.backup) +
                         " has changed or is gone. Nothing was put back.");
    }
  }
  const StopSignalsHeld held;
  std::vector<std::string> folders;
  for (const UndoEntry& e : entries) {
    if (::rename(e.backup.c_str(), e.target.c_str()) != 0) {
      throw IoError("Putting back " + Quoted(e.target) + " from " + Quoted(e.backup) + " failed. " +
                    Reason(errno));
    }
    const std::string folder = FolderOf(e.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
}

}  // namespace quorvane
