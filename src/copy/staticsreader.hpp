#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "copy/staticindex.hpp"
#include "core/fileio.hpp"

namespace quorvane {

// Reads the records of the source statics a block column at a time: told the entries whose
// records the next reads ask for, it reads them ahead in a few large reads, merged across small
// gaps; what it did not read ahead is read from the file when asked for.
class StaticsReader {
 public:
  explicit StaticsReader(const DirectFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const { return size_; }

  void Read(std::uint64_t offset, std::span<std::byte> out);
  // The bytes where they already stand in memory, valid until the next ReadAhead; empty when
  // they do not.
  std::span<const std::byte> Peek(std::uint64_t offset, std::size_t bytes);
  // Told the entries whose statics the next reads ask for, so that they can be read ahead.
  void ReadAhead(std::span<const StaticIndexEntry> entries);

 private:
  struct Span {
    std::uint64_t offset;
    std::uint64_t size;
    std::size_t at;  // where its bytes start in buffer_
  };

  // Merges byte ranges, given in ascending order, into spans across small gaps.
  template <typename ForEachRange>
  void MergeSpans(const ForEachRange& forEachRange);
  void ReadSpans();

  static bool Holds(const Span& s, std::uint64_t offset, std::size_t bytes) {
    return offset >= s.offset && offset + bytes <= s.offset + s.size;
  }
  std::span<const std::byte> View(const Span& s, std::uint64_t offset, std::size_t bytes) const {
    return {buffer_.get() + s.at + (offset - s.offset), bytes};
  }

  const DirectFile& file_;
  std::uint64_t size_;
  std::vector<Span> merged_;
  std::vector<Span> spans_;  // in ascending offsets, not overlapping
  std::size_t last_ = 0;     // the span the last read came from
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

}  // namespace quorvane
