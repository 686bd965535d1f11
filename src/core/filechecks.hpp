#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "core/pathkind.hpp"

namespace quorvane {

// What stands under a path, found without opening it: a FIFO must never be opened to find out,
// since opening one blocks until someone writes into it.
PathKind KindOf(const std::string& path);

// Why a path of this kind cannot be read or written as a map file, as a FileOpenError's
// reason: "Is a directory", "Not a regular file (a FIFO)", ... Empty for a regular file.
std::string NotAFileReason(PathKind kind);

// A file a command reads: it exists, is a regular file and may be read. Opens nothing. A file
// that fails is reported as `failure` asks: a FileOpenError carrying the operation, the path and
// the reason unless told otherwise.
void CheckSourceFile(const std::string& path, const std::string& operation,
                     OpenFailure failure = OpenFailure::Reported);

// A file a command writes or replaces. An existing one must be a regular file that the user
// may write; the rename that replaces it only needs the folder, so this is the one place that
// honours a write-protected file. A write-protected file (no write bit at all) is refused even
// for root, for whom access() always succeeds: it is the owner's own protection. A missing one
// needs a folder that exists and may be written. Opens nothing. A file that fails is reported
// as `failure` asks (FileOpenError unless told otherwise).
void CheckDestinationFile(const std::string& path, const std::string& operation,
                          OpenFailure failure = OpenFailure::Reported);

// Which file a path means, however it is named (another path, a symbolic link, a hard link),
// for files that do not exist yet too: those are told apart by their folder and name.
struct FileKey {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;  // empty for an existing file
  bool operator==(const FileKey&) const = default;
};
FileKey KeyOf(const std::string& path);

// One file given in two roles of a command (say as its map and as its statics) would be
// written by one role while the other still reads it, or replaced twice. Throws InputRefused
// naming both roles and the file. Every command checks its files with this, before it reads any.
struct FileRole {
  std::string_view role;  // as the refusal names it
  std::string path;
  // Roles of one nonzero group may name one file: a copy's source and destination of a kind,
  // which reads the source as it was before the run. A role that names the file of an earlier
  // role of its group is that role, and is not compared with the others again.
  int group = 0;
};
// How the refusal names the roles: as the user gave them ("--dst-map", "map4.mul"), or as
// descriptions ("source map"), which the refusal puts behind "the".
enum class RoleNames { AsGiven, Described };
void CheckDistinctFiles(std::span<const FileRole> files, RoleNames names = RoleNames::AsGiven);

// Why a path cannot be read as a file; nothing when it can. `noFile` tells a path under which
// no regular file stands (nothing, a folder, a device: the user named the wrong thing) from a
// file that is there but may not be read. Opens nothing.
struct Unreadable {
  bool noFile;
  std::string reason;
};
std::optional<Unreadable> WhyUnreadable(const std::string& path);

}  // namespace quorvane
