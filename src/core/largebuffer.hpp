#pragma once

#include <cstddef>
#include <span>

namespace quorvane {

// Memory for a whole map, statics file or index table, mapped straight from the system: it starts
// zero-filled, and is backed by huge pages where the system offers them, which makes the first
// touch of tens of megabytes many times cheaper than page by page. Throws std::bad_alloc.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(std::size_t size);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  std::byte* Data() noexcept { return data_; }
  const std::byte* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }
  std::span<std::byte> Bytes() noexcept { return {data_, size_}; }
  std::span<const std::byte> Bytes() const noexcept { return {data_, size_}; }

  // Gives the memory back before the owner goes.
  void Release() noexcept;

  // Grows or shrinks, keeping the bytes that stay; new bytes are zero.
  void Resize(std::size_t size);

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace quorvane
