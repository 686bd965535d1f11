#include "core/filechecks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/errors.hpp"
#include "core/filepaths.hpp"

namespace quorvane {
namespace {

std::string Reason(int error) { return std::system_category().message(error); }

}  // namespace

PathKind KindOfMode(unsigned mode) {
  if (S_ISREG(mode)) return PathKind::RegularFile;
  if (S_ISDIR(mode)) return PathKind::Folder;
  if (S_ISFIFO(mode)) return PathKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PathKind::Device;
  return PathKind::Other;
}

PathKind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return KindOfMode(st.st_mode);
}

std::string NotAFileReason(PathKind kind) {
  switch (kind) {
    case PathKind::RegularFile:
      return {};
    case PathKind::Missing:
      return Reason(ENOENT);
    case PathKind::Folder:
      return Reason(EISDIR);
    case PathKind::Fifo:
      return "Not a regular file (a FIFO)";
    case PathKind::Device:
      return "Not a regular file (a device)";
    case PathKind::Other:
      break;
  }
  return "Not a regular file";
}

void CheckSourceFile(const std::string& path, const std::string& operation) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileOpenError(operation, path, Reason(errno));
  const PathKind kind = KindOfMode(st.st_mode);
  if (kind != PathKind::RegularFile) throw FileOpenError(operation, path, NotAFileReason(kind));
  if (::access(path.c_str(), R_OK) != 0) throw FileOpenError(operation, path, Reason(errno));
}

void CheckDestinationFile(const std::string& path, const std::string& operation) {
  const std::string target = ResolveWriteTarget(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    const PathKind kind = KindOfMode(st.st_mode);
    if (kind != PathKind::RegularFile) throw FileOpenError(operation, path, NotAFileReason(kind));
    if (::access(target.c_str(), W_OK) != 0) throw FileOpenError(operation, path, Reason(errno));
    if ((st.st_mode & 0222) == 0) {
      throw FileOpenError(operation, path, Reason(EACCES) + " (the file is write-protected)");
    }
    return;
  }
  if (errno != ENOENT) throw FileOpenError(operation, path, Reason(errno));
  // A new file: its folder must be there and take new names.
  const std::string folder = FolderOf(target);
  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) != 0) {
    throw FileOpenError(operation, path, Reason(errno));
  }
  if (!S_ISDIR(folderStat.st_mode)) throw FileOpenError(operation, path, Reason(ENOTDIR));
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw FileOpenError(operation, path, Reason(errno));
  }
}

FileKey KeyOf(const std::string& path) {
  const std::string target = ResolveWriteTarget(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
  }
  struct stat folder {};
  if (::stat(FolderOf(target).c_str(), &folder) == 0) {
    return {static_cast<std::uint64_t>(folder.st_dev), static_cast<std::uint64_t>(folder.st_ino),
            NameOf(target)};
  }
  // Neither file nor folder: only the same words can mean the same file.
  return {0, 0, target};
}

void CheckDistinctFiles(std::span<const FileRole> files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileKey first = KeyOf(files[i].path);
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (KeyOf(files[j].path) == first) {
        throw InputRefused(std::string(files[i].role) + " and " + std::string(files[j].role) +
                           " name the same file " + Quoted(files[j].path) +
                           "; a file can play only one role in a command.");
      }
    }
  }
}

}  // namespace quorvane
