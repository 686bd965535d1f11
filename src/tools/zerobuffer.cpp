#include "tools/zerobuffer.hpp"

#include <sys/mman.h>

#include <new>

namespace quorvane {

ZeroBuffer::ZeroBuffer(std::size_t size) : size_(size) {
  if (size == 0) return;
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: without large pages the buffer works the same, just slower to fill.
  ::madvise(memory, size, MADV_HUGEPAGE);
#endif
  data_ = static_cast<std::byte*>(memory);
}

ZeroBuffer::~ZeroBuffer() { Release(); }

void ZeroBuffer::Release() noexcept {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace quorvane
