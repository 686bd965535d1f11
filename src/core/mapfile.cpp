/*
 * Gives one flat view of a map's data whether it sits in a MUL file or in the map entries of a UOP
 * container. MapImage holds a whole map in memory: Load copies or unpacks every entry into one
 * zero-filled buffer and keeps the container's other bytes as a template. DirectMapFile reads and
 * writes the file in place, splitting each flat offset into entry pieces with ForEachPart. Its
 * WriteAt journals the entry range first and marks entries in written_, and UpdateChecksums, run
 * by Close or the destructor, rewrites their Adler-32 and then removes the journal.
 */
#include "core/mapfile.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/errors.hpp"
#include "core/filepaths.hpp"
#include "core/interrupt.hpp"
#include "core/layout.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

constexpr std::uint64_t EntryBytes = UopMapLayout::EntryBytes;

// Adler-32 of `size` zero bytes: the first sum stays 1 and the second counts the bytes.
std::uint32_t ZeroAdler32(std::uint64_t size) {
  // For 100000 zero bytes the second sum is 100000 % 65521 = 34479, giving (34479 << 16) | 1;
  // CreateIn gives this to every fresh entry, whose data are all zero.
  return static_cast<std::uint32_t>((size % 65521) << 16) | 1u;
}

// The reader holds a reference to `file`, so it must not outlive it.
UopReader ReaderOf(const DirectFile& file) {
  return [&file](std::uint64_t offset, std::span<std::byte> out) { file.ReadAt(offset, out); };
}

// Reads the first bytes to tell the kinds apart; a ".uop" name without the magic is refused
// rather than taken for a MUL file, which would be overwritten as one.
bool IsContainer(const DirectFile& file, std::uint64_t size) {
  std::array<std::byte, 4> magic{};
  if (size >= magic.size()) {
    file.ReadAt(0, magic);
    if (StartsWithUopMagic(magic)) return true;
  }
  if (HasUopName(file.Path())) RefuseUopContainer(file.Path(), "it does not start with \"MYP\"");
  return false;
}

void Unpack(const std::string& path, int facet, std::uint64_t index,
            std::span<const std::byte> stored, std::span<std::byte> out) {
  uLongf length = static_cast<uLongf>(out.size());
  const int rc =
      uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                 reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size()));
  // uncompress reports its own error when the data would not fit; a success that fills fewer bytes
  // than the entry's unpacked size is reported as "too short".
  if (rc != Z_OK || length != out.size()) {
    RefuseUopContainer(path, "entry " + UopMapEntryName(facet, index) +
                                 " cannot be unpacked with zlib (" +
                                 (rc != Z_OK ? std::string(zError(rc)) : "too short") + ")");
  }
}

// What a container holds besides its map's stored data, to write a container like it.
UopTemplate TemplateOf(const DirectFile& file, const UopContainer& layout) {
  UopTemplate form;
  form.layout = layout;
  // Each kept range is the half-open span [from, to) of the file, copied now so the template needs
  // the file no longer.
  for (const auto& [from, to] : UopKeptRanges(layout)) {
    UopKeptBytes kept{from, std::vector<std::byte>(static_cast<std::size_t>(to - from))};
    file.ReadAt(from, kept.bytes);
    form.kept.push_back(std::move(kept));
  }
  return form;
}

}  // namespace

MapFileSummary ExamineMapFile(const std::string& path, std::optional<int> facet) {
  const DirectMapFile file =
      DirectMapFile::Open(path, OpenMode::ReadOnly, "Examine map", facet, OpenFailure::CannotOpen);
  MapFileSummary summary;
  summary.kind = file.Kind();
  summary.facet = file.Facet();
  summary.mulBytes = file.Size();
  summary.fileBytes = file.Container() ? file.Container()->fileBytes : file.Size();
  return summary;
}

void CheckWholeBlocks(const std::string& path, const MapFileSummary& summary) {
  const std::uint64_t bytes = summary.mulBytes;
  // Accepts a non-zero multiple of 196 bytes: 392 passes, 200 is refused with the blocks remark, 0
  // without it.
  if (bytes != 0 && bytes % MapBlockLayout::Size == 0) return;
  const std::string what = summary.kind == MapFileKind::Uop
                               ? "the container " + Quoted(path) + " holds map " +
                                     std::to_string(summary.facet) + " of " +
                                     std::to_string(bytes) + " bytes"
                               : Quoted(path) + " holds " + std::to_string(bytes) + " bytes";
  if (bytes == 0) throw InputRefused("Not a map: " + what + ".");
  throw InputRefused("Not a map: " + what + ", no whole number of " +
                     std::to_string(MapBlockLayout::Size) + "-byte blocks.");
}

// ---------------------------------------------------------------------------------------------

MapImage MapImage::Load(const std::string& path, std::optional<int> facet) {
  DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Load", OpenFailure::CannotOpen);
  const std::uint64_t size = file.Size();
  MapImage image;
  if (!IsContainer(file, size)) {
    image.image_ = LargeBuffer(static_cast<std::size_t>(size));
    file.ReadAt(0, image.image_.Bytes());
    file.Close();
    return image;
  }

  const UopContainer layout = ReadUopContainer(path, size, ReaderOf(file), facet);
  // The buffer starts zero-filled at the flat size; entry i fills the bytes from i * EntryBytes,
  // its unpacked size long, and `stored` is reused across compressed entries.
  image.image_ = LargeBuffer(static_cast<std::size_t>(layout.mulBytes));
  std::vector<std::byte> stored;
  for (std::size_t i = 0; i < layout.mapEntries.size(); ++i) {
    const UopEntry& e = layout.MapEntry(i);
    const std::span<std::byte> out = image.image_.Bytes().subspan(i * EntryBytes, e.unpackedSize);
    if (e.compression == UopEntryLayout::Uncompressed) {
      file.ReadAt(e.DataStart(), out);
    } else {
      stored.resize(e.storedSize);
      file.ReadAt(e.DataStart(), stored);
      Unpack(path, layout.facet, i, stored, out);
    }
  }
  // Read while the file is still open, so the image can later be written as a container like this
  // one.
  image.form_.container_ = TemplateOf(file, layout);
  file.Close();
  return image;
}

MapImage MapImage::Blank(std::uint64_t mulBytes) {
  MapImage image;
  image.image_ = LargeBuffer(static_cast<std::size_t>(mulBytes));
  return image;
}

MapImage MapImage::BlankContainer(int facet, std::uint64_t mulBytes) {
  MapImage image = Blank(mulBytes);
  image.form_ = MapForm::NewContainer(facet);
  return image;
}

void MapImage::Resize(std::uint64_t mulBytes) { image_.Resize(static_cast<std::size_t>(mulBytes)); }

// The same facet keeps the loaded template and its kept bytes; only a different facet starts a
// fresh container form.
void MapImage::ConvertTo(MapFileKind kind, int facet) {
  if (kind == MapFileKind::Mul) {
    form_ = MapForm();
  } else if (form_.Facet() != facet) {
    form_ = MapForm::NewContainer(facet);
  }
}

// ---------------------------------------------------------------------------------------------

DirectMapFile::DirectMapFile(std::unique_ptr<DirectFile> owned, DirectFile* file)
    : owned_(std::move(owned)), file_(file) {}

// The source keeps no file and no pending journal, so its destructor neither recomputes checksums
// nor releases stops.
DirectMapFile::DirectMapFile(DirectMapFile&& other) noexcept
    : owned_(std::move(other.owned_)),
      file_(std::exchange(other.file_, nullptr)),
      container_(std::exchange(other.container_, std::nullopt)),
      written_(std::exchange(other.written_, {})),
      inPlace_(std::exchange(other.inPlace_, false)),
      pending_(std::exchange(other.pending_, std::nullopt)),
      unpacked_(std::exchange(other.unpacked_, {})),
      unpackedEntry_(std::exchange(other.unpackedEntry_, -1)) {}

DirectMapFile& DirectMapFile::operator=(DirectMapFile&& other) noexcept {
  if (this != &other) {
    // This object's own checksums and stop hold are settled first, while file_ still points at its
    // own file.
    MendQuietly();
    DropPending();
    owned_ = std::move(other.owned_);
    file_ = std::exchange(other.file_, nullptr);
    container_ = std::exchange(other.container_, std::nullopt);
    written_ = std::exchange(other.written_, {});
    inPlace_ = std::exchange(other.inPlace_, false);
    pending_ = std::exchange(other.pending_, std::nullopt);
    unpacked_ = std::exchange(other.unpacked_, {});
    unpackedEntry_ = std::exchange(other.unpackedEntry_, -1);
  }
  return *this;
}

// When mending succeeds with a journal pending, UpdateChecksums has already removed it; when it
// fails, the journal stays on the disk for the next command and only the stop hold is released.
DirectMapFile::~DirectMapFile() {
  MendQuietly();
  DropPending();
}

// Pairs with the HoldStops in ExpectWrites: stops are held once while any journal is pending and
// released once.
void DirectMapFile::DropPending() noexcept {
  if (!pending_) return;
  pending_.reset();
  platform::ReleaseStops();
}

// Any error is swallowed, since this runs from the destructor and move assignment.
void DirectMapFile::MendQuietly() noexcept {
  // A run that stopped halfway still leaves every entry it wrote with a matching checksum.
  try {
    if (file_ != nullptr && file_->IsOpen()) UpdateChecksums();
  } catch (...) {
  }
}

DirectMapFile DirectMapFile::Open(const std::string& path, OpenMode mode,
                                  const std::string& operation, std::optional<int> facet,
                                  OpenFailure failure) {
  auto owned = std::make_unique<DirectFile>(DirectFile::Open(path, mode, operation, failure));
  DirectFile* file = owned.get();
  DirectMapFile map(std::move(owned), file);
  map.Examine(mode, facet);
  // Only a container opened for writing journals its checksums; writes to a MUL file go straight
  // to the file.
  map.inPlace_ = mode == OpenMode::ReadWrite && map.container_.has_value();
  return map;
}

DirectMapFile DirectMapFile::OpenToRead(const std::string& path, std::optional<int> facet) {
  return Open(path, OpenMode::ReadOnly, "Load", facet, OpenFailure::CannotOpen);
}

// The caller keeps owning `file`, which must outlive the map; inPlace_ stays false, so writes
// through an attached map write no journal.
DirectMapFile DirectMapFile::Attach(DirectFile& file, OpenMode mode, std::optional<int> facet) {
  DirectMapFile map(nullptr, &file);
  map.Examine(mode, facet);
  return map;
}

DirectMapFile DirectMapFile::CreateIn(DirectFile& file, MapFileKind kind, int facet,
                                      std::uint64_t mulBytes) {
  DirectMapFile map(nullptr, &file);
  // Emptying first makes every byte that follows zero, whatever the file held.
  file.Truncate(0);
  if (kind == MapFileKind::Mul) {
    file.Truncate(mulBytes);
    return map;
  }
  // The entries' data are zero in the emptied file; only the header and tables are written.
  const UopPlan plan =
      PlanUopContainer(FreshUopTemplate(facet), mulBytes,
                       [](std::uint64_t, std::uint64_t size) { return ZeroAdler32(size); });
  file.Truncate(plan.layout.fileBytes);
  for (const UopPiece& piece : plan.pieces) {
    if (!piece.mapData) file.WriteAt(piece.offset, piece.bytes);
  }
  map.container_ = plan.layout;
  // Nothing is marked written: the stored checksums already match the zero data.
  map.written_.assign(plan.layout.mapEntries.size(), false);
  return map;
}

void DirectMapFile::Examine(OpenMode mode, std::optional<int> facet) {
  const std::uint64_t size = file_->Size();
  if (!IsContainer(*file_, size)) return;
  container_ = ReadUopContainer(file_->Path(), size, ReaderOf(*file_), facet);
  if (mode == OpenMode::ReadWrite && container_->AnyMapEntryCompressed()) {
    throw InputRefused(Quoted(file_->Path()) +
                       " holds compressed map entries, which cannot be changed in place. "
                       "Work on it in memory instead.");
  }
  written_.assign(container_->mapEntries.size(), false);
}

std::uint64_t DirectMapFile::Size() const {
  return container_ ? container_->mulBytes : file_->Size();
}

void DirectMapFile::ForEachPart(
    std::uint64_t offset, std::size_t size, const char* what,
    const std::function<void(std::size_t, std::uint64_t, std::size_t, std::size_t)>& part) const {
  // Subtracts rather than adds, so a huge offset plus size cannot wrap round and pass the check.
  if (offset > container_->mulBytes || size > container_->mulBytes - offset) {
    throw IoError(std::string(what) + " " + Quoted(file_->Path()) +
                  " failed. Past the end of the map (offset " + std::to_string(offset) + ", " +
                  std::to_string(size) + " bytes)");
  }
  std::size_t done = 0;
  // Splits the range at entry borders; the callback gets the entry, the offset inside it, the
  // offset in the caller's buffer and the length. With offset 2 * EntryBytes - 10, size 30 and
  // full entries, it calls (1, EntryBytes - 10, 0, 10) and then (2, 0, 10, 20).
  while (done < size) {
    const std::uint64_t at = offset + done;
    const auto entry = static_cast<std::size_t>(at / EntryBytes);
    const std::uint64_t within = at % EntryBytes;
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(size - done, container_->MapEntry(entry).unpackedSize - within));
    part(entry, within, done, length);
    done += length;
  }
}

void DirectMapFile::ReadAt(std::uint64_t offset, std::span<std::byte> out) const {
  if (!container_) return file_->ReadAt(offset, out);
  ForEachPart(offset, out.size(), "Reading from",
              [&](std::size_t entry, std::uint64_t within, std::size_t at, std::size_t length) {
                const UopEntry& e = container_->MapEntry(entry);
                const auto to = out.subspan(at, length);
                if (e.compression == UopEntryLayout::Uncompressed) {
                  file_->ReadAt(e.DataStart() + within, to);
                  return;
                }
                // A compressed entry is unpacked whole and kept in unpacked_, so reads walking
                // through it unpack it only once.
                if (unpackedEntry_ != static_cast<std::int64_t>(entry)) {
                  std::vector<std::byte> stored(e.storedSize);
                  file_->ReadAt(e.DataStart(), stored);
                  unpacked_.resize(e.unpackedSize);
                  // Invalidated first, so a failed Unpack leaves no half-filled buffer marked as
                  // this entry.
                  unpackedEntry_ = -1;
                  Unpack(file_->Path(), container_->facet, entry, stored, unpacked_);
                  unpackedEntry_ = static_cast<std::int64_t>(entry);
                }
                std::memcpy(to.data(), unpacked_.data() + within, length);
              });
}

void DirectMapFile::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  if (!container_) return file_->WriteAt(offset, data);
  // The journal naming the range is on the disk before its first byte changes.
  ExpectWrites(offset, data.size());
  // While a journal is pending, stops are held; a stop request becomes an error here, between two
  // writes, with the journal still naming every entry touched so far.
  if (pending_ && platform::StopPending()) {
    throw IoError("Writing to " + Quoted(file_->Path()) +
                  " stopped: the program was asked to stop. The entries written so far keep "
                  "matching checksums.");
  }
  ForEachPart(offset, data.size(), "Writing to",
              [&](std::size_t entry, std::uint64_t within, std::size_t at, std::size_t length) {
                const UopEntry& e = container_->MapEntry(entry);
                if (e.compression != UopEntryLayout::Uncompressed) {
                  throw IoError("Writing to " + Quoted(file_->Path()) +
                                " failed. Its map entries are compressed");
                }
                // Marked before writing, so an entry whose write fails partway still gets its
                // checksum recomputed.
                written_[entry] = true;
                file_->WriteAt(e.DataStart() + within, data.subspan(at, length));
              });
}

// For each marked entry, reads its stored bytes, computes the Adler-32 and writes it into the
// entry's table row, on the disk and in container_, then clears the mark.
void DirectMapFile::UpdateChecksums() {
  if (!container_) return;
  std::vector<std::byte> data;
  for (std::size_t i = 0; i < written_.size(); ++i) {
    if (!written_[i]) continue;
    const UopEntry& e = container_->MapEntry(i);
    data.resize(e.storedSize);
    file_->ReadAt(e.DataStart(), data);
    std::array<std::byte, 4> field{};
    WriteU32LE(field.data(), UopAdler32(data));
    file_->WriteAt(e.rowOffset + UopEntryLayout::AdlerOffset, field);
    const UopContainer::Place place = container_->mapEntries[i];
    container_->tables[place.table].rows[place.row].adler = ReadU32LE(field.data());
    written_[i] = false;
  }
  if (pending_) {
    // On the disk before the journal that asks for them goes.
    file_->Sync();
    pending_->journal.Remove();
    DropPending();
  }
}

void DirectMapFile::ExpectWrites(std::uint64_t offset, std::uint64_t size) {
  // Only a container opened read-write journals; empty writes and writes starting past the map
  // need none.
  if (!inPlace_ || size == 0 || offset >= container_->mulBytes) return;
  const std::size_t entries = container_->mapEntries.size();
  std::size_t first = static_cast<std::size_t>(offset / EntryBytes);
  std::size_t last =
      std::min(static_cast<std::size_t>((offset + size - 1) / EntryBytes), entries - 1);
  // A write inside the pending range needs no new journal. With pending [2, 3], a write over entry
  // 5 writes one for [2, 5] under the same name, replacing the file; the old Journal object is
  // dropped without Remove.
  if (pending_ && first >= pending_->first && last <= pending_->last) return;
  if (pending_) {
    first = std::min(first, pending_->first);
    last = std::max(last, pending_->last);
  }
  JournalContents contents;
  contents.checksums.push_back({ResolveWriteTarget(file_->Path()), container_->facet, first, last});
  Journal journal(JournalKind::Checksums, std::move(contents));
  // Stops are held only when the first journal begins; a widened one keeps that hold.
  if (!pending_) platform::HoldStops();
  pending_ = Pending{std::move(journal), first, last};
}

void DirectMapFile::RecomputeChecksums(std::size_t first, std::size_t last) {
  if (!container_) return;
  // Marks [first, last], clamped to the entries the container has, whether or not they were
  // written here, then recomputes them; a journal's Finish relies on this.
  for (std::size_t i = first; i <= last && i < written_.size(); ++i) written_[i] = true;
  UpdateChecksums();
  file_->Sync();
}

// The kept bytes are read from the file now, so they match what is on the disk.
MapForm DirectMapFile::Form() const {
  MapForm form;
  if (container_) form.container_ = TemplateOf(*file_, *container_);
  return form;
}

void DirectMapFile::Close() {
  UpdateChecksums();
  // An attached file stays open for its owner.
  if (owned_) owned_->Close();
}

}  // namespace quorvane
