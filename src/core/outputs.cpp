#include "core/outputs.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/interrupt.hpp"
#include "core/journal.hpp"
#include "core/platform/platform.hpp"
#include "core/temporaryname.hpp"

namespace quorvane {
Output::Output(std::string shownPath, std::string target, OutputMode mode)
    : shownPath_(std::move(shownPath)), target_(std::move(target)), mode_(mode) {}

Output::~Output() {
  if (!placed_ && !temporary_.empty()) {
    // Closed first: see platform::RemoveFile.
    file_ = DirectFile();
    static_cast<void>(platform::RemoveFile(temporary_));
  }
  registration_.Forget();
}

void Output::Open(const std::string& operation, OpenFailure failure) {
  // A stop that lands between creating the temporary file and registering it would leave the
  // file behind: it waits until the file is registered.
  const StopSignalsHeld held;
  TemporaryFile made = MakeTemporaryFile(target_);
  if (made.error) {
    ThrowAs(FileOpenError(operation, shownPath_, ReasonFor(made.error, made.tried)), failure);
  }
  temporary_ = std::move(made.name);
  registration_ = TemporaryFileRegistration(temporary_.c_str());
  file_ = DirectFile(made.file, shownPath_);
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

// The waits of several files overlap instead of adding up. All of them are waited for before the
// first failure, in the outputs' order, goes on.
void CommandOutputs::SettleAll() {
  std::vector<std::function<void()>> waits;
  for (const auto& output : outputs_) waits.emplace_back([&output = *output] { output.Settle(); });
  for (DirectFile* file : inPlace_) {
    waits.emplace_back([file] {
      file->Sync();
      file->Close();
    });
  }
  if (waits.empty()) return;
  std::vector<std::future<void>> others;
  {
    // The helpers start with the stop signals held, so that a stop reaches the command's thread.
    const StopSignalsHeld held;
    for (std::size_t i = 1; i < waits.size(); ++i) {
      others.push_back(std::async(std::launch::async, waits[i]));
    }
  }
  std::exception_ptr failure;
  try {
    waits.front()();
  } catch (...) {
    failure = std::current_exception();
  }
  for (auto& other : others) {
    try {
      other.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

CommandOutputs::~CommandOutputs() = default;

Output& CommandOutputs::Prepare(const std::string& target, const std::string& operation,
                                OutputMode mode, OpenFailure failure) {
  if (committed_) throw std::logic_error("output added after the commit");
  if (locks_ != nullptr) locks_->ForWriting(target);
  CheckDestinationFile(target, operation, failure);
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
  output->Open(operation, failure);
  outputs_.push_back(std::move(output));
  return *outputs_.back();
}

Output& CommandOutputs::Add(const std::string& target, const std::string& operation,
                            OutputMode mode, std::uint64_t size, OpenFailure failure) {
  Output& output = Prepare(target, operation, mode, failure);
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
  SettleAll();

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
    const bool wanted = output.keepBackup_ || backups_ != nullptr;
    if (!wanted || (backups_ != nullptr && backups_->Keeps(output.target_))) continue;
    aside[i].temporary = SetAsideForBackup(output.target_, output.shownPath_);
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
  std::vector<std::string> placed;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const auto& output = outputs_[i];
    if (!aside[i].temporary.empty()) {
      if (const auto error =
              platform::MoveOver(aside[i].temporary, BackupPathOf(output->target_))) {
        failed("Keeping a backup of " + Quoted(output->Target()) + " failed. " + error.message());
      }
      aside[i].registration.Forget();
      aside[i].temporary.clear();
      if (backups_ != nullptr) backups_->Record(output->target_);
    }
    if (const auto error = platform::MoveOver(output->temporary_, output->target_)) {
      failed("Replacing " + Quoted(output->Target()) + " failed. " + error.message());
    }
    output->placed_ = true;
    output->registration_.Forget();
    placed.push_back(output->target_);
  }
  FlushFoldersOf(placed);
  journal.Remove();
  committed_ = true;
}

}  // namespace quorvane
