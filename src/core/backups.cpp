/*
 * Keeps the previous version of a file as NAME.bak before a command changes or replaces it.
 * CopyAside makes a flushed copy under a temporary name next to NAME.bak and removes it again on
 * any failure. SetAsideForBackup tries a second name for the file first and falls back to that
 * copy. PrepareBackupBeforeChanging wraps the copy in a PendingBackup, which Place renames over
 * NAME.bak and records in Backups, so each target is backed up at most once per Backups.
 */
#include "core/backups.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/errors.hpp"
#include "core/filepaths.hpp"
#include "core/platform/platform.hpp"
#include "core/temporaryname.hpp"

namespace quorvane {
namespace {

// The optional name is reported with the reason, for example the temporary name that could not be
// made.
[[noreturn]] void BackupFailed(const std::string& target, const std::error_code& error,
                               const std::string& name = {}) {
  throw IoError("Keeping a backup of " + Quoted(target) + " failed. " + ReasonFor(error, name));
}

// Owns one handle; Close returns the close error and empties the handle so the destructor does not
// close it twice.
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
  // An open that reports no error but yields no handle still counts as a failure.
  if (source.file == platform::NoFile) {
    BackupFailed(shown, std::make_error_code(std::errc::invalid_argument));
  }
  const OpenHandle in(source.file);
  std::uint64_t size = 0;
  if (const auto error = platform::FileSize(in.Get(), size)) BackupFailed(shown, error);
  // As for an output's temporary file: no stop between creating the file and registering it.
  std::optional<StopSignalsHeld> held;
  held.emplace();
  const TemporaryFile made = MakeTemporaryFile(BackupPathOf(target));
  if (made.error) BackupFailed(shown, made.error, made.tried);
  const std::string& temporary = made.name;
  OpenHandle out(made.file);
  TemporaryFileRegistration registration(temporary.c_str());
  held.reset();
  // Each step runs only if every earlier one succeeded; the close is checked because a failed
  // close can lose written data.
  std::error_code error = platform::CopyContents(in.Get(), out.Get(), size);
  if (!error) error = platform::Flush(out.Get());
  if (!error) error = out.Close();
  if (!error) error = platform::CopyAccessRights(target, temporary);
  // On failure the handle is closed, the temporary removed and its registration dropped before
  // throwing.
  if (error) {
    static_cast<void>(out.Close());
    static_cast<void>(platform::RemoveFile(temporary));
    registration.Forget();
    BackupFailed(shown, error);
  }
  // From here the caller answers for the temporary file.
  registration.Forget();
  return temporary;
}

}  // namespace

bool Backups::Keeps(const std::string& target) const noexcept {
  return std::any_of(made_.begin(), made_.end(),
                     [&](const BackupMade& b) { return b.target == target; });
}

void Backups::Record(const std::string& target) { made_.push_back({target, BackupPathOf(target)}); }

std::string BackupPathOf(const std::string& path) { return path + ".bak"; }

std::string SetAsideForBackup(const std::string& target, const std::string& shown) {
  const platform::PathInfo info = platform::Inspect(target);
  // A file that does not exist has no previous version and yields an empty name; any other inspect
  // error throws.
  if (info.kind == PathKind::Missing) {
    if (info.error == std::errc::no_such_file_or_directory) return {};
    BackupFailed(shown, info.error);
  }
  // Anything but a regular file is given no backup.
  if (info.kind != PathKind::RegularFile) return {};
  CheckBackupName(target, shown);
  std::error_code error;
  // A second name shares the file's data, so nothing needs to be copied.
  std::string linked = LinkUnderTemporaryName(target, BackupPathOf(target), error);
  if (!error) return linked;
  // No second names here (or none more for this file): the copy says what else went wrong.
  return CopyAside(target, shown);
}

void KeepBackupBeforeChanging(const std::string& path, Backups* backups) {
  PrepareBackupBeforeChanging(path, backups).Place();
}

PendingBackup PrepareBackupBeforeChanging(const std::string& path, Backups* backups) {
  PendingBackup pending;
  // An empty PendingBackup: Place does nothing and the destructor removes nothing.
  if (backups == nullptr) return pending;
  const std::string target = ResolveWriteTarget(path);
  // Already backed up by this Backups, so the backup stays the version from before the command.
  if (backups->Keeps(target)) return pending;
  CheckBackupName(target, path);
  pending.shown_ = path;
  pending.target_ = target;
  pending.temporary_ = CopyAside(target, path);
  pending.registration_ = TemporaryFileRegistration(pending.temporary_.c_str());
  pending.backups_ = backups;
  return pending;
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      registration_(std::move(other.registration_)),
      backups_(std::exchange(other.backups_, nullptr)) {}

// Any unplaced copy this object holds is removed before it takes over the other's; the other is
// left empty.
PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
  if (this != &other) {
    if (!temporary_.empty()) static_cast<void>(platform::RemoveFile(temporary_));
    shown_ = std::move(other.shown_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    registration_ = std::move(other.registration_);
    backups_ = std::exchange(other.backups_, nullptr);
  }
  return *this;
}

PendingBackup::~PendingBackup() {
  if (!temporary_.empty()) static_cast<void>(platform::RemoveFile(temporary_));
}

// After the rename the temporary name no longer exists, so it is cleared before the destructor
// could remove it. The folder is flushed so that the rename is kept on disk.
void PendingBackup::Place() {
  if (temporary_.empty()) return;
  const StopSignalsHeld held;
  if (const auto error = platform::MoveOver(temporary_, BackupPathOf(target_))) {
    BackupFailed(shown_, error);
  }
  temporary_.clear();
  registration_.Forget();
  FlushFolderNames(FolderOf(target_));
  backups_->Record(target_);
}

}  // namespace quorvane
