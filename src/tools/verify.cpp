/*
 * Checks a map and, when given, its static index, statics and tile data, collecting findings
 * rather than stopping at the first fault. VerifyFiles locks the files for reading, sizes the tile
 * data first, opens the map (a damaged container becomes a finding) and measures its geometry. It
 * then checks the map's size and land ids, the index's size, every statics entry and record, and
 * static ids against the tile data. FindingList counts every finding of a code but keeps only the
 * first listLimit_; Finish sorts the kept ones by block and adds one line per code for those left
 * out.
 */
#include "tools/verify.hpp"

#include <algorithm>
#include <concepts>
#include <limits>
#include <utility>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/geometry.hpp"
#include "core/inputread.hpp"
#include "core/intparse.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/mapfile.hpp"
#include "core/recognition.hpp"
#include "core/uop.hpp"

namespace quorvane {
namespace {

constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;
constexpr std::size_t RecordSize = TStaticRecLayout::Size;
constexpr std::uint64_t BlockSize = MapBlockLayout::Size;
constexpr std::uint8_t CellsAcross = MapBlockLayout::CellsAcross;

struct CodeInfo {
  Severity severity;
  std::string_view name;
  std::string_view plural;  // what the blocks left out of a long list have
};

// Indexed by FindingCode's value, so the rows follow the enum's order. The plural is used only by
// Finish; an empty one gives the generic text.
constexpr std::array<CodeInfo, FindingCodeCount> Codes = {{
    {Severity::Error, "map-too-short", ""},
    {Severity::Warning, "map-past-geometry", ""},
    {Severity::Error, "index-too-short", ""},
    {Severity::Warning, "index-past-geometry", ""},
    {Severity::Error, "negative-lookup", "a negative Lookup other than -1"},
    {Severity::Error, "length-not-multiple", "a Length that is not a multiple of 7"},
    {Severity::Error, "records-past-end", "records past the end of the statics file"},
    {Severity::Warning, "shared-records", "records shared with another block"},
    {Severity::Warning, "overlapping-records", "records overlapping another block's"},
    {Severity::Warning, "large-block", "more than 1024 records"},
    {Severity::Error, "record-outside-block", "records outside the block"},
    {Severity::Note, "unreferenced-bytes", ""},
    {Severity::Error, "container-damaged", ""},
    {Severity::Warning, "checksum-mismatch", ""},
    {Severity::Error, "entry-unpack-failed", ""},
    {Severity::Warning, "land-id-out-of-range", ""},
    {Severity::Warning, "static-id-out-of-range", ""},
}};

const CodeInfo& InfoOf(FindingCode code) { return Codes[static_cast<std::size_t>(code)]; }

template <std::integral T>
std::string Num(T value) {
  return std::to_string(value);
}

std::string Place(std::int64_t bx, std::int64_t by) { return "(" + Num(bx) + ", " + Num(by) + ")"; }

// An entry that points at records: its span in the statics file and its index.
struct Span {
  std::uint32_t lookup;  // never negative here
  std::uint32_t length;
  std::uint64_t index;
  // One past the last byte, summed in 64 bits so that lookup + length cannot wrap.
  std::uint64_t End() const { return std::uint64_t{lookup} + length; }
  // Orders by Lookup, then Length, in one comparison.
  std::uint64_t Key() const { return std::uint64_t{lookup} << 32 | length; }
};

std::string SpanText(const Span& s) {
  return "Lookup " + Num(s.lookup) + ", Length " + Num(s.length);
}

// Holds a copy of the grid and turns block indexes into findings and names that carry the block's
// column and row.
class Blocks {
 public:
  explicit Blocks(const BlockGrid& grid) : grid_(grid) {}

  Finding Make(FindingCode code, std::uint64_t index, std::string text) const {
    Finding f{SeverityOf(code), code, index, std::nullopt, std::nullopt, std::move(text)};
    Locate(f);
    return f;
  }

  std::string Name(std::uint64_t index) const {
    Finding f;
    f.block = index;
    Locate(f);
    return BlockName(f);
  }

 private:
  // Entries run column by column, so index i is column i / blocksPerColumn and row i %
  // blocksPerColumn: with 512 rows, index 1027 is (2, 3). An index past the grid, or a grid
  // without rows, leaves bx and by empty, and the block is named by index alone.
  void Locate(Finding& f) const {
    if (*f.block < grid_.blocks && grid_.blocksPerColumn > 0) {
      const auto i = static_cast<std::int64_t>(*f.block);
      f.bx = i / grid_.blocksPerColumn;
      f.by = i % grid_.blocksPerColumn;
    }
  }

  BlockGrid grid_;
};

// Holds no block, so Finish sorts it before every block's finding.
Finding FileFinding(FindingCode code, std::string text) {
  return {SeverityOf(code), code, std::nullopt, std::nullopt, std::nullopt, std::move(text)};
}

// "3 whole blocks and 20 bytes of a part block"
std::string WholeAndPartial(std::uint64_t bytes, std::uint64_t unit, std::string_view one,
                            std::string_view many, std::string_view partial) {
  // Example: 50 bytes in units of 16 give "3 whole blocks and 2 bytes of a part block"; 16 bytes
  // give "1 whole block".
  std::string text = Num(bytes / unit) + " " + std::string(bytes / unit == 1 ? one : many);
  if (bytes % unit != 0) text += " and " + Num(bytes % unit) + " bytes of " + std::string(partial);
  return text;
}

// The entries that point at records, in index order; the faulty ones are reported instead.
std::vector<Span> ReadSpans(std::span<const std::byte> index, std::uint64_t staticsSize,
                            const Blocks& blocks, FindingList& findings) {
  // A part entry at the end is not read.
  const std::uint64_t entries = index.size() / EntrySize;
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(entries));
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::byte* p = index.data() + i * EntrySize;
    const std::int32_t lookup = ReadI32LE(p + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(p + StaticIndexEntryLayout::LengthOffset);
    // Lookup -1 means no statics whatever Length says, and Length 0 means no records wherever
    // Lookup points: readers take nothing from the statics for either.
    if (lookup == StaticIndexEntryLayout::NoStatics || length == 0) continue;
    // Each faulty entry is reported under the first check it fails and then dropped, so later
    // checks and the record scan never see it. Count runs for every fault, so the totals stay
    // right once the list is full.
    if (lookup < 0) {
      if (findings.Count(FindingCode::NegativeLookup)) {
        findings.Add(blocks.Make(FindingCode::NegativeLookup, i,
                                 "Lookup " + std::to_string(lookup) +
                                     " is negative but not -1, with Length " + Num(length) + "."));
      }
      continue;
    }
    const Span span{static_cast<std::uint32_t>(lookup), length, i};
    if (length % RecordSize != 0) {
      if (findings.Count(FindingCode::LengthNotMultiple)) {
        findings.Add(blocks.Make(
            FindingCode::LengthNotMultiple, i,
            "Length " + Num(span.length) + " is not a multiple of 7 (" + SpanText(span) + ")."));
      }
      continue;
    }
    if (span.End() > staticsSize) {
      if (findings.Count(FindingCode::RecordsPastEnd)) {
        findings.Add(blocks.Make(FindingCode::RecordsPastEnd, i,
                                 "Its records (" + SpanText(span) + ") end at byte " +
                                     Num(span.End()) + ", past the end of the statics file at " +
                                     Num(staticsSize) + "."));
      }
      continue;
    }
    // A large block is still kept as a span; through the && order, Count runs only for blocks over
    // the limit.
    if (length / RecordSize > ClientRecordLimit && findings.Count(FindingCode::LargeBlock)) {
      findings.Add(blocks.Make(
          FindingCode::LargeBlock, i,
          "It holds " + Num(length / RecordSize) + " records; some clients cut a block at 1024."));
    }
    // Spans are pushed in ascending index, which the binary search of spanOf in CheckSorted relies
    // on.
    spans.push_back(span);
  }
  return spans;
}

// One pair found in the walk: index is the block reported, other the block it was found against.
struct Overlap {
  std::uint64_t index;
  std::uint64_t other;
  bool shared;  // the very same records, not only some of them
  bool operator<(const Overlap& o) const { return index < o.index; }
};

// Walks the spans in the order of their records: sharing and overlaps, unreferenced bytes, and
// the records outside their block. Returns the bytes no span covers.
std::uint64_t CheckSorted(const std::vector<Span>& spans, std::span<const std::byte> statics,
                          const Blocks& blocks, FindingList& findings) {
  // Stable, so that equal spans stay in index order. Index files are mostly written in the order
  // of their records, so the sort often has little or nothing to do.
  std::vector<Span> sorted = spans;
  const auto byRecords = [](const Span& a, const Span& b) { return a.Key() < b.Key(); };
  if (!std::is_sorted(sorted.begin(), sorted.end(), byRecords)) {
    std::stable_sort(sorted.begin(), sorted.end(), byRecords);
  }

  std::vector<Overlap> overlaps;
  // covered is the length of the union of the spans walked so far, and coverEnd that union's right
  // edge.
  std::uint64_t covered = 0;
  std::uint64_t coverEnd = 0;
  const Span* coverOwner = nullptr;  // the span that reaches furthest so far
  const Span* groupFirst = nullptr;  // the first of the spans equal to the current one

  // Records are 7 bytes from their Lookup, so spans whose Lookups differ by a multiple of 7 see
  // the same records where they overlap. Each of the 7 alignments is scanned once up to the
  // furthest end seen, and the bad records found are then counted per span.
  std::array<std::uint64_t, RecordSize> scannedTo{};
  std::array<std::vector<std::uint64_t>, RecordSize> badRecords;

  for (const Span& s : sorted) {
    // After the sort equal spans sit next to each other, so each later one is paired, as shared,
    // with the first of its run.
    if (groupFirst && groupFirst->lookup == s.lookup && groupFirst->length == s.length) {
      overlaps.push_back({s.index, groupFirst->index, true});
    } else {
      groupFirst = &s;
      // A span that starts before the furthest end seen overlaps an earlier one and is paired with
      // the span that reached that end: [0, 14) then [7, 21) pairs the second with the first.
      if (coverOwner && s.lookup < coverEnd) {
        overlaps.push_back({s.index, coverOwner->index, false});
      }
    }
    if (s.End() > coverEnd) {
      // Only the part past coverEnd adds to the union: for [0, 14) then [7, 21) the second adds 21
      // - 14 = 7, covering 21 bytes in all.
      covered += s.End() - std::max<std::uint64_t>(s.lookup, coverEnd);
      coverEnd = s.End();
      coverOwner = &s;
    }

    // Scanning starts at the later of the span's Lookup and the point this alignment was scanned
    // to, so no record is checked twice. Since Lookups rise, each badRecords list grows in
    // ascending order, which the lower_bound calls below need.
    const std::size_t alignment = s.lookup % RecordSize;
    for (std::uint64_t at = std::max<std::uint64_t>(s.lookup, scannedTo[alignment]); at < s.End();
         at += RecordSize) {
      const std::byte* record = statics.data() + at;
      // x and y are offsets inside the block; either at CellsAcross or more puts the record
      // outside it.
      if (std::to_integer<std::uint8_t>(record[TStaticRecLayout::XOffset]) >= CellsAcross ||
          std::to_integer<std::uint8_t>(record[TStaticRecLayout::YOffset]) >= CellsAcross) {
        badRecords[alignment].push_back(at);
      }
    }
    scannedTo[alignment] = std::max(scannedTo[alignment], s.End());
  }

  // Findings are listed from the lowest block, whatever order the records lie in.
  std::sort(overlaps.begin(), overlaps.end());
  // spans is still in index order, so a binary search on index finds each block's span; each index
  // in overlaps came from spans, so the search always lands on it.
  const Span* byIndex = spans.data();
  auto spanOf = [&](std::uint64_t index) {
    return *std::lower_bound(byIndex, byIndex + spans.size(), index,
                             [](const Span& s, std::uint64_t i) { return s.index < i; });
  };
  for (const Overlap& o : overlaps) {
    const FindingCode code =
        o.shared ? FindingCode::SharedRecords : FindingCode::OverlappingRecords;
    // Past the list limit, it is counted but not listed.
    if (!findings.Count(code)) continue;
    const Span self = spanOf(o.index), other = spanOf(o.other);
    findings.Add(blocks.Make(code, o.index,
                             o.shared ? "It shares its records (" + SpanText(self) + ") with " +
                                            blocks.Name(o.other) + "."
                                      : "Its records (" + SpanText(self) + ") overlap those of " +
                                            blocks.Name(o.other) + " (" + SpanText(other) + ")."));
  }

  // Each span takes the bad records of its alignment that lie in [Lookup, End), so a record shared
  // by several blocks is reported for each of them.
  for (const Span& s : spans) {
    const auto& bad = badRecords[s.lookup % RecordSize];
    if (bad.empty()) continue;
    const auto first = std::lower_bound(bad.begin(), bad.end(), s.lookup);
    const auto last = std::lower_bound(first, bad.end(), s.End());
    if (first == last || !findings.Count(FindingCode::RecordOutsideBlock)) continue;
    const std::byte* record = statics.data() + *first;
    const auto count = last - first;
    // The first bad record is described and the rest only counted: a bad record at byte 35 of a
    // span with Lookup 14 and Length 28 is record 3 of 4.
    const std::string where =
        "record " + Num((*first - s.lookup) / RecordSize) + " of " + Num(s.length / RecordSize) +
        " at (" + Num(std::to_integer<unsigned>(record[TStaticRecLayout::XOffset])) + ", " +
        Num(std::to_integer<unsigned>(record[TStaticRecLayout::YOffset])) + ")";
    findings.Add(blocks.Make(
        FindingCode::RecordOutsideBlock, s.index,
        count == 1 ? "Its " + where + " lies outside the block; x and y must be below 8."
                   : Num(count) + " of its records lie outside the block, the first is " + where +
                         "; x and y must be below 8."));
  }
  // Bytes covered by no span, including any after the furthest end.
  return statics.size() - covered;
}

// The known geometry of a recognised map, or the whole columns of the given height that the file
// holds.
MapShape ShapeOf(const std::string& path, const FileIdentity& identity,
                 const std::string& heightText) {
  // For a container, the size that counts is that of the map data inside it, not the container
  // file's.
  const std::uint64_t mapBytes = identity.container ? identity.mapBytes : identity.size;
  const Recognition recognition = Recognise(MainWindowMaps, identity);
  // A recognised size gives its known geometry, while mapBytes keeps the file's own size so that
  // CheckMapSize can compare the two.
  if (const MapGeometry* g = FindGeometry(recognition.sizeText)) {
    return {recognition.sizeText, g->blocksAcross, g->blocksPerColumn,
            static_cast<std::uint64_t>(g->mapFileBytes), mapBytes};
  }
  if (heightText.empty()) {
    throw InputRefused("The map " + Quoted(path) + " of " + Num(mapBytes) +
                       " bytes is not one the program knows: give its height.");
  }
  // Rows are whole blocks: a height of 100 gives 12 rows, and the 4 cells left over are dropped.
  const std::int32_t height = ParseInt(heightText);
  if (height < MapBlockLayout::CellsAcross) {
    throw InputRefused("The height of the map must be at least 8.");
  }
  const std::int64_t rows = height / MapBlockLayout::CellsAcross;
  const std::uint64_t column = static_cast<std::uint64_t>(rows) * BlockSize;
  // Only whole columns count, so here geometryBytes never exceeds the file; any rest is reported
  // by CheckMapSize as past the geometry.
  const auto columns = static_cast<std::int64_t>(mapBytes / column);
  return {recognition.sizeText, columns, rows, static_cast<std::uint64_t>(columns) * column,
          mapBytes};
}

std::string GeometryText(const MapShape& shape) {
  std::string text = Num(shape.columns) + " x " + Num(shape.rows) + " blocks";
  if (FindGeometry(shape.sizeText)) text = shape.sizeText + " (" + text + ")";
  return text;
}

}  // namespace

void CheckMapSize(const MapShape& shape, FindingList& findings) {
  const Blocks blocks(shape.Grid());
  const std::uint64_t mapBytes = shape.mapBytes;
  // Without a whole column there is no block to name, so the finding is for the file.
  if (shape.columns == 0) {
    if (findings.Count(FindingCode::MapTooShort)) {
      findings.Add(FileFinding(
          FindingCode::MapTooShort,
          "The map holds " + Num(mapBytes) + " bytes, less than one column of " + Num(shape.rows) +
              " blocks (" + Num(static_cast<std::uint64_t>(shape.rows) * BlockSize) + " bytes)."));
    }
  } else if (mapBytes < shape.geometryBytes) {
    // The first block the file does not hold whole.
    if (findings.Count(FindingCode::MapTooShort)) {
      // Only a recognised geometry can be short, since an unrecognised one is sized to the file's
      // whole columns. The first missing block is mapBytes / BlockSize, so a block held only in
      // part counts as missing.
      findings.Add(blocks.Make(FindingCode::MapTooShort, mapBytes / BlockSize,
                               "The map holds " + Num(mapBytes) + " bytes; its geometry " +
                                   GeometryText(shape) + " needs " + Num(shape.geometryBytes) +
                                   ". This block and every block after it are missing."));
    }
  } else if (mapBytes > shape.geometryBytes && findings.Count(FindingCode::MapPastGeometry)) {
    const std::uint64_t past = mapBytes - shape.geometryBytes;
    findings.Add(FileFinding(
        FindingCode::MapPastGeometry,
        "The map holds " + Num(past) + " bytes past its geometry of " + GeometryText(shape) + ": " +
            WholeAndPartial(past, BlockSize, "whole block", "whole blocks", "a part block") +
            ". No reader of the map reaches them."));
  }
}

void CheckIndexSize(const MapShape& shape, std::uint64_t indexBytes, FindingList& findings) {
  const Blocks blocks(shape.Grid());
  const std::uint64_t needed = shape.IndexEntries() * EntrySize;
  if (indexBytes < needed) {
    if (findings.Count(FindingCode::IndexTooShort)) {
      // Entries run out at indexBytes / EntrySize, so a part entry at the end counts as missing.
      findings.Add(blocks.Make(FindingCode::IndexTooShort, indexBytes / EntrySize,
                               "The static index holds " + Num(indexBytes) + " bytes; the map's " +
                                   GeometryText(shape) + " need " + Num(needed) +
                                   ". This block and every block after it have no entry."));
    }
  } else if (indexBytes > needed && findings.Count(FindingCode::IndexPastGeometry)) {
    const std::uint64_t past = indexBytes - needed;
    findings.Add(FileFinding(
        FindingCode::IndexPastGeometry,
        "The static index holds " + Num(past) + " bytes past the map's " + GeometryText(shape) +
            ": " +
            WholeAndPartial(past, EntrySize, "whole entry", "whole entries", "a part entry") +
            ". No reader of the map reaches them."));
  }
}

namespace {

struct MapSource {
  FileIdentity identity;
  // False when the container could not be examined; such a map gets no shape.
  bool readable = true;
};

// The Adler-32 in each map entry's row against its stored data, and whether a compressed entry
// unpacks to its length: a reader that checks the one refuses the entry, and every reader
// stumbles over the other. The unpacking is the readers' own, so the reason is theirs too.
void CheckMapEntries(const std::string& path, DirectFile& file, FindingList& findings) {
  const DirectMapFile map = DirectMapFile::Attach(file, OpenMode::ReadOnly);
  const UopContainer& container = *map.Container();
  std::vector<std::byte> stored;
  std::vector<std::byte> unpacked;
  // Each entry's stored bytes are read and summed; the two buffers are reused from entry to entry.
  for (std::size_t i = 0; i < container.mapEntries.size(); ++i) {
    const UopEntry& entry = container.MapEntry(i);
    stored.resize(entry.storedSize);
    file.ReadAt(entry.DataStart(), stored);
    const std::uint32_t actual = UopAdler32(stored);
    if (actual != entry.adler && findings.Count(FindingCode::ChecksumMismatch)) {
      findings.Add(FileFinding(FindingCode::ChecksumMismatch,
                               "Map entry " + Num(i) + " (" + UopMapEntryName(container.facet, i) +
                                   ") of " + Quoted(path) + " has Adler-32 " + Num(entry.adler) +
                                   " in its table, but its data has " + Num(actual) + "."));
    }
    if (entry.compression == UopEntryLayout::Uncompressed) continue;
    unpacked.resize(entry.unpackedSize);
    try {
      // Reading the map at this entry's offset unpacks it; a refusal becomes a finding and the
      // loop moves on to the next entry.
      map.ReadAt(std::uint64_t{i} * UopMapLayout::EntryBytes, unpacked);
    } catch (const InputRefused& refused) {
      if (findings.Count(FindingCode::EntryUnpackFailed)) {
        findings.Add(FileFinding(FindingCode::EntryUnpackFailed, refused.what()));
      }
    }
  }
}

// Opens the map (FileOpenError "Read map") and finds what it holds; a damaged container is a
// finding rather than a refusal.
MapSource OpenMapSource(const std::string& path, FindingList& findings) {
  DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read map");
  MapSource source{FileIdentity{NameOf(path), file.Size()}};
  try {
    const MapFileSummary summary = ExamineMapFile(path);
    // A plain map has no entries to check; ShapeOf then takes the file's size as the map's.
    if (summary.kind == MapFileKind::Mul) return source;
    source.identity.container = true;
    source.identity.facet = summary.facet;
    source.identity.mapBytes = summary.mulBytes;
  } catch (const InputRefused& refused) {
    // The container is left unread: no entries are checked, and VerifyFiles measures no shape for
    // it.
    source.readable = false;
    if (findings.Count(FindingCode::ContainerDamaged)) {
      findings.Add(FileFinding(FindingCode::ContainerDamaged, refused.what()));
    }
    return source;
  }
  CheckMapEntries(path, file, findings);
  return source;
}

}  // namespace

// Rows serve as blocks per column, and all the geometry's blocks as the count.
BlockGrid MapShape::Grid() const { return BlockGrid{rows, IndexEntries()}; }

std::uint64_t MapShape::IndexEntries() const {
  return static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
}

// Measures as VerifyFiles does, but a damaged container throws rather than becoming a finding, and
// no entries are checked.
MapShape MeasureMap(const std::string& path, const std::string& heightText) {
  const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read map");
  FileIdentity identity{NameOf(path), file.Size()};
  const MapFileSummary summary = ExamineMapFile(path);
  if (summary.kind == MapFileKind::Uop) {
    identity.container = true;
    identity.facet = summary.facet;
    identity.mapBytes = summary.mulBytes;
  }
  return ShapeOf(path, identity, heightText);
}

Severity SeverityOf(FindingCode code) { return InfoOf(code).severity; }

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only for a value outside the three severities.
  return "error";
}

std::string_view CodeName(FindingCode code) { return InfoOf(code).name; }

std::string BlockName(const Finding& finding) {
  if (!finding.block) return {};
  std::string name = "block " + Num(*finding.block);
  // The place is added only when both column and row are known.
  if (finding.bx && finding.by) name += " " + Place(*finding.bx, *finding.by);
  return name;
}

bool FindingList::Count(FindingCode code) {
  // Counts every call and tells whether this one is still within the limit: with a limit of 3 the
  // first three calls return true and later ones false, while the count keeps growing.
  return counts_[static_cast<std::size_t>(code)]++ < listLimit_;
}

void FindingList::Finish() {
  // File findings sort as 0, before block 0, which sorts as 1; the stable sort keeps the order of
  // adding within each block.
  const auto order = [](const Finding& f) { return f.block ? *f.block + 1 : 0; };
  std::stable_sort(findings_.begin(), findings_.end(),
                   [&](const Finding& a, const Finding& b) { return order(a) < order(b); });
  // The summaries are added after the sort, so they close the list.
  for (std::size_t c = 0; c < FindingCodeCount; ++c) {
    if (counts_[c] <= listLimit_) continue;
    const auto code = static_cast<FindingCode>(c);
    const std::string_view plural = InfoOf(code).plural;
    findings_.push_back(
        FileFinding(code, Num(counts_[c] - listLimit_) +
                              (plural.empty() ? " more findings of this kind"
                                              : " more blocks with " + std::string(plural)) +
                              " are not listed."));
  }
}

// Includes findings left out of the list, since counts_ holds every one counted.
std::uint64_t FindingList::CountOf(Severity severity) const {
  std::uint64_t total = 0;
  for (std::size_t c = 0; c < FindingCodeCount; ++c) {
    if (Codes[c].severity == severity) total += counts_[c];
  }
  return total;
}

void CheckStatics(std::span<const std::byte> index, std::span<const std::byte> statics,
                  const BlockGrid& grid, FindingList& findings) {
  const Blocks blocks(grid);
  // ReadSpans drops faulty entries first, so CheckSorted walks only spans that lie whole inside
  // the statics.
  const std::vector<Span> spans = ReadSpans(index, statics.size(), blocks, findings);
  const std::uint64_t unreferenced = CheckSorted(spans, statics, blocks, findings);
  if (unreferenced > 0 && findings.Count(FindingCode::UnreferencedBytes)) {
    findings.Add(FileFinding(FindingCode::UnreferencedBytes,
                             Num(unreferenced) + " of the " + Num(statics.size()) +
                                 " bytes of the statics file belong to no entry; compact "
                                 "reclaims them."));
  }
}

namespace {

std::string Hex(std::uint32_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  // The do-while gives one digit even for 0, "0x0"; digits are prepended, so 255 gives "0xFF".
  do {
    text.insert(text.begin(), Digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + text;
}

// Example: 16384 gives "0x4000 (16384)".
std::string IdText(std::uint32_t id) { return Hex(id) + " (" + Num(id) + ")"; }

// Whole blocks of the map at a time, so that a full facet is never held whole.
constexpr std::uint64_t LandChunkBlocks = 16384;

// Reads the map's whole blocks that lie inside its geometry and checks their land ids.
void CheckMapLandIds(const std::string& path, const MapShape& shape, FindingList& findings,
                     ProgressWindow& window) {
  const DirectMapFile map = DirectMapFile::OpenToRead(path);
  // The count is the smaller of the geometry's blocks and the whole blocks the map holds, so
  // blocks past the geometry and a part block at the end are skipped.
  const std::uint64_t blocks = std::min(shape.IndexEntries(), map.Size() / BlockSize);
  std::vector<std::byte> chunk;
  for (std::uint64_t first = 0; first < blocks; first += LandChunkBlocks) {
    const std::uint64_t count = std::min(LandChunkBlocks, blocks - first);
    chunk.resize(static_cast<std::size_t>(count * BlockSize));
    map.ReadAt(first * BlockSize, chunk);
    // first makes the findings name each block by its place in the whole map, not in the chunk.
    CheckLandIds(chunk, first, shape.Grid(), findings);
    window.ProcessMessages();
  }
}

}  // namespace

void CheckLandIds(std::span<const std::byte> blocks, std::uint64_t firstBlock,
                  const BlockGrid& grid, FindingList& findings) {
  const Blocks named(grid);
  const std::uint64_t count = blocks.size() / BlockSize;
  for (std::uint64_t b = 0; b < count; ++b) {
    const std::byte* cells = blocks.data() + b * BlockSize + MapBlockLayout::CellsOffset;
    // Cells run row by row in the block: cell c is (c % 8, c / 8), so c 13 is (5, 1).
    for (int c = 0; c < MapBlockLayout::CellsPerBlock; ++c) {
      const std::uint16_t id = ReadU16LE(cells + static_cast<std::size_t>(c) * MapCellLayout::Size +
                                         MapCellLayout::TileIdOffset);
      // Count runs only for an id at or past the limit; LandTileIdLimit is 512 * 32 = 16384, so
      // the text names 0x3FFF as the last land id.
      if (id < LandTileIdLimit || !findings.Count(FindingCode::LandIdOutOfRange)) continue;
      Finding f = named.Make(FindingCode::LandIdOutOfRange, firstBlock + b, {});
      std::string cell =
          "(" + Num(c % CellsAcross) + ", " + Num(c / CellsAcross) + ") of the block";
      // With the block's place known, the cell is given in map cells: block (2, 3) and c 13 give
      // (21, 25).
      if (f.bx && f.by) {
        cell = "(" + Num(*f.bx * CellsAcross + c % CellsAcross) + ", " +
               Num(*f.by * CellsAcross + c / CellsAcross) + ")";
      }
      f.text = "Cell " + cell + " has land tile id " + IdText(id) + "; land ids stop at " +
               Hex(LandTileIdLimit - 1) + ".";
      findings.Add(std::move(f));
    }
  }
}

void CheckStaticIds(std::span<const std::byte> index, std::span<const std::byte> statics,
                    const BlockGrid& grid, std::uint64_t items, FindingList& findings) {
  const Blocks named(grid);
  const std::uint64_t entries = index.size() / EntrySize;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::byte* p = index.data() + i * EntrySize;
    const std::int32_t lookup = ReadI32LE(p + StaticIndexEntryLayout::LookupOffset);
    const std::uint32_t length = ReadU32LE(p + StaticIndexEntryLayout::LengthOffset);
    // The entries CheckStatics reports as faulty have no records anybody reads.
    if (lookup < 0 || length == 0 || length % RecordSize != 0 ||
        std::uint64_t{static_cast<std::uint32_t>(lookup)} + length > statics.size()) {
      continue;
    }
    const std::byte* records = statics.data() + static_cast<std::uint32_t>(lookup);
    for (std::uint32_t at = 0; at < length; at += RecordSize) {
      const std::byte* record = records + at;
      const std::uint16_t id = ReadU16LE(record + TStaticRecLayout::IdOffset);
      // An id equal to the item count is already past it: with 64 items, ids 0 to 63 are known.
      if (id < items || !findings.Count(FindingCode::StaticIdOutOfRange)) continue;
      Finding f = named.Make(FindingCode::StaticIdOutOfRange, i, {});
      const auto x = std::to_integer<std::int64_t>(record[TStaticRecLayout::XOffset]);
      const auto y = std::to_integer<std::int64_t>(record[TStaticRecLayout::YOffset]);
      std::string cell = "at (" + Num(x) + ", " + Num(y) + ") of its block";
      if (f.bx && f.by) {
        cell =
            "at cell (" + Num(*f.bx * CellsAcross + x) + ", " + Num(*f.by * CellsAcross + y) + ")";
      }
      f.text = "The static " + cell + " has id " + IdText(id) + ", past the " + Num(items) +
               " items the tile data knows.";
      findings.Add(std::move(f));
    }
  }
}

VerifyReport VerifyFiles(const VerifyRequest& request, ProgressWindows& progress) {
  VerifyReport report(request.listLimit);
  auto window = progress.Open();
  window->SetInfo("Checking the map file");
  window->ProcessMessages();
  // Either path alone counts as statics to check.
  report.hasStatics = !request.staidxPath.empty() || !request.staticsPath.empty();
  // No command may change the files while they are read: the findings would describe neither
  // the old files nor the new.
  CommandLocks locks;
  locks.ForReading(request.mapPath);
  if (report.hasStatics) {
    locks.ForReading(request.staidxPath);
    locks.ForReading(request.staticsPath);
  }
  // Refused before the long reads: a file that is no tile data says so at once.
  std::string tileData = request.tileDataPath;
  // Without a given tile data file, one beside the map is used; with none found, static ids go
  // unchecked.
  if (report.hasStatics && tileData.empty()) {
    tileData = FindTileDataBesideMap(request.mapPath).value_or("");
  }
  if (report.hasStatics && !tileData.empty()) {
    locks.ForReading(tileData);
    report.tileData = ReadTileDataInfo(tileData);
  }
  const MapSource map = OpenMapSource(request.mapPath, report.findings);
  // A container that cannot be read has no map to measure; its statics are still checked,
  // their blocks named by index alone.
  MapShape shape{std::string(UnknownSizeText), 0, 0, 0, 0};
  if (map.readable) {
    shape = ShapeOf(request.mapPath, map.identity, request.heightText);
    report.mapBytes = shape.mapBytes;
  }
  report.sizeText = shape.sizeText;
  report.columns = shape.columns;
  report.rows = shape.rows;
  if (map.readable) CheckMapSize(shape, report.findings);

  // A map entry that cannot be unpacked leaves no whole map to read.
  if (map.readable && report.findings.CountOf(FindingCode::EntryUnpackFailed) == 0) {
    window->SetInfo("Checking the land tile ids");
    window->SetPercent(5);
    window->ProcessMessages();
    CheckMapLandIds(request.mapPath, shape, report.findings, *window);
  }

  if (report.hasStatics) {
    window->SetInfo("Reading the static index file");
    window->SetPercent(10);
    window->ProcessMessages();
    // Both files are read whole, since the checks index into them by byte offset.
    const LargeBuffer index = ReadWholeInput(
        DirectFile::Open(request.staidxPath, OpenMode::ReadOnly, "Read static index"));
    window->SetInfo("Reading the statics file");
    window->SetPercent(20);
    window->ProcessMessages();
    const LargeBuffer statics =
        ReadWholeInput(DirectFile::Open(request.staticsPath, OpenMode::ReadOnly, "Read statics"));
    report.indexBytes = index.Size();
    report.staticsBytes = statics.Size();

    window->SetInfo("Checking the static index and the statics");
    window->SetPercent(80);
    window->ProcessMessages();
    // The index size needs the map's geometry. Without it, CheckStatics still runs on a grid of no
    // rows, naming blocks by index.
    if (map.readable) CheckIndexSize(shape, report.indexBytes, report.findings);
    CheckStatics(index.Bytes(), statics.Bytes(), shape.Grid(), report.findings);
    if (report.tileData) {
      CheckStaticIds(index.Bytes(), statics.Bytes(), shape.Grid(), report.tileData->items,
                     report.findings);
    }
  }
  // Finish runs last, so its summaries cover every check.
  report.findings.Finish();
  window->SetPercent(100);
  return report;
}

}  // namespace quorvane
