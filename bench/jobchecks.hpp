#pragma once

// What each timed job must have written. A job that ends quickly but wrong is no result, so the
// runner checks the first run of every job against these before it reports a time.
// Each check returns an empty text when the files are right, otherwise the first difference.

#include <cstdint>
#include <string>

namespace quorvane::bench {

// Full-map copy (0,0)-(7167,4095) to (0,0), altitudes kept: every cell of the source, every
// block header of the destination as it was.
std::string CheckMapCopy(const std::string& dataFolder);

// Full-facet statics copy, altitudes kept: the destination statics file is the pristine one
// followed by the appended runs; every destination entry points at a run equal to its source
// block, empty source blocks give Lookup -1 and Length 0, Extra stays as it was.
std::string CheckStaticsCopy(const std::string& dataFolder);
// The bytes a statics copy writes: the new destination index and the grown destination statics.
std::uint64_t StaticsCopyOutputBytes(const std::string& dataFolder);

// Statics cell by cell, the whole facet but its outer ring of cells, (1,1)-(7166,4094) to (1,1),
// altitudes kept: every block's records are the destination's on the ring, in their order, then
// the source's off the ring, in theirs, appended after the pristine statics; Extra stays as it
// was, an emptied block has Lookup -1 and Length 0.
std::string CheckStaticsCopyByCell(const std::string& dataFolder);
// The bytes that copy writes: the new destination index and the grown destination statics.
std::uint64_t StaticsCopyByCellOutputBytes(const std::string& dataFolder);

// The merge of diffs/ into a copy of pristine/: every listed map block holds the last of its
// diff blocks, every other block is as it was; every listed statics block points at the last of
// its diff entries' records, appended after the pristine statics, with that entry's Extra (Lookup
// -1 and Length 0 where the entry empties it); every other entry is as it was.
std::string CheckMergedDiffs(const std::string& dataFolder);

// Export of the whole source facet's two pictures: 8-bit grey altitudes (z + 128) and 16-bit grey
// tile ids, one pixel per cell, each with the Region of the whole map in its text.
std::string CheckExportedTerrain(const std::string& dataFolder);
// Import of terrain/altitude.png into a copy of the pristine map: every cell's altitude is its
// pixel - 128, every tile id and block header as it was.
std::string CheckImportedAltitudes(const std::string& dataFolder);

// Empty 7168x4096 facet: zero headers, every cell the given tile and altitude, an index of
// 0xFF bytes and an empty statics file.
std::string CheckCreated(const std::string& dataFolder, int tile, int z);

// Enlargement of the 6144x4096 map: source cells in place, tile 0 altitude 0 elsewhere,
// zero headers, 89,915,392 bytes.
std::string CheckEnlarged(const std::string& dataFolder);

// Compaction of the loose statics: the statics file holds exactly the records the entries point
// at, in index order from byte 0; every entry keeps its Length and Extra and its block's records.
std::string CheckCompacted(const std::string& dataFolder);
// The bytes the compaction writes: the index and the records the entries point at.
std::uint64_t CompactedOutputBytes(const std::string& dataFolder);

// MUL to UOP: a container a strict reader takes (magic, tables chained to their end, the header's
// file count equal to the used rows, every entry stored as it unpacks) whose entries, found by
// the hashes of their names, hold the source map's bytes with their Adler-32.
std::string CheckConvertedToUop(const std::string& dataFolder);
// The map copy into a container: the same strict reading, and the map it holds is what
// CheckMapCopy expects of the MUL copy (the destination's block headers, the source's cells).
std::string CheckMapCopyIntoContainer(const std::string& dataFolder);
// UOP to MUL: exactly the source map0.mul the container was made from.
std::string CheckConvertedToMul(const std::string& dataFolder);

// The radar picture of the whole source facet with its statics at the scale, without radar
// colours: each pixel shows the cell at (px * scale, py * scale), the highest static there (the
// later record on a tie) or else the land, grey by z + 128 in every channel.
std::string CheckRendered(const std::string& dataFolder, int scale);

// Verify of the source map with the loose statics: the job's printed report names no error and
// no warning and counts exactly the bytes no entry points at.
std::string CheckVerified(const std::string& dataFolder, const std::string& report);

}  // namespace quorvane::bench
