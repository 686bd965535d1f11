#pragma once

// Work that must finish once begun, told to the next command when it cannot finish itself. A
// command that puts several files in place writes a journal before the first rename: a kill or a
// power loss between two renames would otherwise leave a map new and its statics old. A command
// that changes a container in place writes one naming the entries whose checksums it has yet to
// bring up to date. The journal stands in the folder of every file it names, which the command
// holds for writing; the next command that locks any of those folders finishes it (through
// CommandLocks) before it reads a byte.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorvane {

class CommandLocks;

// A temporary file, complete and flushed, that goes in place of its target (same folder).
struct JournalMove {
  std::string from;
  std::string to;
};

// Map entries [first, last] of the container of map `facet` whose Adler-32 may be out of date.
struct JournalChecksums {
  std::string container;
  int facet = -1;
  std::size_t first = 0;
  std::size_t last = 0;
};

struct JournalContents {
  std::vector<JournalMove> moves;
  std::vector<JournalChecksums> checksums;
};

enum class JournalKind {
  Commit,     // renames of a command's outputs
  Checksums,  // entries of a container changed in place
};

// A journal on the disk, in the folders of every file it names, until Remove.
class Journal {
 public:
  Journal() = default;
  // Writes the journal and flushes it and its folders, so that it is on the disk before the work
  // it describes begins. Throws IoError naming the folder; then no journal is left.
  Journal(JournalKind kind, JournalContents contents);
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  // A journal still standing stays on the disk: its work was not done.
  ~Journal() = default;

  // The work is done: the journal goes. Best effort; a journal that stays describes work that is
  // done, and finishing it again changes nothing.
  void Remove() noexcept;

 private:
  std::vector<std::string> paths_;
};

// Finishes the journals standing in `folder`, which `locks` holds: takes the folder, and every
// other folder a journal names, for writing, does its work, removes it and says so through the
// notice handler. A journal cut short by a kill while it was written describes work that never
// began and is only removed. Throws IoError naming the file when the work cannot be done.
void FinishJournals(const std::string& folder, CommandLocks& locks);

// True when a journal stands in the folder.
bool HasJournal(const std::string& folder);

// Where a finished journal is told about (a front end shows it to the user); nothing is said
// without one. Returns the handler it replaces.
using JournalNotice = std::function<void(const std::string& text)>;
JournalNotice SetJournalNoticeHandler(JournalNotice handler);

}  // namespace quorvane
