/*
 * Splits a path at its last separator, taking any separator the platform accepts, into its folder,
 * its name, or its folder with the closing separator kept, and joins a name onto a folder.
 */
#include "core/filepaths.hpp"

#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

std::size_t LastSeparator(const std::string& path) {
  return path.find_last_of(platform::PathSeparators);
}

// The separator ends the root itself ("/", or a drive's "C:\"): without it the folder would
// be another one (on Windows, the drive's current folder).
bool EndsRoot([[maybe_unused]] const std::string& path, std::size_t slash) {
  if (slash == 0) return true;
#ifdef _WIN32
  if (slash == 2 && path[1] == ':') return true;
#endif
  return false;
}

}  // namespace

std::string ResolveWriteTarget(const std::string& path) { return platform::FollowLink(path); }

std::string FolderOf(const std::string& path) {
  const auto slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  // Example: "/a" has its separator at 0 and gives "/", where cutting before the separator would
  // give "".
  if (EndsRoot(path, slash)) return path.substr(0, slash + 1);
  // Example: "/a/b" gives "/a", dropping the closing separator.
  return path.substr(0, slash);
}

std::string FolderPartOf(const std::string& path) {
  const auto slash = LastSeparator(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && platform::PathSeparators.find(folder.back()) != std::string_view::npos) {
    return folder + name;
  }
  // Example: folder "dir" and name "x" give "dir", the platform's first listed separator, then
  // "x". A folder already ending in a separator is joined with nothing added.
  return folder + platform::PathSeparators.front() + name;
}

std::string NameOf(const std::string& path) {
  const auto slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace quorvane
