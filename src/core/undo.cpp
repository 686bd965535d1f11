/*
 * Records the size and modification stamp of each file a command changed and of its backup, and
 * later undoes the command by renaming each backup over its target. The undo first locks every
 * target for writing, then compares every recorded state before any rename, so a mismatch refuses
 * with nothing changed. The renames run while stop signals are held and end with a flush of the
 * folders involved.
 */
#include "core/undo.hpp"

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/interrupt.hpp"
#include "core/platform/platform.hpp"
#include "core/temporaryname.hpp"

namespace quorvane {

FileState StateOf(const std::string& path) {
  FileState state;
  const auto stamp = platform::StampOf(path);
  // A path without a stamp counts as not existing, with every number zero, so a file that was gone
  // when recorded must still be gone to match.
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
  // Held from here until the function returns, across every rename and the flush.
  const StopSignalsHeld held;
  std::vector<std::string> targets;
  for (const UndoEntry& e : entries) {
    if (const auto error = platform::MoveOver(e.backup, e.target)) {
      throw IoError("Putting back " + Quoted(e.target) + " from " + Quoted(e.backup) + " failed. " +
                    error.message());
    }
    targets.push_back(e.target);
  }
  // Reached only when every rename succeeded; an IoError above leaves the earlier renames done and
  // the folders unflushed.
  FlushFoldersOf(targets);
}

}  // namespace quorvane
