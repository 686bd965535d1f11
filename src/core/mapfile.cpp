#include "core/mapfile.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "core/errors.hpp"
#include "core/filepaths.hpp"
#include "core/interrupt.hpp"
#include "core/layout.hpp"
#include "core/platform/platform.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

constexpr std::uint64_t EntryBytes = UopMapLayout::EntryBytes;

std::string BaseNameOf(std::string_view path) { return NameOf(std::string(path)); }

// Adler-32 of `size` zero bytes: the first sum stays 1 and the second counts the bytes.
std::uint32_t ZeroAdler32(std::uint64_t size) {
  return static_cast<std::uint32_t>((size % 65521) << 16) | 1u;
}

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
  if (rc != Z_OK || length != out.size()) {
    RefuseUopContainer(path, "entry " + UopMapEntryName(facet, index) +
                                 " cannot be unpacked with zlib (" +
                                 (rc != Z_OK ? std::string(zError(rc)) : "too short") + ")");
  }
}

DirectFile OpenToLoad(const std::string& path) {
  try {
    return DirectFile::Open(path, OpenMode::ReadOnly, "Load");
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot open file");
  }
}

// What a container holds besides its map's stored data, to write a container like it.
UopTemplate TemplateOf(const DirectFile& file, const UopContainer& layout) {
  UopTemplate form;
  form.layout = layout;
  for (const auto& [from, to] : UopKeptRanges(layout)) {
    UopKeptBytes kept{from, std::vector<std::byte>(static_cast<std::size_t>(to - from))};
    file.ReadAt(from, kept.bytes);
    form.kept.push_back(std::move(kept));
  }
  return form;
}

}  // namespace

bool HasUopName(std::string_view path) {
  const std::string name = AsciiLower(BaseNameOf(path));
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".uop") == 0;
}

bool StartsWithUopMagic(const std::string& path) {
  try {
    const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Examine map");
    std::array<std::byte, 4> magic{};
    return file.ReadUpToAt(0, magic) == magic.size() && StartsWithUopMagic(magic);
  } catch (const QuorvaneError&) {
    return false;
  }
}

std::optional<int> FacetNumberOfUopName(std::string_view path) {
  const std::string name = AsciiLower(BaseNameOf(path));
  constexpr std::string_view Before = "map", After = "legacymul.uop";
  if (name.size() != Before.size() + 1 + After.size() || !name.starts_with(Before) ||
      !name.ends_with(After)) {
    return std::nullopt;
  }
  const char digit = name[Before.size()];
  if (digit < '0' || digit > '9') return std::nullopt;
  return digit - '0';
}

std::string UopFileName(int facet) { return "map" + std::to_string(facet) + "LegacyMUL.uop"; }

MapFileSummary ExamineMapFile(const std::string& path, std::optional<int> facet) {
  try {
    const DirectMapFile file = DirectMapFile::Open(path, OpenMode::ReadOnly, "Examine map", facet);
    MapFileSummary summary;
    summary.kind = file.Kind();
    summary.facet = file.Facet();
    summary.mulBytes = file.Size();
    summary.fileBytes = file.Container() ? file.Container()->fileBytes : file.Size();
    return summary;
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot open file");
  }
}

// ---------------------------------------------------------------------------------------------

MapForm MapForm::NewContainer(int facet) {
  MapForm form;
  form.container_ = FreshUopTemplate(facet);
  return form;
}

UopPlan MapForm::Plan(std::uint64_t mulBytes, const UopChecksum& checksum) const {
  return PlanUopContainer(*container_, mulBytes, checksum);
}

std::uint64_t MapForm::FileBytes(std::uint64_t mulBytes) const {
  if (!container_) return mulBytes;
  return Plan(mulBytes, [](std::uint64_t, std::uint64_t) { return 0u; }).layout.fileBytes;
}

void MapForm::Write(std::span<const std::byte> image, const ByteSink& sink) const {
  if (!container_) {
    sink(0, image);
    return;
  }
  const UopPlan plan = Plan(image.size(), [&](std::uint64_t offset, std::uint64_t size) {
    return UopAdler32(
        image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
  });
  for (const UopPiece& piece : plan.pieces) {
    if (piece.mapData) {
      sink(piece.offset, image.subspan(static_cast<std::size_t>(piece.mulOffset),
                                       static_cast<std::size_t>(piece.size)));
    } else {
      sink(piece.offset, piece.bytes);
    }
  }
}

namespace {

// Runs a map's windows through two threads: the caller's fills the next window while a second
// one hands the last to the sink, so that making the bytes and writing them overlap. A few
// windows are in flight at most; the first error on either side stops both and is rethrown.
class WindowPipeline {
 public:
  explicit WindowPipeline(const ByteSink& sink) : sink_(sink), writer_(StartWriter()) {}
  WindowPipeline(const WindowPipeline&) = delete;
  WindowPipeline& operator=(const WindowPipeline&) = delete;
  // Without Finish, the run has failed: windows still queued are dropped, not written.
  ~WindowPipeline() {
    {
      const std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    Stop();
  }

  // A free window of `size` bytes for the caller to fill and pass to Put.
  std::size_t Take(std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || !free_.empty(); });
    Rethrow();
    const std::size_t slot = free_.back();
    free_.pop_back();
    lock.unlock();
    windows_[slot].bytes.resize(size);
    return slot;
  }

  std::span<std::byte> Bytes(std::size_t slot) { return windows_[slot].bytes; }

  // Queues a window from Take for the sink at `fileOffset`; `checksum`, when given, receives
  // its Adler-32, taken on the writing thread.
  void Put(std::size_t slot, std::uint64_t fileOffset, std::uint32_t* checksum) {
    const std::lock_guard lock(mutex_);
    windows_[slot].fileOffset = fileOffset;
    windows_[slot].checksum = checksum;
    queued_.push_back(slot);
    changed_.notify_all();
  }

  // Waits until every queued window is written; rethrows the first error.
  void Finish() {
    Stop();
    const std::lock_guard lock(mutex_);
    Rethrow();
  }

 private:
  struct Window {
    std::vector<std::byte> bytes;
    std::uint64_t fileOffset = 0;
    std::uint32_t* checksum = nullptr;
  };

  // The writing thread is started with the stop signals held, which it keeps: a stop is then
  // always taken by the calling thread, which holds it back while it puts files in place.
  std::thread StartWriter() {
    const StopSignalsHeld held;
    return std::thread([this] { Drain(); });
  }

  void Drain() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return failure_ || done_ || !queued_.empty(); });
      if (failure_ || abandoned_ || queued_.empty()) return;
      const std::size_t slot = queued_.front();
      queued_.pop_front();
      lock.unlock();
      Window& w = windows_[slot];
      try {
        if (w.checksum != nullptr) *w.checksum = UopAdler32(w.bytes);
        sink_(w.fileOffset, w.bytes);
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        changed_.notify_all();
        return;
      }
      lock.lock();
      free_.push_back(slot);
      changed_.notify_all();
    }
  }

  void Stop() noexcept {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
      changed_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
  }

  void Rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

  const ByteSink& sink_;
  std::array<Window, 3> windows_;
  std::vector<std::size_t> free_ = {0, 1, 2};
  std::deque<std::size_t> queued_;
  std::exception_ptr failure_;
  bool done_ = false;
  bool abandoned_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread writer_;  // last: it starts once everything above is in place
};

}  // namespace

void MapForm::Write(std::uint64_t mulBytes, const MulSource& source, const ByteSink& sink) const {
  // The tables hold the entries' checksums, which are known only once the entries are written:
  // the data goes first. The writing thread fills these in, so they outlive the pipeline.
  std::vector<std::uint32_t> checksums;
  WindowPipeline pipeline(sink);
  if (!container_) {
    // A MUL file goes out in windows of the size a container's entries have.
    for (std::uint64_t at = 0; at < mulBytes; at += EntryBytes) {
      const std::size_t slot =
          pipeline.Take(static_cast<std::size_t>(std::min(EntryBytes, mulBytes - at)));
      source(at, pipeline.Bytes(slot));
      pipeline.Put(slot, at, nullptr);
    }
    pipeline.Finish();
    return;
  }
  // A plan's layout does not depend on the checksums.
  const UopPlan layout = Plan(mulBytes, [](std::uint64_t, std::uint64_t) { return 0u; });
  checksums.resize((mulBytes + EntryBytes - 1) / EntryBytes);
  for (const UopPiece& piece : layout.pieces) {
    if (!piece.mapData) continue;
    const std::size_t slot = pipeline.Take(static_cast<std::size_t>(piece.size));
    source(piece.mulOffset, pipeline.Bytes(slot));
    pipeline.Put(slot, piece.offset, &checksums[piece.mulOffset / EntryBytes]);
  }
  pipeline.Finish();
  const UopPlan plan = Plan(mulBytes, [&](std::uint64_t offset, std::uint64_t) {
    return checksums[offset / EntryBytes];
  });
  for (const UopPiece& piece : plan.pieces) {
    if (!piece.mapData) sink(piece.offset, piece.bytes);
  }
}

// ---------------------------------------------------------------------------------------------

MapImage MapImage::Load(const std::string& path, std::optional<int> facet) {
  DirectFile file = OpenToLoad(path);
  const std::uint64_t size = file.Size();
  MapImage image;
  if (!IsContainer(file, size)) {
    image.image_ = LargeBuffer(static_cast<std::size_t>(size));
    file.ReadAt(0, image.image_.Bytes());
    file.Close();
    return image;
  }

  const UopContainer layout = ReadUopContainer(path, size, ReaderOf(file), facet);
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

void MapImage::ConvertTo(MapFileKind kind, int facet) {
  if (kind == MapFileKind::Mul) {
    form_ = MapForm();
  } else if (form_.Facet() != facet) {
    form_ = MapForm::NewContainer(facet);
  }
}

void MapImage::WriteTo(DirectFile& file) const {
  WriteTo([&file](std::uint64_t offset, std::span<const std::byte> bytes) {
    file.WriteAt(offset, bytes);
  });
}

std::vector<std::byte> MapImage::Serialise() const {
  std::vector<std::byte> out(static_cast<std::size_t>(FileBytes()));
  WriteTo([&out](std::uint64_t offset, std::span<const std::byte> bytes) {
    if (!bytes.empty()) std::memcpy(out.data() + offset, bytes.data(), bytes.size());
  });
  return out;
}

void MapImage::Save(const std::string& path) const {
  try {
    AtomicFile out(path, "Save");
    WriteTo(out.File());
    out.Commit();
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot create file");
  }
}

// ---------------------------------------------------------------------------------------------

DirectMapFile::DirectMapFile(std::unique_ptr<DirectFile> owned, DirectFile* file)
    : owned_(std::move(owned)), file_(file) {}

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

DirectMapFile::~DirectMapFile() {
  MendQuietly();
  DropPending();
}

void DirectMapFile::DropPending() noexcept {
  if (!pending_) return;
  pending_.reset();
  platform::ReleaseStops();
}

void DirectMapFile::MendQuietly() noexcept {
  // A run that stopped halfway still leaves every entry it wrote with a matching checksum.
  try {
    if (file_ != nullptr && file_->IsOpen()) UpdateChecksums();
  } catch (...) {
  }
}

DirectMapFile DirectMapFile::Open(const std::string& path, OpenMode mode,
                                  const std::string& operation, std::optional<int> facet) {
  auto owned = std::make_unique<DirectFile>(DirectFile::Open(path, mode, operation));
  DirectFile* file = owned.get();
  DirectMapFile map(std::move(owned), file);
  map.Examine(mode, facet);
  map.inPlace_ = mode == OpenMode::ReadWrite && map.container_.has_value();
  return map;
}

DirectMapFile DirectMapFile::OpenToRead(const std::string& path, std::optional<int> facet) {
  try {
    return Open(path, OpenMode::ReadOnly, "Load", facet);
  } catch (const FileOpenError& e) {
    ThrowAsIoError(e, "Cannot open file");
  }
}

DirectMapFile DirectMapFile::Attach(DirectFile& file, OpenMode mode, std::optional<int> facet) {
  DirectMapFile map(nullptr, &file);
  map.Examine(mode, facet);
  return map;
}

DirectMapFile DirectMapFile::CreateIn(DirectFile& file, MapFileKind kind, int facet,
                                      std::uint64_t mulBytes) {
  DirectMapFile map(nullptr, &file);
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
  if (offset > container_->mulBytes || size > container_->mulBytes - offset) {
    throw IoError(std::string(what) + " " + Quoted(file_->Path()) +
                  " failed. Past the end of the map (offset " + std::to_string(offset) + ", " +
                  std::to_string(size) + " bytes)");
  }
  std::size_t done = 0;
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
                if (unpackedEntry_ != static_cast<std::int64_t>(entry)) {
                  std::vector<std::byte> stored(e.storedSize);
                  file_->ReadAt(e.DataStart(), stored);
                  unpacked_.resize(e.unpackedSize);
                  unpackedEntry_ = -1;
                  Unpack(file_->Path(), container_->facet, entry, stored, unpacked_);
                  unpackedEntry_ = static_cast<std::int64_t>(entry);
                }
                std::memcpy(to.data(), unpacked_.data() + within, length);
              });
}

void DirectMapFile::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  if (!container_) return file_->WriteAt(offset, data);
  ExpectWrites(offset, data.size());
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
                written_[entry] = true;
                file_->WriteAt(e.DataStart() + within, data.subspan(at, length));
              });
}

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
  if (!inPlace_ || size == 0 || offset >= container_->mulBytes) return;
  const std::size_t entries = container_->mapEntries.size();
  std::size_t first = static_cast<std::size_t>(offset / EntryBytes);
  std::size_t last =
      std::min(static_cast<std::size_t>((offset + size - 1) / EntryBytes), entries - 1);
  if (pending_ && first >= pending_->first && last <= pending_->last) return;
  if (pending_) {
    first = std::min(first, pending_->first);
    last = std::max(last, pending_->last);
  }
  JournalContents contents;
  contents.checksums.push_back({ResolveWriteTarget(file_->Path()), container_->facet, first, last});
  Journal journal(JournalKind::Checksums, std::move(contents));
  if (!pending_) platform::HoldStops();
  pending_ = Pending{std::move(journal), first, last};
}

void DirectMapFile::RecomputeChecksums(std::size_t first, std::size_t last) {
  if (!container_) return;
  for (std::size_t i = first; i <= last && i < written_.size(); ++i) written_[i] = true;
  UpdateChecksums();
  file_->Sync();
}

MapForm DirectMapFile::Form() const {
  MapForm form;
  if (container_) form.container_ = TemplateOf(*file_, *container_);
  return form;
}

void DirectMapFile::Close() {
  UpdateChecksums();
  if (owned_) owned_->Close();
}

}  // namespace quorvane
