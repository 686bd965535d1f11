#pragma once

#include <cstddef>
#include <span>

namespace quorvane {

// A large buffer that starts with every byte zero, for a map built whole in memory. It asks the
// system for large pages where it can: filling a map-sized buffer page by page otherwise costs
// more than writing the file. Throws std::bad_alloc when the memory cannot be had.
class ZeroBuffer {
 public:
  explicit ZeroBuffer(std::size_t size);
  ZeroBuffer(const ZeroBuffer&) = delete;
  ZeroBuffer& operator=(const ZeroBuffer&) = delete;
  ~ZeroBuffer();

  std::byte* Data() noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }
  std::span<std::byte> Bytes() noexcept { return {data_, size_}; }
  // Gives the memory back before the owner goes.
  void Release() noexcept;

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quorvane
