#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {

// One writer per file: a command holds a lock on every file it changes, and a shared one on
// every file it reads, from before it reads until after its outputs are in place. Saves put a
// new file under the old name, so a lock on the file itself would stay with the old bytes;
// the lock is on the file's folder instead (flock; on Windows, the sharing rules of an open
// folder), which the rename leaves in place. A command
// therefore holds one lock per folder: exclusive when it changes any file there, shared when
// it only reads. Two commands that read the same folder run side by side; a command that
// changes a file waits for nobody: when another command holds the folder, it is refused at
// once (IoError naming the file) rather than interleaving with it.
//
// Locks taken through one CommandLocks are merged per folder (two flocks on one folder through
// two descriptors conflict even within one process). A second CommandLocks of the same process
// on the same folder is a second command and is refused like one in another process.
// On a file system without flock the command runs unlocked.
//
// Taking a folder finishes the journals that a stopped command left in it (core/journal.hpp),
// taking the folder, and those the journal names, for writing to do so.
class CommandLocks {
 public:
  CommandLocks() = default;
  CommandLocks(const CommandLocks&) = delete;
  CommandLocks& operator=(const CommandLocks&) = delete;
  ~CommandLocks();

  // The folder of the file the path means (through a symbolic link, the file it points at).
  // A folder that cannot be opened is not locked: opening the file there fails and says why.
  void ForReading(const std::string& path);
  void ForWriting(const std::string& path);

  // True when this command holds the folder of `path` for writing: it may then treat the
  // temporary files of that folder's targets as left by a run that died.
  bool HoldsForWriting(const std::string& path) const;

  // Gives every lock back; the destructor does the same.
  void Release() noexcept;

 private:
  struct Held {
    std::uint64_t device;
    std::uint64_t inode;
    std::intptr_t lock;  // the system's handle that holds the folder (a platform::FileHandle)
    bool exclusive;
  };
  void Lock(const std::string& path, bool exclusive);

  std::vector<Held> held_;
};

// The refusal when another command holds a file's folder.
std::string InUseMessage(const std::string& path);

}  // namespace quorvane
