#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/progress.hpp"

namespace quorvane {

class Backups;

// What the conversion window (or the command line) took when the work started.
struct ConvertRequest {
  std::string sourcePath;
  std::string newPath;
  // The number n of the map in the container. Making one, it comes from the new file's name
  // map<n>LegacyMUL.uop when not given; reading one, it picks the map (the container's first
  // otherwise).
  std::optional<int> number;
};

enum class ConvertDirection { MulToUop, UopToMul };

// To a container when the new file's name ends in ".uop" (any case), to a MUL file otherwise.
ConvertDirection DirectionOf(const ConvertRequest& request);

inline constexpr std::string_view UnknownMapNumberMessage =
    "The map number of the new UOP file is not known! Name it map<N>LegacyMUL.uop or give the "
    "number.";
inline constexpr std::string_view MapNumberRangeMessage = "The map number must be between 0 and 9!";
inline constexpr std::string_view ConvertedMapIsFolderMessage =
    "The new map must be a file name, not a folder!";

// Refuses what cannot be converted (InputRefused): a map number out of range or unknown, a source
// of the kind asked for already, a damaged container, a source that is no map (not whole
// blocks), a folder as the new file, a new file that
// is the source under another name (a link, a hard link). Reads only the source's header and
// tables.
void CheckConversion(const ConvertRequest& request);

// Converts a map file between the two kinds: the MUL image goes over whole, bytes past the map's
// geometry included, and a new container stores it uncompressed. Locks the source's folder for
// reading and the new file's for writing before anything is read (IoError when another command
// holds them), then checks, so a refusal writes nothing; nothing stands under the new name
// before the whole file is written, and temporary files a killed conversion left beside it are
// removed.
void ConvertMapFile(const ConvertRequest& request, ProgressWindow& progress,
                    Backups* backups = nullptr);

}  // namespace quorvane
