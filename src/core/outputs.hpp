#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/backups.hpp"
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
  // also when the command was given no Backups.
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
  void Open(const std::string& operation, OpenFailure failure);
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
//
// Given backups, the commit keeps each replaced target's previous version as NAME.bak and
// records it there (see Backups); given none, it keeps none.
class CommandOutputs {
 public:
  explicit CommandOutputs(Backups* backups = nullptr) : backups_(backups) {}
  explicit CommandOutputs(CommandLocks& locks, Backups* backups = nullptr)
      : locks_(&locks), backups_(backups) {}
  CommandOutputs(const CommandOutputs&) = delete;
  CommandOutputs& operator=(const CommandOutputs&) = delete;
  ~CommandOutputs();

  // Checks the target (a regular file the user may write, or a new name in a folder that takes
  // one), refuses a file that is already an output of this command (InputRefused), and makes its
  // temporary file. A target that cannot be written, or whose temporary file cannot be made, is
  // reported as `failure` asks (FileOpenError with the operation unless told otherwise). An
  // output in memory starts as `size` zero bytes.
  Output& Add(const std::string& target, const std::string& operation, OutputMode mode,
              std::uint64_t size = 0, OpenFailure failure = OpenFailure::Reported);
  Output& Add(const std::string& target, const std::string& operation, OutputMode mode,
              OpenFailure failure) {
    return Add(target, operation, mode, 0, failure);
  }
  // An output in memory whose bytes are already built or loaded.
  Output& Add(const std::string& target, const std::string& operation, LargeBuffer contents);

  // A file changed in place whose new bytes the outputs point at (records appended to statics
  // that a new index names): the commit flushes and closes it together with the outputs, and
  // puts none in place before it is on the disk. The file must stay open until the commit.
  void FlushWithOutputs(DirectFile& file) { inPlace_.push_back(&file); }

  // Puts every output in place. Throws IoError naming the target when a write or flush fails
  // (nothing is in place then) or a rename fails (the journal then finishes the rest later).
  void Commit();
  bool Committed() const noexcept { return committed_; }

 private:
  // Waits until every output is on the disk, all of them at once.
  void SettleAll();
  Output& Prepare(const std::string& target, const std::string& operation, OutputMode mode,
                  OpenFailure failure = OpenFailure::Reported);

  CommandLocks* locks_ = nullptr;
  Backups* backups_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<DirectFile*> inPlace_;
  bool committed_ = false;
};

}  // namespace quorvane
