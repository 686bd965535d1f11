#pragma once

// A map file of either kind behind one interface: a MUL file is its own MUL image; a UOP
// container holds the image in its map entries and keeps everything else it holds. Engines reach
// map files only through this, in whole-file mode (MapImage) or in direct mode (DirectMapFile);
// a new map file is written around its image by its form (core/mapform.hpp). Statics and index
// files stay MUL and are reached as plain files.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/journal.hpp"
#include "core/largebuffer.hpp"
#include "core/mapform.hpp"
#include "core/uop.hpp"
#include "core/uopname.hpp"

namespace quorvane {

struct MapFileSummary {
  MapFileKind kind = MapFileKind::Mul;
  int facet = -1;              // a container's map number
  std::uint64_t mulBytes = 0;  // length of the MUL image
  std::uint64_t fileBytes = 0;
};

// What a map file holds, from its header and tables only; `facet` picks the map of a container
// as for MapImage::Load. A file that cannot be opened is an IoError; a damaged container, or a
// ".uop" name without the magic, is InputRefused.
MapFileSummary ExamineMapFile(const std::string& path, std::optional<int> facet = std::nullopt);

// A map is whole blocks of 196 bytes, whatever its name says: a text file or a cut-short copy
// named map0.mul is refused (InputRefused) naming the file and what it holds, before any
// command takes it for a map of some size. An empty map is no map either.
void CheckWholeBlocks(const std::string& path, const MapFileSummary& summary);

// Whole-file mode: the map's MUL image in memory, written back in the file's own form.
class MapImage {
 public:
  MapImage() = default;

  // Loads a map file of either kind; bytes past the map's geometry are part of the image. For
  // a container, `facet` picks the map it holds (the first of map0 to map9 otherwise). Throws
  // IoError for a file that cannot be read and InputRefused for a damaged container.
  static MapImage Load(const std::string& path, std::optional<int> facet = std::nullopt);
  // A zero image of the given length, as a MUL file or as a new container of map n.
  static MapImage Blank(std::uint64_t mulBytes);
  static MapImage BlankContainer(int facet, std::uint64_t mulBytes);

  MapFileKind Kind() const { return form_.Kind(); }
  int Facet() const { return form_.Facet(); }

  std::span<std::byte> Bytes() noexcept { return image_.Bytes(); }
  std::span<const std::byte> Bytes() const noexcept { return image_.Bytes(); }
  std::uint64_t Size() const noexcept { return image_.Size(); }
  // New bytes are zero.
  void Resize(std::uint64_t mulBytes);

  // Makes the image a plain MUL file, or a new container of map n (a container of map n
  // already stays as it is).
  void ConvertTo(MapFileKind kind, int facet = -1);

  // The length of the file WriteTo writes.
  std::uint64_t FileBytes() const { return form_.FileBytes(Size()); }
  // The file's bytes in its own form. An empty image cannot be a container (InputRefused).
  void WriteTo(const ByteSink& sink) const { form_.Write(Bytes(), sink); }

 private:
  LargeBuffer image_;
  MapForm form_;
};

// Direct mode: reads and writes by MUL offset in the file itself. In a container an offset is
// found in its map entry, written in place, and every entry written to gets its Adler-32 brought
// up to date by UpdateChecksums, Close or the destructor; nothing else of the container changes.
// A container whose map entries are compressed can be read but not written (InputRefused when
// opened for writing).
//
// A container opened by path for writing is changed in place: before the first write a journal
// names the entries about to change, so that a kill leaves the next command to bring their
// checksums up to date, and stop signals wait until they are. A write that finds a stop waiting
// throws IoError, and the unwinding brings the checksums up to date before the stop ends the
// program.
class DirectMapFile {
 public:
  // Opens a map file of either kind. A file that cannot be opened is reported as `failure`
  // asks (FileOpenError carrying the operation name unless told otherwise); a damaged container
  // or a ".uop" name without the magic is InputRefused.
  static DirectMapFile Open(const std::string& path, OpenMode mode, const std::string& operation,
                            std::optional<int> facet = std::nullopt,
                            OpenFailure failure = OpenFailure::Reported);
  // Opens a map file of either kind to read it through, as whole-file work does: a file that
  // cannot be opened is an IoError, as for MapImage::Load.
  static DirectMapFile OpenToRead(const std::string& path, std::optional<int> facet = std::nullopt);
  // The same over a file opened elsewhere, which must stay open while this is used.
  static DirectMapFile Attach(DirectFile& file, OpenMode mode,
                              std::optional<int> facet = std::nullopt);
  // Lays out a new map file of `mulBytes` zero bytes in an empty file opened for writing: a MUL
  // file, or a container of map n with all its entries. The MUL bytes are then written through
  // WriteAt.
  static DirectMapFile CreateIn(DirectFile& file, MapFileKind kind, int facet,
                                std::uint64_t mulBytes);

  DirectMapFile(DirectMapFile&&) noexcept;
  DirectMapFile& operator=(DirectMapFile&&) noexcept;
  DirectMapFile(const DirectMapFile&) = delete;
  DirectMapFile& operator=(const DirectMapFile&) = delete;
  ~DirectMapFile();

  MapFileKind Kind() const { return container_ ? MapFileKind::Uop : MapFileKind::Mul; }
  int Facet() const { return container_ ? container_->facet : -1; }
  // Length of the MUL image.
  std::uint64_t Size() const;
  // Every byte asked for must be in the image (IoError otherwise, as past a file's end).
  void ReadAt(std::uint64_t offset, std::span<std::byte> out) const;
  // A MUL file grows as a file does; a container's image does not (IoError past its end).
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data);
  void UpdateChecksums();
  // Journals the entries that the MUL bytes [offset, offset + size) lie in before any of them is
  // written, so that a change of many entries writes its journal once instead of growing it.
  void ExpectWrites(std::uint64_t offset, std::uint64_t size);
  // Recomputes the checksums of map entries first to last (those past the end left out) and
  // puts them on the disk: what a journal left by a stopped command asks for.
  void RecomputeChecksums(std::size_t first, std::size_t last);
  // The file's form, to write a file like it; reads what a container holds besides the map.
  MapForm Form() const;
  // Brings the checksums up to date, then closes a file this opened.
  void Close();

  const std::string& Path() const { return file_->Path(); }
  // The container as it stands, nothing for a MUL file.
  const UopContainer* Container() const { return container_ ? &*container_ : nullptr; }

 private:
  DirectMapFile(std::unique_ptr<DirectFile> owned, DirectFile* file);
  void Examine(OpenMode mode, std::optional<int> facet);
  void MendQuietly() noexcept;
  // Gives back the stops held for a journal, which stays on the disk.
  void DropPending() noexcept;
  // Calls part(entry, offset in entry, offset in the span, length) for each entry the MUL
  // bytes [offset, offset + size) touch.
  void ForEachPart(
      std::uint64_t offset, std::size_t size, const char* what,
      const std::function<void(std::size_t, std::uint64_t, std::size_t, std::size_t)>& part) const;

  std::unique_ptr<DirectFile> owned_;
  DirectFile* file_ = nullptr;
  std::optional<UopContainer> container_;
  std::vector<bool> written_;  // entries whose checksum is out of date
  bool inPlace_ = false;       // a container opened by path for writing
  // The journal of entries about to change in place, while stops are held for it.
  struct Pending {
    Journal journal;
    std::size_t first;
    std::size_t last;
  };
  std::optional<Pending> pending_;
  // A compressed entry unpacked for reading; reads in one entry follow each other.
  mutable std::vector<std::byte> unpacked_;
  mutable std::int64_t unpackedEntry_ = -1;
};

}  // namespace quorvane
