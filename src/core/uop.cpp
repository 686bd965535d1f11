/*
 * Reads, checks and rewrites UOP map containers. ReadUopContainer follows the chain of tables from
 * the header, checks each row against the file length and the header's file count, finds the map's
 * entries by the hash of their build names, and refuses any container that could not be rewritten
 * in place. PlanUopContainer takes a template, made of a read layout and the bytes kept outside
 * map data, and lays out a new file for a MUL image of a given length. That file is a list of
 * pieces: kept bytes that may move, map data taken from the image, and new tables. The header and
 * table fields are then patched into the kept pieces.
 */
#include "core/uop.hpp"

#ifdef QUORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/jenkinshash.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

namespace H = UopHeaderLayout;
namespace T = UopTableLayout;
namespace R = UopEntryLayout;
constexpr std::uint64_t EntryBytes = UopMapLayout::EntryBytes;

// Decodes one row's little-endian fields, and rowOffset records where the row itself lies in the
// file.
UopEntry ParseRow(const std::byte* p, std::uint64_t rowOffset) {
  UopEntry e;
  e.rowOffset = rowOffset;
  e.dataOffset = ReadU64LE(p + R::DataOffset);
  e.dataHeaderLength = ReadU32LE(p + R::DataHeaderLengthOffset);
  e.storedSize = ReadU32LE(p + R::StoredSizeOffset);
  e.unpackedSize = ReadU32LE(p + R::UnpackedSizeOffset);
  e.hash = ReadU64LE(p + R::HashOffset);
  e.adler = ReadU32LE(p + R::AdlerOffset);
  e.compression = ReadU16LE(p + R::CompressionOffset);
  return e;
}

// The reverse of ParseRow for the fields it writes; rowOffset is not stored, and buffer bytes
// outside these fields keep what they held.
void WriteRow(std::byte* p, const UopEntry& e) {
  WriteU64LE(p + R::DataOffset, e.dataOffset);
  WriteU32LE(p + R::DataHeaderLengthOffset, e.dataHeaderLength);
  WriteU32LE(p + R::StoredSizeOffset, e.storedSize);
  WriteU32LE(p + R::UnpackedSizeOffset, e.unpackedSize);
  WriteU64LE(p + R::HashOffset, e.hash);
  WriteU32LE(p + R::AdlerOffset, e.adler);
  WriteU16LE(p + R::CompressionOffset, e.compression);
}

std::string EntryLabel(int facet, std::uint64_t index) {
  return "entry " + UopMapEntryName(facet, index);
}

std::string At(std::uint64_t offset) { return "at offset " + std::to_string(offset); }

// A map entry that shares bytes with the header, a table or another entry would change them
// when the map is written in place.
void CheckMapEntriesStandAlone(const UopContainer& c, const std::string& path) {
  struct Range {
    std::uint64_t start, end;
    std::int64_t mapIndex;  // -1 for anything but the map's entries
  };
  // Maps each table and row to its map entry number, or -1 for rows that are not this map's
  // entries.
  std::vector<std::vector<std::int64_t>> mapIndexOf(c.tables.size());
  for (std::size_t t = 0; t < c.tables.size(); ++t)
    mapIndexOf[t].assign(c.tables[t].rows.size(), -1);
  for (std::size_t i = 0; i < c.mapEntries.size(); ++i) {
    mapIndexOf[c.mapEntries[i].table][c.mapEntries[i].row] = static_cast<std::int64_t>(i);
  }

  // The header and each table's full reserved span count as ranges too, so a map entry that
  // overlaps them is caught. Empty data ranges are left out because they share no bytes.
  std::vector<Range> ranges{{0, H::Size, -1}};
  for (std::size_t t = 0; t < c.tables.size(); ++t) {
    const UopTable& table = c.tables[t];
    ranges.push_back({table.offset, table.offset + c.TableBytes(), -1});
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const UopEntry& e = table.rows[r];
      if (e.Used() && e.DataEnd() > e.dataOffset) {
        ranges.push_back({e.dataOffset, e.DataEnd(), mapIndexOf[t][r]});
      }
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  // Every range before one that starts earlier and reaches past its start overlaps it; of the
  // ranges after it, the next one starts first.
  std::uint64_t reachBefore = 0;
  // After sorting, a range overlaps another exactly when an earlier one reaches past its start or
  // the next one starts before its end. With [100,200) and [150,160), the first sees 150 < 200 and
  // the second sees reachBefore 200 > 150. Only map entries are refused.
  for (std::size_t j = 0; j < ranges.size(); ++j) {
    const Range& r = ranges[j];
    const bool overlaps =
        (j > 0 && reachBefore > r.start) || (j + 1 < ranges.size() && ranges[j + 1].start < r.end);
    if (r.mapIndex >= 0 && overlaps) {
      RefuseUopContainer(path, EntryLabel(c.facet, static_cast<std::uint64_t>(r.mapIndex)) +
                                   " shares bytes with the header, a table or another entry");
    }
    reachBefore = std::max(reachBefore, r.end);
  }
}

// The bytes [from, to) of the kept parts of a container.
std::vector<std::byte> KeptSlice(const std::vector<UopKeptBytes>& kept, std::uint64_t from,
                                 std::uint64_t to) {
  // Each kept part adds its intersection with [from, to); if the sum is not the slice length, part
  // of it is absent from the template.
  std::vector<std::byte> out(static_cast<std::size_t>(to - from));
  std::uint64_t covered = 0;
  for (const UopKeptBytes& k : kept) {
    const std::uint64_t start = std::max(from, k.offset);
    const std::uint64_t end = std::min(to, k.offset + k.bytes.size());
    if (start >= end) continue;
    std::memcpy(out.data() + (start - from), k.bytes.data() + (start - k.offset),
                static_cast<std::size_t>(end - start));
    covered += end - start;
  }
  if (covered != to - from) throw std::logic_error("container bytes missing from the template");
  return out;
}

}  // namespace

// Zero-pads the index to eight digits: map 2, index 7 gives "build/map2legacymul/00000007.dat".
std::string UopMapEntryName(int facet, std::uint64_t index) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%08llu", static_cast<unsigned long long>(index));
  return "build/map" + std::to_string(facet) + "legacymul/" + digits + ".dat";
}

std::uint64_t UopMapEntryHash(int facet, std::uint64_t index) {
  return HashLittle2(UopMapEntryName(facet, index));
}

// Both branches start from Adler-32's initial value 1: libdeflate takes it directly, and zlib
// takes it from adler32(0, nullptr, 0).
std::uint32_t UopAdler32(std::span<const std::byte> bytes) {
#ifdef QUORVANE_HAVE_LIBDEFLATE
  // Several times faster than zlib's, which matters once a whole map's entries are summed.
  return libdeflate_adler32(1, bytes.data(), bytes.size());
#else
  // Entries are far below 4 GiB, zlib's length type.
  return static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0),
                                            reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
#endif
}

bool StartsWithUopMagic(std::span<const std::byte> firstBytes) {
  return firstBytes.size() >= 4 && ReadU32LE(firstBytes.data()) == H::Magic;
}

bool UopContainer::AnyMapEntryCompressed() const {
  for (std::size_t i = 0; i < mapEntries.size(); ++i) {
    if (MapEntry(i).compression != R::Uncompressed) return true;
  }
  return false;
}

void RefuseUopContainer(const std::string& path, const std::string& fault) {
  throw InputRefused(Quoted(path) + " is not a usable UOP map container: " + fault + ".");
}

UopContainer ReadUopContainer(const std::string& path, std::uint64_t fileBytes,
                              const UopReader& read, std::optional<int> facet) {
  // refuse throws InputRefused, so each failed check below ends the read there.
  const auto refuse = [&path](const std::string& fault) { RefuseUopContainer(path, fault); };
  if (fileBytes < H::Size) refuse("the file is shorter than a container header");
  std::array<std::byte, H::Size> header{};
  read(0, header);
  if (!StartsWithUopMagic(header)) refuse("it does not start with \"MYP\"");

  UopContainer c;
  c.fileBytes = fileBytes;
  c.firstTable = ReadU64LE(header.data() + H::FirstTableOffset);
  c.capacity = ReadU32LE(header.data() + H::CapacityOffset);
  const std::uint32_t fileCount = ReadU32LE(header.data() + H::FileCountOffset);

  std::unordered_set<std::uint64_t> seen;
  std::uint64_t filledRows = 0;
  // The chain ends at a next offset of 0. The seen set stops a chain that points back to an
  // earlier table, which would otherwise loop forever.
  for (std::uint64_t at = c.firstTable; at != 0; at = c.tables.back().next) {
    const std::string table = "the table " + At(at);
    if (!seen.insert(at).second) refuse("its tables form a loop back to " + table);
    if (at < H::Size) refuse(table + " lies inside the header");
    // at is checked against fileBytes before the subtraction, so at + TableBytes is never formed
    // and cannot overflow.
    if (at > fileBytes || c.TableBytes() > fileBytes - at) {
      refuse(table + " reaches past the end of the file");
    }
    std::array<std::byte, T::HeaderSize> head{};
    read(at, head);
    UopTable t;
    t.offset = at;
    t.next = ReadU64LE(head.data() + T::NextOffset);
    const std::uint32_t used = ReadU32LE(head.data() + T::UsedOffset);
    // A table may list at most capacity rows, and only the listed rows are read.
    if (used > c.capacity) {
      refuse(table + " lists " + std::to_string(used) + " rows but has room for " +
             std::to_string(c.capacity));
    }
    std::vector<std::byte> rows(std::size_t{used} * R::Size);
    read(at + T::HeaderSize, rows);
    for (std::uint32_t r = 0; r < used; ++r) {
      const std::uint64_t rowOffset = at + T::HeaderSize + std::uint64_t{r} * R::Size;
      const UopEntry e = ParseRow(rows.data() + std::size_t{r} * R::Size, rowOffset);
      // Unused rows stay in t.rows so that row numbers remain positions in the table, but only
      // used rows count toward the header's file count and must fit in the file.
      if (e.Used()) {
        ++filledRows;
        const std::uint64_t length = std::uint64_t{e.dataHeaderLength} + e.storedSize;
        if (e.dataOffset > fileBytes || length > fileBytes - e.dataOffset) {
          refuse("row " + std::to_string(r) + " of " + table + " points past the end of the file");
        }
      }
      t.rows.push_back(e);
    }
    c.tables.push_back(std::move(t));
  }
  if (filledRows != fileCount) {
    refuse("its header counts " + std::to_string(fileCount) + " files but its tables list " +
           std::to_string(filledRows));
  }

  // byHash keeps the first place of each hash. A hash seen again goes into listedTwice, which
  // refuses the container only when that hash is one of the chosen map's entries.
  std::unordered_map<std::uint64_t, UopContainer::Place> byHash;
  std::unordered_set<std::uint64_t> listedTwice;
  for (std::size_t t = 0; t < c.tables.size(); ++t) {
    for (std::size_t r = 0; r < c.tables[t].rows.size(); ++r) {
      const UopEntry& e = c.tables[t].rows[r];
      if (e.Used() && !byHash.emplace(e.hash, UopContainer::Place{t, r}).second) {
        listedTwice.insert(e.hash);
      }
    }
  }
  const auto present = [&byHash](int n, std::uint64_t i) {
    return byHash.contains(UopMapEntryHash(n, i));
  };

  // A requested map must hold entry 0. Otherwise the lowest-numbered map whose entry 0 is present
  // is taken.
  if (facet) {
    if (*facet < 0 || *facet >= UopMapLayout::FacetNumbers || !present(*facet, 0)) {
      refuse("it holds no " + EntryLabel(*facet, 0));
    }
    c.facet = *facet;
  } else {
    for (int n = 0; n < UopMapLayout::FacetNumbers && c.facet < 0; ++n) {
      if (present(n, 0)) c.facet = n;
    }
    if (c.facet < 0) refuse("it holds no entry 0 of map0 to map9");
  }

  // Collects the entries in index order until the first index whose hash is absent.
  for (std::uint64_t i = 0;; ++i) {
    const std::uint64_t hash = UopMapEntryHash(c.facet, i);
    const auto found = byHash.find(hash);
    if (found == byHash.end()) break;
    if (listedTwice.contains(hash)) refuse(EntryLabel(c.facet, i) + " is listed twice");
    c.mapEntries.push_back(found->second);
  }
  // A missing entry is told from the end of the map by the entries after it; no container holds
  // more entries than rows, so looking that far past the gap is enough.
  const std::uint64_t count = c.mapEntries.size();
  // With 5 entries found and 20 filled rows, indexes 6 to 25 are probed.
  for (std::uint64_t j = count + 1; j <= count + filledRows; ++j) {
    if (present(c.facet, j)) {
      refuse(EntryLabel(c.facet, count) + " is missing while " + EntryLabel(c.facet, j) +
             " is present");
    }
  }

  for (std::uint64_t i = 0; i < count; ++i) {
    const UopEntry& e = c.MapEntry(i);
    const std::string entry = EntryLabel(c.facet, i);
    // An uncompressed entry must store exactly what it holds. Zlib entries pass without a size
    // check here, and any other compression is refused.
    if (e.compression == R::Uncompressed) {
      if (e.storedSize != e.unpackedSize) {
        refuse(entry + " is stored in " + std::to_string(e.storedSize) + " bytes but holds " +
               std::to_string(e.unpackedSize) + " without compression");
      }
    } else if (e.compression != R::Zlib) {
      refuse(entry + " uses an unknown compression (" + std::to_string(e.compression) + ")");
    }
    // Every entry but the last holds exactly EntryBytes and the last holds 1 to EntryBytes, so
    // mulBytes comes out as (count - 1) * EntryBytes plus the last entry's size.
    const bool last = i + 1 == count;
    if (last ? (e.unpackedSize == 0 || e.unpackedSize > EntryBytes)
             : e.unpackedSize != EntryBytes) {
      refuse(entry + " holds " + std::to_string(e.unpackedSize) + " bytes where " +
             (last ? "the last entry holds 1 to " : "every entry but the last holds ") +
             std::to_string(EntryBytes));
    }
    c.mulBytes += e.unpackedSize;
  }
  // Runs last, once mapEntries is complete, because it needs each map row's index.
  CheckMapEntriesStandAlone(c, path);
  return c;
}

// A header of PaddedSize zero bytes with magic, version, signature and capacity filled in. There
// are no tables yet, so the first-table and file-count fields stay zero until PlanUopContainer
// patches them.
UopTemplate FreshUopTemplate(int facet) {
  UopTemplate t;
  t.layout.fileBytes = H::PaddedSize;
  t.layout.capacity = H::WrittenCapacity;
  t.layout.facet = facet;
  UopKeptBytes header{0, std::vector<std::byte>(H::PaddedSize)};
  std::byte* p = header.bytes.data();
  WriteU32LE(p + H::MagicOffset, H::Magic);
  WriteU32LE(p + H::VersionOffset, H::Version);
  WriteU32LE(p + H::SignatureOffset, H::Signature);
  WriteU32LE(p + H::CapacityOffset, H::WrittenCapacity);
  t.kept.push_back(std::move(header));
  return t;
}

// The complement of the map entries' data within the file, measured from DataStart so that data
// headers stay kept; touching or overlapping spans merge. For a 1000-byte file with data [100,300)
// and [300,500), the result is [0,100) and [500,1000).
std::vector<std::pair<std::uint64_t, std::uint64_t>> UopKeptRanges(const UopContainer& layout) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> data;
  for (std::size_t i = 0; i < layout.mapEntries.size(); ++i) {
    const UopEntry& e = layout.MapEntry(i);
    data.emplace_back(e.DataStart(), e.DataEnd());
  }
  std::sort(data.begin(), data.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;
  std::uint64_t at = 0;
  for (const auto& [start, end] : data) {
    if (start > at) kept.emplace_back(at, start);
    at = std::max(at, end);
  }
  if (layout.fileBytes > at) kept.emplace_back(at, layout.fileBytes);
  return kept;
}

UopPlan PlanUopContainer(const UopTemplate& source, std::uint64_t mulBytes,
                         const UopChecksum& checksum) {
  const UopContainer& old = source.layout;
  // Rounded up: an image of EntryBytes + 1 bytes needs two entries, the second holding 1 byte.
  const std::uint64_t count = (mulBytes + EntryBytes - 1) / EntryBytes;
  if (count == 0) throw InputRefused("An empty map cannot be written as a UOP container.");
  if (old.capacity == 0) throw std::logic_error("container template without table capacity");
  // Entry i holds EntryBytes except the last, which holds the remainder; it is called only for i <
  // count, so the subtraction stays positive.
  const auto sizeOf = [&](std::uint64_t i) {
    return static_cast<std::uint32_t>(std::min(EntryBytes, mulBytes - i * EntryBytes));
  };

  UopPlan plan;
  std::uint64_t at = 0;
  // Appends entry i's image bytes at the write offset at; at only grows, so the pieces end up in
  // file order.
  const auto addMapPiece = [&](std::uint64_t i) {
    UopPiece piece;
    piece.offset = at;
    piece.size = sizeOf(i);
    piece.mapData = true;
    piece.mulOffset = i * EntryBytes;
    at += piece.size;
    plan.pieces.push_back(std::move(piece));
  };

  // The old file in its order: its map entries' data become the image's bytes, entries past
  // the image's end go with their data headers, and every other byte stays. A run of old bytes
  // moves as a whole, so a position in it is found from where the run starts.
  struct Segment {
    std::uint64_t start, end, index;
    bool stays;
  };
  std::vector<Segment> segments;
  // An entry that stays keeps its data header and only its data is replaced. An entry beyond count
  // loses both, from its dataOffset onwards.
  for (std::uint64_t i = 0; i < old.mapEntries.size(); ++i) {
    const UopEntry& e = old.MapEntry(i);
    if (i < count) {
      segments.push_back({e.DataStart(), e.DataEnd(), i, true});
    } else {
      segments.push_back({e.dataOffset, e.DataEnd(), i, false});
    }
  }
  std::sort(segments.begin(), segments.end(),
            [](const Segment& a, const Segment& b) { return a.start < b.start; });
  // Runs are added in increasing old start, which the upper_bound in moved relies on.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;  // old start, new start
  const auto keep = [&](std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    moves.emplace_back(from, at);
    plan.pieces.push_back({at, to - from, false, 0, KeptSlice(source.kept, from, to)});
    at += to - from;
  };
  std::uint64_t oldAt = 0;
  // Walks the old file in order. Bytes between segments are kept, a staying entry's data is
  // replaced by image bytes of its new size, and a dropped entry adds nothing.
  for (const Segment& s : segments) {
    keep(oldAt, s.start);
    if (s.stays) {
      moves.emplace_back(s.start, at);
      addMapPiece(s.index);
    }
    oldAt = s.end;
  }
  keep(oldAt, old.fileBytes);
  // Maps an old offset through the last run that starts at or before it. With runs old 0 to new 0
  // and old 500 to new 450, old offset 520 becomes 470.
  const auto moved = [&moves](std::uint64_t offset) {
    auto run =
        std::upper_bound(moves.begin(), moves.end(), offset,
                         [](std::uint64_t o, const std::pair<std::uint64_t, std::uint64_t>& m) {
                           return o < m.first;
                         });
    if (run == moves.begin()) throw std::logic_error("container offset before its first byte");
    --run;
    return run->second + (offset - run->first);
  };

  // Rows: the old filled ones in their order, without the entries that went.
  std::vector<std::vector<std::int64_t>> mapIndexOf(old.tables.size());
  for (std::size_t t = 0; t < old.tables.size(); ++t) {
    mapIndexOf[t].assign(old.tables[t].rows.size(), -1);
  }
  for (std::size_t i = 0; i < old.mapEntries.size(); ++i) {
    mapIndexOf[old.mapEntries[i].table][old.mapEntries[i].row] = static_cast<std::int64_t>(i);
  }
  UopContainer& layout = plan.layout;
  layout.capacity = old.capacity;
  layout.facet = old.facet;
  layout.mulBytes = mulBytes;
  layout.mapEntries.resize(count);
  // Rewrites a map row for the new image: uncompressed, sized by sizeOf, hashed from its name, and
  // summed by the checksum callback over its image range. dataOffset and dataHeaderLength stay as
  // given.
  const auto mapRow = [&](std::uint64_t i, UopEntry e) {
    e.storedSize = e.unpackedSize = sizeOf(i);
    e.compression = R::Uncompressed;
    e.hash = UopMapEntryHash(old.facet, i);
    e.adler = checksum(i * EntryBytes, e.storedSize);
    return e;
  };
  for (std::size_t t = 0; t < old.tables.size(); ++t) {
    UopTable table;
    table.offset = moved(old.tables[t].offset);
    for (std::size_t r = 0; r < old.tables[t].rows.size(); ++r) {
      const UopEntry& e = old.tables[t].rows[r];
      const std::int64_t index = mapIndexOf[t][r];
      // Unused rows and rows of dropped entries are skipped, so the rows that remain are packed to
      // the front of their table, and each row's data offset follows its moved bytes.
      if (!e.Used() || (index >= 0 && static_cast<std::uint64_t>(index) >= count)) continue;
      UopEntry row = e;
      row.dataOffset = moved(e.dataOffset);
      if (index >= 0) {
        row = mapRow(static_cast<std::uint64_t>(index), row);
        layout.mapEntries[static_cast<std::size_t>(index)] = {t, table.rows.size()};
      }
      table.rows.push_back(row);
    }
    layout.tables.push_back(std::move(table));
  }

  // New entries take free rows of the old tables, then tables of their own at the end, each
  // followed by its entries' data.
  std::uint64_t next = old.mapEntries.size();
  // Places entry next's data at the current end and records the table and row that list it.
  const auto addEntry = [&](std::size_t t) {
    UopEntry row;
    row.dataOffset = at;
    layout.mapEntries[static_cast<std::size_t>(next)] = {t, layout.tables[t].rows.size()};
    layout.tables[t].rows.push_back(mapRow(next, row));
    addMapPiece(next);
    ++next;
  };
  // Free rows in the old tables fill up to capacity before any new table is added.
  for (std::size_t t = 0; t < layout.tables.size(); ++t) {
    while (next < count && layout.tables[t].rows.size() < old.capacity) addEntry(t);
  }
  // A new table takes TableBytes of zeros at the end, followed by the data of the entries it
  // lists.
  while (next < count) {
    UopTable table;
    table.offset = at;
    plan.pieces.push_back({at, old.TableBytes(), false, 0,
                           std::vector<std::byte>(static_cast<std::size_t>(old.TableBytes()))});
    at += old.TableBytes();
    layout.tables.push_back(std::move(table));
    const std::size_t t = layout.tables.size() - 1;
    while (next < count && layout.tables[t].rows.size() < old.capacity) addEntry(t);
  }
  layout.fileBytes = at;
  // tables.front() exists: count is at least 1, and a template without tables has no map entries,
  // so the loop above made one.
  layout.firstTable = layout.tables.front().offset;

  // Writes a field into the kept or table piece that holds its offset; the pieces are sorted
  // because at only grew while they were added. A field may never land in map data or cross into
  // the next piece.
  const auto patch = [&plan](std::uint64_t offset, std::span<const std::byte> bytes) {
    auto piece = std::upper_bound(plan.pieces.begin(), plan.pieces.end(), offset,
                                  [](std::uint64_t o, const UopPiece& p) { return o < p.offset; });
    --piece;
    if (piece->mapData || offset + bytes.size() > piece->offset + piece->size) {
      throw std::logic_error("container field outside its part");
    }
    // The rows of a table that lists none are no bytes, and memcpy takes no null pointer.
    if (bytes.empty()) return;
    std::memcpy(piece->bytes.data() + (offset - piece->offset), bytes.data(), bytes.size());
  };

  std::uint64_t filled = 0;
  for (std::size_t t = 0; t < layout.tables.size(); ++t) {
    UopTable& table = layout.tables[t];
    // Tables chain in layout order, and the last points to 0, which ends ReadUopContainer's walk.
    table.next = t + 1 < layout.tables.size() ? layout.tables[t + 1].offset : 0;
    std::array<std::byte, T::HeaderSize> head{};
    WriteU32LE(head.data() + T::UsedOffset, static_cast<std::uint32_t>(table.rows.size()));
    WriteU64LE(head.data() + T::NextOffset, table.next);
    patch(table.offset, head);
    // Rows that an old table counted but no longer fills are cleared; those past its old count
    // were never read and stay as they were.
    const std::size_t oldUsed = t < old.tables.size() ? old.tables[t].rows.size() : 0;
    // An old table that listed 10 rows and now fills 7 is written 10 rows long, with the last 3
    // zeroed.
    std::vector<std::byte> rows(std::max(table.rows.size(), oldUsed) * R::Size);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      table.rows[r].rowOffset = table.offset + T::HeaderSize + r * R::Size;
      WriteRow(rows.data() + r * R::Size, table.rows[r]);
    }
    patch(table.offset + T::HeaderSize, rows);
    filled += table.rows.size();
  }
  // The same eight bytes carry first the 64-bit first-table offset, then the 32-bit file count
  // written over their first four.
  std::array<std::byte, 8> field{};
  WriteU64LE(field.data(), layout.firstTable);
  patch(H::FirstTableOffset, field);
  WriteU32LE(field.data(), static_cast<std::uint32_t>(filled));
  patch(H::FileCountOffset, std::span<const std::byte>(field.data(), 4));
  return plan;
}

}  // namespace quorvane
