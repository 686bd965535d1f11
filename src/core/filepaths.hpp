#pragma once

#include <string>

namespace quorvane {

// The file a write to `path` changes: the file a symbolic link points at (the link itself
// stays), otherwise the path as given.
std::string ResolveWriteTarget(const std::string& path);

// The folder of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// The path up to its name, closing separator included ("" for a bare name): the folder part to
// put another name behind.
std::string FolderPartOf(const std::string& path);
// A name in a folder, with the system's own separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace quorvane
