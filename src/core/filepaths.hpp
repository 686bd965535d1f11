#pragma once

#include <string>

namespace quorvane {

// The file a write to `path` changes: the file a symbolic link points at (the link itself
// stays), otherwise the path as given.
std::string ResolveWriteTarget(const std::string& path);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace quorvane
