#include "render/bytesource.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "core/mapfile.hpp"

namespace quorvane {

FileByteSource::FileByteSource(DirectFile file) : file_(std::move(file)), size_(file_.Size()) {}

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path,
                                                     const std::string& operation) {
  return std::make_unique<FileByteSource>(DirectFile::Open(path, OpenMode::ReadOnly, operation));
}

std::size_t FileByteSource::ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const {
  if (offset >= size_ || out.empty()) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  return file_.ReadUpToAt(offset, out.first(wanted));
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

// A file shown whole from the system's cache.
class ViewByteSource final : public ByteSource {
 public:
  explicit ViewByteSource(FileView view) : view_(std::move(view)), bytes_(view_.Bytes()) {}

  std::uint64_t Size() const override { return bytes_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    return bytes_.ReadUpTo(offset, out);
  }
  std::span<const std::byte> InMemory() const override { return bytes_.InMemory(); }

 private:
  FileView view_;
  MemoryByteSource bytes_;
};

// A map in a container, its entries stored as they are: each read goes to the entries it
// touches with positional reads, which need no lock between threads.
class ContainerByteSource final : public ByteSource {
 public:
  explicit ContainerByteSource(DirectMapFile map) : map_(std::move(map)) {}

  std::uint64_t Size() const override { return map_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    if (offset >= map_.Size() || out.empty()) return 0;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), map_.Size() - offset));
    map_.ReadAt(offset, out.first(count));
    return count;
  }

 private:
  DirectMapFile map_;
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
                                          ReadAccess access) {
  DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, operation);
  if (access == ReadAccess::View) {
    if (std::optional<FileView> view = FileView::Mapped(file)) {
      return std::make_unique<ViewByteSource>(std::move(*view));
    }
  }
  return std::make_unique<FileByteSource>(std::move(file));
}

std::unique_ptr<ByteSource> OpenMapBytes(const std::string& path, ReadAccess access) {
  DirectMapFile map = DirectMapFile::Open(path, OpenMode::ReadOnly, "Read map");
  if (map.Kind() == MapFileKind::Mul) {
    map.Close();
    return OpenFileBytes(path, "Read map", access);
  }
  if (map.Container()->AnyMapEntryCompressed()) {
    map.Close();
    return std::make_unique<ImageByteSource>(MapImage::Load(path));
  }
  return std::make_unique<ContainerByteSource>(std::move(map));
}

}  // namespace quorvane
