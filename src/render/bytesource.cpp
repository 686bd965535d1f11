#include "render/bytesource.hpp"

#include <algorithm>
#include <cstring>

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

std::unique_ptr<ByteSource> OpenMapBytes(const std::string& path) {
  return FileByteSource::Open(path, "Read map");
}

}  // namespace quorvane
