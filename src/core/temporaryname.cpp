/*
 * Makes and clears away the hidden temporary names that core's writers use beside a target.
 * MakeTemporary tries random six-digit names built from the target's folder and name through a
 * creator callback, and retries only when a name is taken. MakeTemporaryFile creates a new file
 * that way, and LinkUnderTemporaryName adds a second name to an existing file.
 * RemoveStaleTemporaries matches exactly the same name pattern, and the flush helpers write the
 * folders' name changes out.
 */
#include "core/temporaryname.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>

#include "core/errors.hpp"
#include "core/filepaths.hpp"

namespace quorvane {
namespace {

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr int TemporaryDigits = 6;

std::string TemporaryPrefix(const std::string& target) {
  return FolderPartOf(target) + "." + NameOf(target) + ".";
}

// Accepts one to six digits between the name and ".tmp". For "map0.mul" the fixed part is 1 + 8 +
// 1 + 4 = 14 characters, so entries of 15 to 20 characters qualify, ".map0.mul.000042.tmp" being
// 20.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  // "." NAME "." digits ".tmp"
  const std::size_t fixed = 1 + name.size() + 1 + TemporarySuffix.size();
  if (entry.size() <= fixed || entry.size() > fixed + TemporaryDigits) return false;
  if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') {
    return false;
  }
  if (entry.substr(entry.size() - TemporarySuffix.size()) != TemporarySuffix) return false;
  // The digits start after the leading dot, the name and its dot, and run for the length beyond
  // the fixed parts.
  const std::string_view digits = entry.substr(name.size() + 2, entry.size() - fixed);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes a new file under a free temporary name of the target through `make`, which returns the
// system's error, file_exists trying another name. Returns the name, or sets `error` to the
// failure that ended the attempts and `tried` to the name it failed on.
std::string MakeTemporary(const std::string& target,
                          const std::function<std::error_code(const std::string&)>& make,
                          std::error_code& error, std::string* tried = nullptr) {
  const std::string prefix = TemporaryPrefix(target);
  // Seeded on each call, so two runs do not walk the same sequence of names.
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> number(0, 999'999);
  for (int attempt = 0;; ++attempt) {
    char digits[TemporaryDigits + 1];
    // "%06d" pads with zeros, so the number always takes six digits: 42 becomes "000042".
    std::snprintf(digits, sizeof digits, "%06d", number(random));
    std::string candidate = prefix + digits + std::string(TemporarySuffix);
    error = make(candidate);
    if (!error) return candidate;
    // Any error other than file_exists ends the attempts at once. A taken name is retried until
    // the attempt numbered 101 also fails, which makes at most 102 tries.
    if (error != std::errc::file_exists || attempt > 100) {
      if (tried != nullptr) *tried = std::move(candidate);
      return {};
    }
  }
}

}  // namespace

TemporaryFile MakeTemporaryFile(const std::string& target) {
  TemporaryFile made;
  made.name = MakeTemporary(
      target,
      [&](const std::string& candidate) {
        const platform::Opened opened = platform::OpenFile(candidate, platform::Access::ReadWrite,
                                                           platform::Creation::CreateNew);
        // Each attempt overwrites made.file, so after a failure it holds whatever the last
        // OpenFile returned.
        made.file = opened.file;
        return opened.error;
      },
      made.error, &made.tried);
  return made;
}

std::string LinkUnderTemporaryName(const std::string& existing, const std::string& target,
                                   std::error_code& error) {
  return MakeTemporary(
      target, [&](const std::string& candidate) { return platform::AddName(existing, candidate); },
      error);
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string name = NameOf(target);
  // Best effort: one that cannot be removed now is tried again by the next run.
  for (const std::string& entry : platform::NamesIn(FolderOf(target))) {
    if (IsTemporaryOf(entry, name)) {
      // A removal error is discarded. NamesIn gives bare names, so each entry is joined to the
      // target's folder part.
      static_cast<void>(platform::RemoveFile(FolderPartOf(target) + entry));
    }
  }
}

std::string ReasonFor(const std::error_code& error, const std::string& name) {
  // Only a name found too long gets the note, and only when a name was given, because that failing
  // name is the one generated from the user's.
  if (error != std::errc::filename_too_long || name.empty()) return error.message();
  return error.message() + " (the name " + Quoted(NameOf(name)) + " made from it)";
}

void FlushFolderNames(const std::string& folder) {
  if (const auto error = platform::FlushFolder(folder)) {
    throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + error.message());
  }
}

// Removes duplicates by a linear search that keeps first-seen order, so each folder is flushed
// exactly once.
void FlushFoldersOf(const std::vector<std::string>& files) {
  std::vector<std::string> folders;
  for (const std::string& file : files) {
    std::string folder = FolderOf(file);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  for (const std::string& folder : folders) FlushFolderNames(folder);
}

}  // namespace quorvane
