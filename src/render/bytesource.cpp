#include "render/bytesource.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/errors.hpp"
#include "core/mapfile.hpp"

namespace quorvane {

FileByteSource::FileByteSource(DirectFile file, WhenCutShort cutShort)
    : file_(std::move(file)), size_(file_.Size()), cutShort_(cutShort) {}

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path,
                                                     const std::string& operation,
                                                     WhenCutShort cutShort) {
  return std::make_unique<FileByteSource>(DirectFile::Open(path, OpenMode::ReadOnly, operation),
                                          cutShort);
}

std::string ChangedWhileReadMessage(const std::string& path) {
  return Quoted(path) + " changed while it was read: another program changed its length.";
}

std::size_t FileByteSource::ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const {
  if (offset >= size_ || out.empty()) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  const std::size_t got = file_.ReadUpToAt(offset, out.first(wanted));
  // Every byte below the length the file had when it was opened was there then.
  if (got < wanted && cutShort_ == WhenCutShort::Fails) {
    throw IoError(ChangedWhileReadMessage(file_.Path()));
  }
  return got;
}

void FileByteSource::CheckUnchanged() const {
  if (file_.Size() != size_) throw IoError(ChangedWhileReadMessage(file_.Path()));
}

MemoryByteSource::MemoryByteSource(std::vector<std::byte> bytes)
    : owned_(std::move(bytes)), bytes_(owned_) {}

MemoryByteSource::MemoryByteSource(std::span<const std::byte> bytes) : bytes_(bytes) {}

std::size_t MemoryByteSource::ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const {
  if (offset >= bytes_.size()) return 0;
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
  if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
  return count;
}

namespace {

// A map in a container, its entries stored as they are: each read goes to the entries it
// touches with positional reads, which need no lock between threads.
class ContainerByteSource final : public ByteSource {
 public:
  ContainerByteSource(DirectMapFile map, WhenCutShort cutShort)
      : map_(std::move(map)),
        fileBytes_(RegularFileSize(map_.Path()).value_or(0)),
        cutShort_(cutShort) {}

  std::uint64_t Size() const override { return map_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    if (offset >= map_.Size() || out.empty()) return 0;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), map_.Size() - offset));
    try {
      map_.ReadAt(offset, out.first(count));
    } catch (const IoError&) {
      // The container's tables were read when it was opened; an entry they place inside the
      // file that is now past its end was cut off by another program.
      if (cutShort_ == WhenCutShort::Fails) CheckUnchanged();
      throw;
    }
    return count;
  }
  void CheckUnchanged() const override {
    if (RegularFileSize(map_.Path()).value_or(0) != fileBytes_) {
      throw IoError(ChangedWhileReadMessage(map_.Path()));
    }
  }

 private:
  DirectMapFile map_;
  std::uint64_t fileBytes_;
  WhenCutShort cutShort_;
};

// A map whose entries are compressed: unpacked once, whole, as threads cannot share the
// unpacking of one entry at a time.
class ImageByteSource final : public ByteSource {
 public:
  explicit ImageByteSource(MapImage image) : image_(std::move(image)), bytes_(image_.Bytes()) {}

  std::uint64_t Size() const override { return bytes_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    return bytes_.ReadUpTo(offset, out);
  }

 private:
  MapImage image_;
  MemoryByteSource bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileBytes(const std::string& path, const std::string& operation,
                                          WhenCutShort cutShort) {
  return FileByteSource::Open(path, operation, cutShort);
}

std::unique_ptr<ByteSource> OpenMapBytes(const std::string& path, WhenCutShort cutShort) {
  DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadOnly, "Read map");
  if (map.Kind() == MapFileKind::Mul) {
    map.Close();
    return OpenFileBytes(path, "Read map", cutShort);
  }
  if (map.Container()->AnyMapEntryCompressed()) {
    map.Close();
    return std::make_unique<ImageByteSource>(MapImage::Load(path));
  }
  return std::make_unique<ContainerByteSource>(std::move(map), cutShort);
}

}  // namespace quorvane
