#pragma once

// Finds what a reader of the map files would stumble over before it does: sizes that do not fit
// the map's geometry, index entries that point nowhere sensible or at another block's records,
// records placed outside their block, and statics bytes that no entry uses. The findings are
// plain data, for a terminal, a JSON reader or a window's list alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.hpp"
#include "tools/tiledata.hpp"

namespace quorvane {

// An error is something a reader of the files gets wrong or refuses; a warning is something some
// readers handle and others do not; a note is harmless.
enum class Severity { Error, Warning, Note };

enum class FindingCode {
  MapTooShort,
  MapPastGeometry,
  IndexTooShort,
  IndexPastGeometry,
  NegativeLookup,
  LengthNotMultiple,
  RecordsPastEnd,
  SharedRecords,
  OverlappingRecords,
  LargeBlock,
  RecordOutsideBlock,
  UnreferencedBytes,
  ContainerDamaged,
  ChecksumMismatch,
  EntryUnpackFailed,
  LandIdOutOfRange,
  StaticIdOutOfRange,
};
inline constexpr std::size_t FindingCodeCount = 17;

// A block holding more records than this is cut by some clients.
inline constexpr std::uint32_t ClientRecordLimit = 1024;

struct Finding {
  Severity severity = Severity::Error;
  FindingCode code = FindingCode::MapTooShort;
  std::optional<std::uint64_t> block;  // the entry's index in the static index file
  std::optional<std::int64_t> bx, by;  // where the map's geometry gives the block a place
  // One or two sentences that do not name the block itself (BlockName does); a finding without
  // a block stands for a whole file, or for the blocks of its code left out of the list.
  std::string text;
  bool operator==(const Finding&) const = default;
};

Severity SeverityOf(FindingCode code);
// "error", "warning", "note".
std::string_view SeverityName(Severity severity);
// A stable lower-case name for scripts, such as "length-not-multiple".
std::string_view CodeName(FindingCode code);
// "block 12 (1, 4)", "block 12" without a place, empty for a finding without a block.
std::string BlockName(const Finding& finding);

// The findings of one check, at most `listLimit` of each code listed (those of the lowest block
// indices) and every one counted.
class FindingList {
 public:
  explicit FindingList(std::size_t listLimit) : listLimit_(listLimit) {}

  // Whether a finding of this code would still be listed; counts it either way. A caller that
  // gets false skips building the text.
  bool Count(FindingCode code);
  // Adds a counted finding; call only when Count said true.
  void Add(Finding finding) { findings_.push_back(std::move(finding)); }
  // Puts the file-wide findings first and the rest in block order, then adds one finding per code
  // that had more than were listed.
  void Finish();

  const std::vector<Finding>& Findings() const { return findings_; }
  std::uint64_t CountOf(Severity severity) const;
  std::uint64_t CountOf(FindingCode code) const { return counts_[static_cast<std::size_t>(code)]; }
  bool HasErrors() const { return CountOf(Severity::Error) > 0; }

 private:
  std::size_t listLimit_;
  std::array<std::uint64_t, FindingCodeCount> counts_{};
  std::vector<Finding> findings_;
};

// Which blocks of a static index have a place on the map: entry i lies at
// (i / blocksPerColumn, i % blocksPerColumn) while i < blocks.
struct BlockGrid {
  std::int64_t blocksPerColumn = 0;
  std::uint64_t blocks = 0;
};

// A map's geometry as verify finds it: the known one of a recognised map, or for a map of a
// given height the whole block columns its file holds.
struct MapShape {
  std::string sizeText;  // as recognised, "???" for a map of a given height
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  std::uint64_t geometryBytes = 0;
  std::uint64_t mapBytes = 0;  // of its MUL image

  BlockGrid Grid() const;
  // The entries a static index needs: one per block.
  std::uint64_t IndexEntries() const;
};

// Opens the map (FileOpenError "Read map") and finds its geometry from its recognition, or for a
// map that is not recognised from the height (InputRefused without one, ConversionError for one
// that is no number). A container that readers refuse is refused (InputRefused).
MapShape MeasureMap(const std::string& path, const std::string& heightText);

// The map's and the index's length against the geometry: a map or an index too short for it
// (errors) or longer (warnings).
void CheckMapSize(const MapShape& shape, FindingList& findings);
void CheckIndexSize(const MapShape& shape, std::uint64_t indexBytes, FindingList& findings);

// Checks every whole entry of a static index against its statics file: the entry faults, blocks
// sharing or overlapping records, records outside their block, big blocks and unreferenced
// bytes. Needs no geometry; the grid only names the blocks. Work grows as n log n in the entries
// plus one pass over the statics.
void CheckStatics(std::span<const std::byte> index, std::span<const std::byte> statics,
                  const BlockGrid& grid, FindingList& findings);

// One warning per cell of the map's whole blocks whose land tile id is LandTileIdLimit (0x4000)
// or more: clients and servers index their land tables with it.
void CheckLandIds(std::span<const std::byte> blocks, std::uint64_t firstBlock,
                  const BlockGrid& grid, FindingList& findings);

// One warning per static, in the blocks whose entry CheckStatics finds sound, whose id is at or
// past the tile data's item count.
void CheckStaticIds(std::span<const std::byte> index, std::span<const std::byte> statics,
                    const BlockGrid& grid, std::uint64_t items, FindingList& findings);

struct VerifyRequest {
  std::string mapPath;
  // Both empty for a check of the map alone.
  std::string staidxPath;
  std::string staticsPath;
  // Height in cells of a map that the program does not recognise; empty when none was given.
  std::string heightText;
  std::size_t listLimit = 1000;
  // The client's tile data, whose item count the statics' ids are checked against; empty for a
  // tiledata.mul beside the map, or none when there is none.
  std::string tileDataPath = {};
};

struct VerifyReport {
  explicit VerifyReport(std::size_t listLimit) : findings(listLimit) {}

  std::string sizeText;  // as recognised, "???" for a map of a given height
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  std::uint64_t mapBytes = 0;
  bool hasStatics = false;
  std::uint64_t indexBytes = 0;
  std::uint64_t staticsBytes = 0;
  std::optional<TileDataInfo> tileData;  // when the statics' ids were checked against it
  FindingList findings;
};

// Reads the files and checks them, holding their folders for reading. A map in a container is
// checked as the MUL image it holds; a container that readers refuse is a finding (and its map
// is not checked), as is a map entry whose Adler-32 does not match its stored data and a
// compressed one that cannot be unpacked to its length. The map's geometry comes from its
// recognition, or for a map that is not recognised from the height (InputRefused without one), and
// its width from what the file holds. Throws FileOpenError for a file it cannot open, IoError for
// one it cannot read, ConversionError for a height that is no number. The land tile ids of every
// readable map are checked; the statics' ids when tile data is given or found beside the map, a
// tile data file whose size fits no layout being refused (InputRefused) before anything is read.
VerifyReport VerifyFiles(const VerifyRequest& request, ProgressWindows& progress);

}  // namespace quorvane
