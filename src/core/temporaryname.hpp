#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "core/platform/platform.hpp"

namespace quorvane {

// The temporary files of core's writers: ".NAME.NNNNNN.tmp" beside the file NAME they stand for
// until they are put in place. A run that was killed leaves them behind under names no user
// file has, so that the next run that holds the folder's lock can tell them apart and remove
// them.

// A new, empty file under a free temporary name of `target`, open for reading and writing.
struct TemporaryFile {
  std::string name;  // empty when none could be made
  platform::FileHandle file = platform::NoFile;
  std::error_code error;  // why none could be made
  std::string tried;      // the name that failed
};
TemporaryFile MakeTemporaryFile(const std::string& target);

// A second name under a free temporary name of `target` for the existing file `existing`;
// empty, with `error` set, where the file system makes none.
std::string LinkUnderTemporaryName(const std::string& existing, const std::string& target,
                                   std::error_code& error);

// Removes the temporary files of a target left by a run that was killed. Only the holder of the
// folder's lock may call it.
void RemoveStaleTemporaries(const std::string& target);

// The system's reason, and the name it was about when that is not the name the user gave: a
// name the file system finds too long is the temporary or backup name made from the user's.
std::string ReasonFor(const std::error_code& error, const std::string& name);

// Flushes a folder whose names changed, so that a power loss cannot bring an old name back;
// IoError naming the folder.
void FlushFolderNames(const std::string& folder);
// The same for the folder of each file, each folder once.
void FlushFoldersOf(const std::vector<std::string>& files);

}  // namespace quorvane
