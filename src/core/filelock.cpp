#include "core/filelock.hpp"

#include "core/errors.hpp"
#include "core/filepaths.hpp"
#include "core/journal.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {

std::string InUseMessage(const std::string& path) {
  return Quoted(path) + " is in use by another command, which holds its folder " +
         Quoted(FolderOf(path)) + ". Try again when it has finished.";
}

CommandLocks::~CommandLocks() { Release(); }

void CommandLocks::Release() noexcept {
  for (const Held& held : held_) platform::UnlockFolder(held.lock);
  held_.clear();
}

void CommandLocks::ForReading(const std::string& path) { Lock(path, false); }

void CommandLocks::ForWriting(const std::string& path) { Lock(path, true); }

void CommandLocks::Lock(const std::string& path, bool exclusive) {
  const std::string folder = FolderOf(ResolveWriteTarget(path));
  // A folder that cannot be opened is not locked: opening the file there fails and says why.
  const auto id = platform::IdOf(folder);
  if (!id) return;
  for (auto held = held_.begin(); held != held_.end(); ++held) {
    if (held->device != id->device || held->inode != id->index) continue;
    if (held->exclusive || !exclusive) return;
    // From shared to exclusive: the shared lock may be lost on the way, so a refusal here ends
    // the command like any other, and a failure leaves the folder unlocked, as when it could
    // not be locked at all.
    switch (platform::RelockFolderExclusive(folder, held->lock)) {
      case platform::LockResult::InUse:
        throw IoError(InUseMessage(path));
      case platform::LockResult::NotLocked:
        platform::UnlockFolder(held->lock);
        held_.erase(held);
        return;
      case platform::LockResult::Held:
        held->exclusive = true;
        return;
    }
    return;
  }
  platform::FileHandle lock = platform::NoFile;
  switch (platform::LockFolder(folder, exclusive, lock)) {
    case platform::LockResult::InUse:
      throw IoError(InUseMessage(path));
    case platform::LockResult::NotLocked:
      return;
    case platform::LockResult::Held:
      held_.push_back({id->device, id->index, lock, exclusive});
      // A command stopped halfway left work for whoever comes next; done before this one reads.
      if (HasJournal(folder)) FinishJournals(folder, *this);
      return;
  }
}

bool CommandLocks::HoldsForWriting(const std::string& path) const {
  const auto id = platform::IdOf(FolderOf(ResolveWriteTarget(path)));
  if (!id) return false;
  for (const Held& held : held_) {
    if (held.device == id->device && held.inode == id->index) return held.exclusive;
  }
  return false;
}

}  // namespace quorvane
