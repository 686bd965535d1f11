#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/fileio.hpp"
#include "core/interrupt.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {

class CommandLocks;

// Where an output's bytes gather until the command commits: in memory, written out whole at
// the end (whole-file mode), or straight in its temporary file (direct mode). Either way the
// output has its temporary file from the start, so that a folder that takes no new file is
// found before any work.
enum class OutputMode { InMemory, ToFile };

// One file a command makes or replaces. It stands under a temporary name ".NAME.NNNNNN.tmp"
// beside its target until the command commits. Errors name the target, the file the user
// knows, never the temporary one.
class Output {
 public:
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // The path as the command was given it.
  const std::string& Target() const noexcept { return shownPath_; }
  OutputMode Mode() const noexcept { return mode_; }

  // Writes at the offset; an output in memory grows as needed, with zeros in any gap.
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data);
  // The bytes of an output in memory, to be filled in place; empty for one in its file.
  std::span<std::byte> Memory() noexcept { return memory_.Bytes(); }
  // The temporary file of an output written straight to it, for reading back what was written.
  DirectFile& File() noexcept { return file_; }

  // Keeps the target's version before the command as NAME.bak when the output goes in place,
  // also outside a BackupScope.
  void KeepBackup() noexcept { keepBackup_ = true; }

  // Writes out what is in memory, gives the target's permissions, starts flushing the file to
  // the disk and frees the memory. An output is finished once; Commit finishes those not
  // finished yet and waits until each is on the disk. A stage calls it when its output is
  // complete, so that the memory of one output is free before the next one is built, and the
  // disk writes it while the next one is built.
  void Finish();

 private:
  friend class CommandOutputs;
  Output(std::string shownPath, std::string target, OutputMode mode);
  void Open(const std::string& operation);
  // Waits until the finished file is on the disk, and closes it.
  void Settle();

  std::string shownPath_;
  std::string target_;  // through a symbolic link, the file it points at
  std::string temporary_;
  OutputMode mode_;
  DirectFile file_;
  TemporaryFileRegistration registration_;
  LargeBuffer memory_;
  bool finished_ = false;
  bool placed_ = false;
  bool keepBackup_ = false;
};

// Every file a command writes, put in place together at its end: the one place where a
// command's work becomes visible. Until Commit, no target changes; an exception before it, or
// the end of this object without it, removes every temporary file. Commit finishes every
// output (each flushed to the disk), then renames them over their targets back to back with
// the stop signals held back, so that a commit once begun completes, then flushes their folders
// so that a power loss cannot bring an old name back. Where it renames more than one file, a
// journal written and flushed before the first rename names every temporary file and its
// target: a kill, a power loss or a failed rename between two renames leaves the next command
// that locks any of those folders to finish them (core/journal.hpp), so that a set of files is
// never left half old and half new.
//
// A replaced file keeps its permissions. It is a new file under the old name: another hard link
// to the old file keeps the old bytes.
//
// Given the command's locks, each target's folder is locked for writing when it is added, and
// temporary files of that target left by a run that died are removed (no other run can own
// them while the lock is held). Declare the locks before the outputs, so that they are released
// only after the outputs are in place or gone.
class CommandOutputs {
 public:
  CommandOutputs() = default;
  explicit CommandOutputs(CommandLocks& locks) : locks_(&locks) {}
  CommandOutputs(const CommandOutputs&) = delete;
  CommandOutputs& operator=(const CommandOutputs&) = delete;
  ~CommandOutputs();

  // Checks the target (a regular file the user may write, or a new name in a folder that takes
  // one; FileOpenError with the operation otherwise), refuses a file that is already an output
  // of this command (InputRefused), and makes its temporary file (FileOpenError). An output in
  // memory starts as `size` zero bytes.
  Output& Add(const std::string& target, const std::string& operation, OutputMode mode,
              std::uint64_t size = 0);
  // An output in memory whose bytes are already built or loaded.
  Output& Add(const std::string& target, const std::string& operation, LargeBuffer contents);

  // Puts every output in place. Throws IoError naming the target when a write or flush fails
  // (nothing is in place then) or a rename fails (the journal then finishes the rest later).
  void Commit();
  bool Committed() const noexcept { return committed_; }

 private:
  Output& Prepare(const std::string& target, const std::string& operation, OutputMode mode);

  CommandLocks* locks_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  bool committed_ = false;
};

// A file's version from before a command, kept beside it.
struct BackupMade {
  std::string target;  // the file the command changed (through a symbolic link, the file itself)
  std::string backup;  // target + ".bak"
};

// These files are hard to replace, so a user may ask that no command leaves them without the
// previous version of a file. While a scope lives, every file a command on this thread replaces
// (CommandOutputs::Commit) or changes in place (KeepBackupBeforeChanging) first has its previous
// version kept as NAME.bak beside it, replacing an older NAME.bak: one generation. A file is
// backed up once per scope, however often the command rewrites it, so that the backup is the
// version from before the command. A front end opens one scope around one command. A file the
// command makes new has no previous version and no backup; an older NAME.bak then stays.
class BackupScope {
 public:
  BackupScope() noexcept;
  ~BackupScope();
  BackupScope(const BackupScope&) = delete;
  BackupScope& operator=(const BackupScope&) = delete;

  // The backups made in this scope, in the order they were made.
  const std::vector<BackupMade>& Made() const noexcept { return made_; }

 private:
  friend struct BackupAccess;
  BackupScope* outer_;
  std::vector<BackupMade> made_;
};

// NAME.bak of a path.
std::string BackupPathOf(const std::string& path);

// For a file a command is about to change in place: within a BackupScope, copies it to NAME.bak
// (a clone sharing the blocks where the file system can make one, else a kernel copy, else a
// plain one), flushed to the disk, before the first write. Does nothing outside a scope, or
// when this scope has backed the file up already. Call it after the file is locked and checked.
// Throws IoError naming the file; the older NAME.bak is then left as it was.
void KeepBackupBeforeChanging(const std::string& path);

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
  friend PendingBackup PrepareBackupBeforeChanging(const std::string& path);
  std::string shown_;
  std::string target_;
  std::string temporary_;
  TemporaryFileRegistration registration_;
};
PendingBackup PrepareBackupBeforeChanging(const std::string& path);

// What undoing a command needs: each file it changed, how it was when the command ended, and
// its backup as it was made.
struct FileState {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path);

struct UndoEntry {
  std::string target;
  std::string backup;
  FileState targetAfter;
  FileState backupAfter;
};

// Taken right after the command ended, from its scope's backups.
std::vector<UndoEntry> RecordForUndo(const std::vector<BackupMade>& made);

// Puts every backup back in place of the file it was taken from, each by a rename, so that the
// backup is gone afterwards. Refuses (InputRefused naming the file) when any file or backup has
// changed since the record was taken, before putting anything back. Locks the folders for
// writing; IoError when a rename fails.
void UndoFromBackups(const std::vector<UndoEntry>& entries);

// The temporary files ".NAME.<digits>.tmp" of a target, as its writers name them: those left by
// a run that was killed. Only the holder of the folder's lock may remove them.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace quorvane
