#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/fileio.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {

// Writes a file from an offset onward, one piece after another: small pieces are gathered in
// memory and written in large batches, a large one straight from where it stands. Every write
// is started on its way to the disk at once, so that the flush at the commit has little left to
// wait for. Nothing is in the file until it is written: call Flush at the end.
class BatchWriter {
 public:
  static constexpr std::size_t DefaultBatch = 4 << 20;

  explicit BatchWriter(DirectFile& file, std::uint64_t start = 0, std::size_t batch = DefaultBatch);

  // Where the next byte goes: the start and everything appended so far.
  std::uint64_t End() const noexcept { return written_ + used_; }

  // Room for `bytes` more at the end, which the caller fills before it asks again. A piece
  // larger than a batch gets room of its own.
  std::span<std::byte> Extend(std::size_t bytes);

  // Appends bytes that stand elsewhere in memory; a large piece is written without copying.
  void Append(std::span<const std::byte> bytes);

  // Writes what is gathered.
  void Flush();

 private:
  void WriteOut(std::span<const std::byte> bytes);

  DirectFile& file_;
  std::uint64_t written_;
  LargeBuffer buffer_;
  std::size_t used_ = 0;
};

}  // namespace quorvane
