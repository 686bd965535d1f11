#include "core/outputs.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr int TemporaryDigits = 6;

std::string TemporaryPrefix(const std::string& target) {
  return FolderPartOf(target) + "." + NameOf(target) + ".";
}

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  // "." NAME "." digits ".tmp"
  const std::size_t fixed = 1 + name.size() + 1 + TemporarySuffix.size();
  if (entry.size() <= fixed || entry.size() > fixed + TemporaryDigits) return false;
  if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') {
    return false;
  }
  if (entry.substr(entry.size() - TemporarySuffix.size()) != TemporarySuffix) return false;
  const std::string_view digits = entry.substr(name.size() + 2, entry.size() - fixed);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void FlushFolder(const std::string& folder) {
  if (const auto error = platform::FlushFolder(folder)) {
    throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + error.message());
  }
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target) {
  const std::string name = NameOf(target);
  // Best effort: one that cannot be removed now is tried again by the next run.
  for (const std::string& entry : platform::NamesIn(FolderOf(target))) {
    if (IsTemporaryOf(entry, name)) {
      static_cast<void>(platform::RemoveFile(FolderPartOf(target) + entry));
    }
  }
}

Output::Output(std::string shownPath, std::string target, OutputMode mode)
    : shownPath_(std::move(shownPath)), target_(std::move(target)), mode_(mode) {}

Output::~Output() {
  if (!placed_ && !temporary_.empty()) {
    // Closed first: Windows removes an open file only once its last handle goes.
    file_ = DirectFile();
    static_cast<void>(platform::RemoveFile(temporary_));
  }
  registration_.Forget();
}

void Output::Open(const std::string& operation) {
  const std::string prefix = TemporaryPrefix(target_);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> number(0, 999'999);
  for (int attempt = 0;; ++attempt) {
    char digits[TemporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    const std::string candidate = prefix + digits + std::string(TemporarySuffix);
    const platform::Opened opened =
        platform::OpenFile(candidate, platform::Access::ReadWrite, platform::Creation::CreateNew);
    if (!opened.error) {
      temporary_ = candidate;
      registration_ = TemporaryFileRegistration(temporary_.c_str());
      file_ = DirectFile(opened.file, shownPath_);
      return;
    }
    if (opened.error != std::errc::file_exists || attempt > 100) {
      throw FileOpenError(operation, shownPath_, opened.error.message());
    }
  }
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
  file_.Sync();
  file_.Close();
  finished_ = true;
}

CommandOutputs::~CommandOutputs() = default;

Output& CommandOutputs::Prepare(const std::string& target, const std::string& operation,
                                OutputMode mode) {
  if (committed_) throw std::logic_error("output added after the commit");
  if (locks_ != nullptr) locks_->ForWriting(target);
  CheckDestinationFile(target, operation);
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
  output->Open(operation);
  outputs_.push_back(std::move(output));
  return *outputs_.back();
}

Output& CommandOutputs::Add(const std::string& target, const std::string& operation,
                            OutputMode mode, std::uint64_t size) {
  Output& output = Prepare(target, operation, mode);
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

  const StopSignalsHeld held;
  std::vector<std::string> folders;
  for (const auto& output : outputs_) {
    if (const auto error = platform::MoveOver(output->temporary_, output->target_)) {
      throw IoError("Replacing " + Quoted(output->Target()) + " failed. " + error.message());
    }
    output->placed_ = true;
    output->registration_.Forget();
    const std::string folder = FolderOf(output->target_);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
  committed_ = true;
}

}  // namespace quorvane
