#pragma once

// Merges the diff files that older clients patched their maps with into the main files: map
// blocks and statics blocks that replace those of map<N>.mul and staidx<N>.mul/statics<N>.mul.
// Map editors read only the main files, so a shard built on old client files merges them first.
//
// The files of map N, found in their folder in any letter case:
//   mapdifl<N>.mul  i32 block numbers
//   mapdif<N>.mul   a whole 196-byte block (header and 64 cells) for each number, in list order
//   stadifl<N>.mul  i32 block numbers
//   stadifi<N>.mul  a 12-byte index entry (Lookup, Length, Extra) for each number
//   stadif<N>.mul   the records those entries point at
// A block number is bx * (blocks per column) + by, as an index entry's place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress.hpp"

namespace quorvane {

class Backups;

struct MergeDiffsRequest {
  std::string mapPath;
  // Both empty to merge only the map diffs; the statics diffs need both.
  std::string staidxPath;
  std::string staticsPath;
  // Where the diff files are; empty for the map's own folder.
  std::string diffFolder;
  // N of the diff files' names; nothing to take it from the map's name.
  std::optional<int> number;
  // Height in cells of a map that the program does not recognise; empty when none was given.
  std::string heightText;
  bool wholeFile = true;
};

struct MergeDiffsResult {
  std::uint64_t mapBlocks = 0;      // blocks of the map given a diff's block
  std::uint64_t staticsBlocks = 0;  // blocks of the statics given a diff's entry
  std::uint64_t outside = 0;        // diff entries whose block lies outside the map, left out
  // Statics diff files were found but no statics were given, so only the map diffs were merged.
  bool staticsDiffsLeft = false;
};

// "Patched 40 map blocks and 30 statics blocks; 3 entries outside the map were left out."
std::string MergeOutcomeText(const MergeDiffsResult& result);

// N of map<N>.mul or map<N>LegacyMUL.uop in any letter case; nothing for any other name.
std::optional<int> DiffNumberOfMap(std::string_view mapPath);

// Merges every diff of map N into the files, as one command. A later entry for a block wins over
// an earlier one. A patched map block gets the diff's 196 bytes. A patched statics block gets
// the diff entry's records appended at the end of the statics (in block order, as a copy
// appends them) and the entry's Length and Extra, its Lookup pointing at them; an entry with
// Lookup -1 or Length 0 leaves the block empty (Lookup -1, Length 0). The new index has every
// empty entry in the form the copy's repair pass gives it. Entries whose block lies outside the
// map's geometry are counted and left out.
//
// Everything is read and checked before the first write, and a refusal names its file
// (InputRefused): no diff file at all, a list whose length is not a multiple of 4, a mapdif
// shorter than its list needs, a stadifi whose count of entries is not stadifl's, an entry whose
// records are not whole records inside stadif, only one of a pair or trio of files, a map
// shorter than its geometry, an index without an entry for every block of the map, and statics
// that would grow past what an entry can point at. The diff files are only read. In whole-file
// mode the map (in its own kind: a container stays a container), the statics and the index are
// written under temporary names and put in place together; in direct mode the map is changed and
// the statics appended to in the files themselves, and the index put in place at the end, after
// a check that the disk has room. Throws FileOpenError and IoError for files it cannot open,
// read or write, or that another command holds.
MergeDiffsResult MergeDiffs(const MergeDiffsRequest& request, ProgressWindows& progress,
                            Backups* backups = nullptr);

}  // namespace quorvane
