#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/geometry.hpp"
#include "core/progress.hpp"

namespace quorvane {

class Backups;

// What the enlargement window (or the command line) took when the work started.
struct EnlargeRequest {
  std::string sourcePath;
  std::string sourceName;      // display name of the source's recognition
  std::string sourceSizeText;  // SizeText of the source's recognition
  std::string newPath;
  bool wholeFile = true;  // build the new map in memory and save it whole
  // What the front end calls direct mode, for the refusal that speaks of it: empty for the
  // window (its box "Create map in memory"), "--direct" on the command line.
  std::string directOption = {};
  // The size of the new map. Every front end leaves it at the largest facet; a test asks for a
  // size just above its small source, so that it need not write 90 MB for each case.
  const MapGeometry* target = &LargestGeometry;
};

inline constexpr std::string_view AlreadyLargestMessage = "Source map have Mondain's Legacy size!";
inline constexpr std::string_view UnrecognisedSourceMessage =
    "Source map is not recognised! Choose a map0.mul to map5.mul of a known size, or the UOP "
    "file of one.";
inline constexpr std::string_view NewMapIsSourceMessage =
    "The new map cannot replace its own source unless it is created in memory! "
    "Choose another file or tick \"Create map in memory\".";

inline constexpr std::string_view NewMapIsFolderMessage =
    "The new map must be a file name, not a folder!";
inline constexpr std::string_view NewUopMapNumberMessage =
    "The map number of the new UOP file is not known! Name it map<N>LegacyMUL.uop, N from 0 to 9.";

// Refuses a source that is already of the largest size, then one that is not recognised
// (InputRefused). Reads no file.
void CheckEnlargeSource(std::string_view displayName, std::string_view sizeText);
// The same, saying why the file at `path` is not recognised: no file there (InputRefused), a
// file that may not be read (IoError), a damaged container (InputRefused with its fault), or a
// file of no size the table knows. Reads a container's header and tables.
void CheckEnlargeSource(std::string_view displayName, std::string_view sizeText,
                        const std::string& path);

// The map number of the new file: nothing for a MUL file; for a name ending in ".uop" (a
// container) the n of map<n>LegacyMUL.uop, refused (InputRefused) when the name gives none.
std::optional<int> NewMapContainerNumber(const std::string& newPath);

// Makes a map of the request's target size (7168x4096 unless a test asks otherwise) holding the
// source's cells at their coordinates and tile 0, altitude 0 everywhere else, with zero block
// headers. Nothing stands under the new name before the whole map is written and flushed; a new map
// that may not be written (a folder, FIFO or device, a write-protected file) is refused before any
// work. The source's folder is locked for reading and the new map's for writing before anything is
// read, until the map is in place; temporary files a killed run left beside the new map are
// removed. In memory the new map may replace its own source; written directly it may not. A target
// narrower or shorter than the source is refused. Refusals are InputRefused; file failures, a file
// in use by another command among them, are IoError.
void EnlargeMap(const EnlargeRequest& request, ProgressWindow& progress,
                Backups* backups = nullptr);

}  // namespace quorvane
