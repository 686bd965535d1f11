#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/backups.hpp"

namespace quorvane {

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

// Taken right after the command ended, from the backups it made.
std::vector<UndoEntry> RecordForUndo(const std::vector<BackupMade>& made);

// Puts every backup back in place of the file it was taken from, each by a rename, so that the
// backup is gone afterwards. Refuses (InputRefused naming the file) when any file or backup has
// changed since the record was taken, before putting anything back. Locks the folders for
// writing; IoError when a rename fails.
void UndoFromBackups(const std::vector<UndoEntry>& entries);

}  // namespace quorvane
