#include "core/largebuffer.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

constexpr std::size_t PageSize = 4096;

std::size_t Rounded(std::size_t size) { return (size + PageSize - 1) / PageSize * PageSize; }

std::byte* Map(std::size_t bytes) {
  std::byte* p = platform::AllocatePages(bytes);
  if (p == nullptr) throw std::bad_alloc();
  // Only advice: without huge pages the buffer works the same, page by page.
  platform::AdviseLargePages(p, bytes);
  return p;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size), mapped_(Rounded(size)) {
  if (mapped_ > 0) data_ = Map(mapped_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() noexcept {
  platform::FreePages(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

void LargeBuffer::Resize(std::size_t size) {
  if (size <= mapped_) {
    // Bytes past the size are zero in a fresh mapping; keep them so after a shrink.
    if (size < size_) std::memset(data_ + size, 0, size_ - size);
    size_ = size;
    return;
  }
  LargeBuffer bigger(std::max(size, mapped_ * 2));
  if (size_ > 0) std::memcpy(bigger.data_, data_, size_);
  bigger.size_ = size;
  *this = std::move(bigger);
}

}  // namespace quorvane
