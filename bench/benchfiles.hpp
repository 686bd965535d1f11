#pragma once

// What the facet writer leaves in the data folder and where the runner finds it, plus the few
// plain file helpers both programs need.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvane::bench {

// Folders inside the data folder. The destination facet is kept pristine and copied into the
// working folder before every timed run, so each run starts from the same bytes.
inline constexpr const char* SourceFolder = "source";        // map0.mul, staidx0.mul, statics0.mul
inline constexpr const char* PristineFolder = "pristine";    // the destination facet as made
inline constexpr const char* WorkFolder = "destination";     // what the copy jobs write into
inline constexpr const char* SmallFolder = "felucca";        // the 6144x4096 map0.mul to enlarge
inline constexpr const char* EnlargedFolder = "enlarged";    // the enlargement writes map0.mul here
inline constexpr const char* CreatedFolder = "created";      // the empty facet is created here
inline constexpr const char* LooseFolder = "loose";          // staidx0.mul and statics0.mul with
                                                             // dead bytes among the records
inline constexpr const char* CompactedFolder = "compacted";  // the compaction works here
inline constexpr const char* UopFolder = "uop";              // the source map as a container
inline constexpr const char* ConvertedFolder = "converted";  // the conversions write here
inline constexpr const char* UopPristineFolder = "uoppristine";  // the destination map as a
                                                                 // container, as made
inline constexpr const char* UopWorkFolder = "uopdestination";   // the copies into a container
inline constexpr const char* RenderedFolder = "rendered";        // the pictures are drawn here
inline constexpr const char* FloorFile = "floor.out";            // the floor's output
inline constexpr const char* TileDataFolder = "tiledata";        // tiledata.mul of 0x4000 items
inline constexpr const char* DiffFolder = "diffs";       // the diff files of map 0 for the merge
inline constexpr const char* MergedFolder = "merged";    // the merge works on a pristine copy here
inline constexpr const char* TerrainFolder = "terrain";  // a painted altitude picture to import
inline constexpr const char* ExportedFolder = "exported";  // the terrain pictures are written here

inline constexpr const char* MapName = "map0.mul";
inline constexpr const char* IndexName = "staidx0.mul";
inline constexpr const char* StaticsName = "statics0.mul";
inline constexpr const char* UopMapName = "map0LegacyMUL.uop";
inline constexpr const char* PictureName = "radar.png";
inline constexpr const char* TileDataName = "tiledata.mul";
inline constexpr const char* AltitudePictureName = "altitude.png";
inline constexpr const char* TilesPictureName = "tiles.png";

std::string Join(const std::string& folder, const std::string& name);

// Whole-file helpers; every failure throws std::runtime_error naming the file.
std::vector<std::byte> ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::span<const std::byte> data);
std::uint64_t FileSize(const std::string& path);
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);

}  // namespace quorvane::bench
