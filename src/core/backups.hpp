#pragma once

#include <string>
#include <vector>

#include "core/interrupt.hpp"

namespace quorvane {

// A file's version from before a command, kept beside it.
struct BackupMade {
  std::string target;  // the file the command changed (through a symbolic link, the file itself)
  std::string backup;  // target + ".bak"
};

// These files are hard to replace, so a user may ask that no command leaves them without the
// previous version of a file. A front end that keeps backups hands one Backups to one command,
// which hands it on to its outputs (CommandOutputs) and to what it changes in place
// (PrepareBackupBeforeChanging); a command given none keeps none. Every file the command
// replaces or changes in place then first has its previous version kept as NAME.bak beside it,
// replacing an older NAME.bak: one generation. A file is backed up once per Backups, however
// often the command rewrites it, so that the backup is the version from before the command. A
// file the command makes new has no previous version and no backup; an older NAME.bak then
// stays.
class Backups {
 public:
  Backups() = default;
  Backups(const Backups&) = delete;
  Backups& operator=(const Backups&) = delete;

  // The backups made, in the order they were made.
  const std::vector<BackupMade>& Made() const noexcept { return made_; }
  bool Keeps(const std::string& target) const noexcept;
  // Called once the backup of `target` is in place.
  void Record(const std::string& target);

 private:
  std::vector<BackupMade> made_;
};

// NAME.bak of a path.
std::string BackupPathOf(const std::string& path);

// For a file a command is about to change in place: given backups, copies it to NAME.bak (a
// clone sharing the blocks where the file system can make one, else a kernel copy, else a plain
// one), flushed to the disk, before the first write. Does nothing without backups, or when they
// hold the file already. Call it after the file is locked and checked. Throws IoError naming the
// file; the older NAME.bak is then left as it was.
void KeepBackupBeforeChanging(const std::string& path, Backups* backups);

// The same in two steps, for a command that has checks left to make once the copy is made (a
// full copy takes room on the disk): the copy stands under a temporary name until Place puts it
// in as NAME.bak; without Place, the older NAME.bak stays and the copy is removed. Empty (Place
// does nothing) where KeepBackupBeforeChanging would do nothing.
class PendingBackup {
 public:
  PendingBackup() = default;
  PendingBackup(PendingBackup&& other) noexcept;
  PendingBackup& operator=(PendingBackup&& other) noexcept;
  PendingBackup(const PendingBackup&) = delete;
  PendingBackup& operator=(const PendingBackup&) = delete;
  ~PendingBackup();

  void Place();

 private:
  friend PendingBackup PrepareBackupBeforeChanging(const std::string& path, Backups* backups);
  std::string shown_;
  std::string target_;
  std::string temporary_;
  TemporaryFileRegistration registration_;
  Backups* backups_ = nullptr;
};
PendingBackup PrepareBackupBeforeChanging(const std::string& path, Backups* backups);

// For the commit of a file about to be replaced: its previous version under a temporary name of
// its backup (a second name for the same file where the file system allows one, a copy
// otherwise), for the commit to rename to NAME.bak. Empty when there is no previous version.
// Throws IoError naming `shown`, the path as the user gave it, and leaves nothing behind.
std::string SetAsideForBackup(const std::string& target, const std::string& shown);

}  // namespace quorvane
