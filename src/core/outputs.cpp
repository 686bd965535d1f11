#include "core/outputs.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/journal.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr int TemporaryDigits = 6;

std::string TemporaryPrefix(const std::string& target) {
  return FolderPartOf(target) + "." + NameOf(target) + ".";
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

// Makes a new file under a free temporary name of the target through `make`, which returns the
// system's error, file_exists trying another name. Returns the name, or sets `error` to the
// failure that ended the attempts and `tried` to the name it failed on.
std::string MakeTemporary(const std::string& target,
                          const std::function<std::error_code(const std::string&)>& make,
                          std::error_code& error, std::string* tried = nullptr) {
  const std::string prefix = TemporaryPrefix(target);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> number(0, 999'999);
  for (int attempt = 0;; ++attempt) {
    char digits[TemporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    std::string candidate = prefix + digits + std::string(TemporarySuffix);
    error = make(candidate);
    if (!error) return candidate;
    if (error != std::errc::file_exists || attempt > 100) {
      if (tried != nullptr) *tried = std::move(candidate);
      return {};
    }
  }
}

void FlushFolder(const std::string& folder) {
  if (const auto error = platform::FlushFolder(folder)) {
    throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + error.message());
  }
}

thread_local BackupScope* currentScope = nullptr;

// The system's reason, and the name it was about when that is not the name the user gave: a
// name the file system finds too long is the temporary or backup name made from the user's.
std::string ReasonFor(const std::error_code& error, const std::string& name) {
  if (error != std::errc::filename_too_long || name.empty()) return error.message();
  return error.message() + " (the name " + Quoted(NameOf(name)) + " made from it)";
}

[[noreturn]] void BackupFailed(const std::string& target, const std::error_code& error,
                               const std::string& name = {}) {
  throw IoError("Keeping a backup of " + Quoted(target) + " failed. " + ReasonFor(error, name));
}

class OpenHandle {
 public:
  explicit OpenHandle(platform::FileHandle file = platform::NoFile) noexcept : file_(file) {}
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  ~OpenHandle() {
    if (file_ != platform::NoFile) static_cast<void>(platform::CloseFile(file_));
  }
  platform::FileHandle Get() const noexcept { return file_; }
  std::error_code Close() noexcept {
    if (file_ == platform::NoFile) return {};
    return platform::CloseFile(std::exchange(file_, platform::NoFile));
  }

 private:
  platform::FileHandle file_;
};

// A backup goes in by a rename, which a folder under its name would refuse only once the first
// files are in place; found here, it stops the command before that.
void CheckBackupName(const std::string& target, const std::string& shown) {
  if (platform::Inspect(BackupPathOf(target)).kind == PathKind::Folder) {
    BackupFailed(shown, std::make_error_code(std::errc::is_a_directory));
  }
}

// A flushed copy of the file under a temporary name of its backup, with the file's access
// rights; throws IoError naming the file and leaves nothing behind.
std::string CopyAside(const std::string& target, const std::string& shown) {
  const platform::Opened source =
      platform::OpenFile(target, platform::Access::Read, platform::Creation::Existing);
  if (source.error) BackupFailed(shown, source.error);
  if (source.file == platform::NoFile) {
    BackupFailed(shown, std::make_error_code(std::errc::invalid_argument));
  }
  const OpenHandle in(source.file);
  std::uint64_t size = 0;
  if (const auto error = platform::FileSize(in.Get(), size)) BackupFailed(shown, error);
  platform::FileHandle handle = platform::NoFile;
  std::error_code error;
  // As for an output's temporary file: no stop between creating the file and registering it.
  std::optional<StopSignalsHeld> held;
  held.emplace();
  std::string tried;
  const std::string temporary = MakeTemporary(
      BackupPathOf(target),
      [&](const std::string& candidate) {
        const platform::Opened opened = platform::OpenFile(candidate, platform::Access::ReadWrite,
                                                           platform::Creation::CreateNew);
        handle = opened.file;
        return opened.error;
      },
      error, &tried);
  if (error) BackupFailed(shown, error, tried);
  OpenHandle out(handle);
  TemporaryFileRegistration registration(temporary.c_str());
  held.reset();
  error = platform::CopyContents(in.Get(), out.Get(), size);
  if (!error) error = platform::Flush(out.Get());
  if (!error) error = out.Close();
  if (!error) error = platform::CopyAccessRights(target, temporary);
  if (error) {
    static_cast<void>(out.Close());
    static_cast<void>(platform::RemoveFile(temporary));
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
  const platform::PathInfo info = platform::Inspect(target);
  if (info.kind == PathKind::Missing) {
    if (info.error == std::errc::no_such_file_or_directory) return {};
    BackupFailed(shown, info.error);
  }
  if (info.kind != PathKind::RegularFile) return {};
  CheckBackupName(target, shown);
  std::error_code error;
  std::string linked = MakeTemporary(
      BackupPathOf(target),
      [&](const std::string& candidate) { return platform::AddName(target, candidate); }, error);
  if (!error) return linked;
  // No second names here (or none more for this file): the copy says what else went wrong.
  return CopyAside(target, shown);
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

void RemoveStaleTemporaries(const std::string& target) {
  const std::string name = NameOf(target);
  // Best effort: one that cannot be removed now is tried again by the next run.
  for (const std::string& entry : platform::NamesIn(FolderOf(target))) {
    if (IsTemporaryOf(entry, name)) {
      static_cast<void>(platform::RemoveFile(FolderPartOf(target) + entry));
    }
  }
}

Output::Output(std::string shownPath, std::string target, OutputMode mode)
    : shownPath_(std::move(shownPath)), target_(std::move(target)), mode_(mode) {}

Output::~Output() {
  if (!placed_ && !temporary_.empty()) {
    // Closed first: Windows removes an open file only once its last handle goes.
    file_ = DirectFile();
    static_cast<void>(platform::RemoveFile(temporary_));
  }
  registration_.Forget();
}

void Output::Open(const std::string& operation) {
  // A stop that lands between creating the temporary file and registering it would leave the
  // file behind: it waits until the file is registered.
  const StopSignalsHeld held;
  platform::FileHandle handle = platform::NoFile;
  std::error_code error;
  std::string tried;
  std::string name = MakeTemporary(
      target_,
      [&](const std::string& candidate) {
        const platform::Opened opened = platform::OpenFile(candidate, platform::Access::ReadWrite,
                                                           platform::Creation::CreateNew);
        handle = opened.file;
        return opened.error;
      },
      error, &tried);
  if (error) throw FileOpenError(operation, shownPath_, ReasonFor(error, tried));
  temporary_ = std::move(name);
  registration_ = TemporaryFileRegistration(temporary_.c_str());
  file_ = DirectFile(handle, shownPath_);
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
  if (platform::Inspect(target_).kind != PathKind::Missing) {
    if (const auto error = platform::CopyAccessRights(target_, temporary_)) {
      throw IoError("Setting the permissions of " + Quoted(shownPath_) + " failed. " +
                    error.message());
    }
  }
  // Only started here: Commit waits for it, once every output has been started the same way.
  file_.StartSync(0, file_.Size());
  finished_ = true;
}

void Output::Settle() {
  if (!file_.IsOpen()) return;
  file_.Sync();
  file_.Close();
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
  for (const auto& output : outputs_) output->Settle();

  // Every previous version is set aside before anything goes in place, so that a backup that
  // cannot be kept stops the command with every file, and every older backup, as it was.
  struct Aside {
    std::string temporary;
    TemporaryFileRegistration registration;
    bool journaled = false;  // then the journal's to put in place, not to remove
    ~Aside() {
      if (!temporary.empty() && !journaled) static_cast<void>(platform::RemoveFile(temporary));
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
  // More than one rename: a kill between two of them would leave some files new and others old,
  // so a journal tells the next command to finish them. From here every temporary file belongs
  // to the journal: a failed rename leaves it for the next command to put in place.
  JournalContents plan;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const Output& output = *outputs_[i];
    if (!aside[i].temporary.empty()) {
      plan.moves.push_back({aside[i].temporary, BackupPathOf(output.target_)});
    }
    plan.moves.push_back({output.temporary_, output.target_});
  }
  Journal journal;
  if (plan.moves.size() > 1) {
    journal = Journal(JournalKind::Commit, plan);
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      outputs_[i]->placed_ = true;
      outputs_[i]->registration_.Forget();
      aside[i].registration.Forget();
      aside[i].journaled = true;
    }
  }
  const auto failed = [&](std::string text) {
    if (plan.moves.size() > 1) {
      text += " The next command that opens these files puts the rest of them in place.";
    }
    throw IoError(text);
  };
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const auto& output = outputs_[i];
    if (!aside[i].temporary.empty()) {
      if (const auto error =
              platform::MoveOver(aside[i].temporary, BackupPathOf(output->target_))) {
        failed("Keeping a backup of " + Quoted(output->Target()) + " failed. " + error.message());
      }
      aside[i].registration.Forget();
      aside[i].temporary.clear();
      BackupAccess::Record(output->target_);
    }
    if (const auto error = platform::MoveOver(output->temporary_, output->target_)) {
      failed("Replacing " + Quoted(output->Target()) + " failed. " + error.message());
    }
    output->placed_ = true;
    output->registration_.Forget();
    const std::string folder = FolderOf(output->target_);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
  journal.Remove();
  committed_ = true;
}

BackupScope::BackupScope() noexcept : outer_(currentScope) { currentScope = this; }

BackupScope::~BackupScope() { currentScope = outer_; }

std::string BackupPathOf(const std::string& path) { return path + ".bak"; }

void KeepBackupBeforeChanging(const std::string& path) {
  PrepareBackupBeforeChanging(path).Place();
}

PendingBackup PrepareBackupBeforeChanging(const std::string& path) {
  PendingBackup pending;
  if (currentScope == nullptr) return pending;
  const std::string target = ResolveWriteTarget(path);
  if (BackedUpInScope(target)) return pending;
  CheckBackupName(target, path);
  pending.shown_ = path;
  pending.target_ = target;
  pending.temporary_ = CopyAside(target, path);
  pending.registration_ = TemporaryFileRegistration(pending.temporary_.c_str());
  return pending;
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      registration_(std::move(other.registration_)) {}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
  if (this != &other) {
    if (!temporary_.empty()) static_cast<void>(platform::RemoveFile(temporary_));
    shown_ = std::move(other.shown_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    registration_ = std::move(other.registration_);
  }
  return *this;
}

PendingBackup::~PendingBackup() {
  if (!temporary_.empty()) static_cast<void>(platform::RemoveFile(temporary_));
}

void PendingBackup::Place() {
  if (temporary_.empty()) return;
  const StopSignalsHeld held;
  if (const auto error = platform::MoveOver(temporary_, BackupPathOf(target_))) {
    BackupFailed(shown_, error);
  }
  temporary_.clear();
  registration_.Forget();
  FlushFolder(FolderOf(target_));
  BackupAccess::Record(target_);
}

FileState StateOf(const std::string& path) {
  FileState state;
  const auto stamp = platform::StampOf(path);
  if (!stamp) return state;
  state.exists = true;
  state.size = stamp->size;
  state.modifiedSeconds = stamp->seconds;
  state.modifiedNanoseconds = stamp->nanoseconds;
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
    if (const auto error = platform::MoveOver(e.backup, e.target)) {
      throw IoError("Putting back " + Quoted(e.target) + " from " + Quoted(e.backup) + " failed. " +
                    error.message());
    }
    const std::string folder = FolderOf(e.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
}

}  // namespace quorvane
