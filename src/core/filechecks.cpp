/*
 * Checks paths by inspecting them through the platform layer, opening nothing. The source and
 * destination checks throw through ThrowAs in the form the caller asks, while WhyUnreadable
 * returns its reason. KeyOf reduces a path to ids that one file shares under all its names, and
 * CheckDistinctFiles compares those keys to refuse a file named in two roles.
 */
#include "core/filechecks.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/filepaths.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

std::string Reason(std::errc error) { return std::make_error_code(error).message(); }

}  // namespace

PathKind KindOf(const std::string& path) { return platform::Inspect(path).kind; }

std::string NotAFileReason(PathKind kind) {
  switch (kind) {
    case PathKind::RegularFile:
      return {};
    case PathKind::Missing:
      return Reason(std::errc::no_such_file_or_directory);
    case PathKind::Folder:
      return Reason(std::errc::is_a_directory);
    case PathKind::Fifo:
      return "Not a regular file (a FIFO)";
    case PathKind::Device:
      return "Not a regular file (a device)";
    case PathKind::Other:
      break;
  }
  return "Not a regular file";
}

void CheckSourceFile(const std::string& path, const std::string& operation, OpenFailure failure) {
  // fail never returns, since ThrowAs is [[noreturn]], so each failed check ends the function.
  const auto fail = [&](const std::string& reason) {
    ThrowAs(FileOpenError(operation, path, reason), failure);
  };
  const platform::PathInfo info = platform::Inspect(path);
  if (info.error) fail(info.error.message());
  if (info.kind != PathKind::RegularFile) {
    fail(NotAFileReason(info.kind));
  }
  if (const auto refused = platform::MayRead(path)) {
    fail(refused.message());
  }
}

void CheckDestinationFile(const std::string& path, const std::string& operation,
                          OpenFailure failure) {
  const auto fail = [&](const std::string& reason) {
    ThrowAs(FileOpenError(operation, path, reason), failure);
  };
  const std::string target = ResolveWriteTarget(path);
  const platform::PathInfo info = platform::Inspect(target);
  // An existing target is judged on its own; its folder is not checked.
  if (!info.error) {
    if (info.kind != PathKind::RegularFile) {
      fail(NotAFileReason(info.kind));
    }
    if (const auto refused = platform::MayWrite(target)) {
      fail(refused.message());
    }
    if (platform::IsWriteProtected(target)) {
      fail(Reason(std::errc::permission_denied) + " (the file is write-protected)");
    }
    return;
  }
  // Any error other than a missing target refuses it; only a missing target goes on to the folder
  // checks.
  if (info.error != std::errc::no_such_file_or_directory) {
    fail(info.error.message());
  }
  // A new file: its folder must be there and take new names.
  const std::string folder = FolderOf(target);
  const platform::PathInfo folderInfo = platform::Inspect(folder);
  if (folderInfo.error) fail(folderInfo.error.message());
  if (folderInfo.kind != PathKind::Folder) {
    fail(Reason(std::errc::not_a_directory));
  }
  if (const auto refused = platform::MayAddTo(folder)) {
    fail(refused.message());
  }
}

FileKey KeyOf(const std::string& path) {
  const std::string target = ResolveWriteTarget(path);
  // An existing file is keyed by device and inode alone, so all its names, hard links included,
  // give one key.
  if (const auto id = platform::IdOf(target)) return {id->device, id->index, {}};
  if (const auto folder = platform::IdOf(FolderOf(target))) {
    // A file that is not there yet is keyed by its folder's ids and its name, so two paths through
    // one folder to one name get equal keys.
    return {folder->device, folder->index, NameOf(target)};
  }
  // Neither file nor folder: only the same words can mean the same file.
  return {0, 0, target};
}

void CheckDistinctFiles(std::span<const FileRole> files, RoleNames names) {
  std::vector<std::pair<const FileRole*, FileKey>> roles;
  for (const FileRole& file : files) {
    FileKey key = KeyOf(file.path);
    // A role is dropped when a kept role of its nonzero group has the same key: a source and a
    // destination of group 1 that name one path keep only the source.
    const bool sameRoleOfItsGroup =
        file.group != 0 && std::any_of(roles.begin(), roles.end(), [&](const auto& earlier) {
          return earlier.first->group == file.group && earlier.second == key;
        });
    if (!sameRoleOfItsGroup) roles.emplace_back(&file, std::move(key));
  }
  // Each pair of kept roles is compared once; the first equal pair throws, naming the earlier role
  // first and quoting the later one's path.
  for (std::size_t i = 0; i < roles.size(); ++i) {
    for (std::size_t j = i + 1; j < roles.size(); ++j) {
      if (!(roles[i].second == roles[j].second)) continue;
      const std::string first(roles[i].first->role);
      const std::string second(roles[j].first->role);
      const std::string both = names == RoleNames::Described ? "The " + first + " and the " + second
                                                             : first + " and " + second;
      throw InputRefused(both + " name the same file " + Quoted(roles[j].first->path) +
                         "; a file can play only one role in a command.");
    }
  }
}

std::optional<Unreadable> WhyUnreadable(const std::string& path) {
  const platform::PathInfo info = platform::Inspect(path);
  if (info.error) {
    // not_a_directory counts as nothing there: a path that runs through a file as if it were a
    // folder names no file.
    const bool nothingThere = info.error == std::errc::no_such_file_or_directory ||
                              info.error == std::errc::not_a_directory;
    return Unreadable{nothingThere, info.error.message()};
  }
  // Something stands here but is no regular file, so the user named the wrong thing.
  if (info.kind != PathKind::RegularFile) return Unreadable{true, NotAFileReason(info.kind)};
  if (const auto refused = platform::MayRead(path)) return Unreadable{false, refused.message()};
  return std::nullopt;
}

}  // namespace quorvane
