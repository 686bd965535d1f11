#include "copy/staticsreader.hpp"

#include <algorithm>
#include <iterator>

namespace quorvane {
namespace {

// Reads merge the ranges of one block column into spans across small gaps, as long as a span
// stays this large, and no more than this much is read ahead at once.
constexpr std::uint64_t ReadGap = 16 * 1024;
constexpr std::uint64_t LargestReadSpan = 4 * 1024 * 1024;
constexpr std::size_t LargestPrefetch = 16 * 1024 * 1024;

bool HasStatics(const StaticIndexEntry& e) {
  return e.lookup != StaticIndexEntryLayout::NoStatics && e.length > 0;
}

}  // namespace

void StaticsReader::Read(std::uint64_t offset, std::span<std::byte> out) {
  const std::span<const std::byte> ahead = Peek(offset, out.size());
  if (ahead.empty() && !out.empty()) return file_.ReadAt(offset, out);
  std::copy(ahead.begin(), ahead.end(), out.begin());
}

std::span<const std::byte> StaticsReader::Peek(std::uint64_t offset, std::size_t bytes) {
  // Blocks mostly follow each other in the file: the span of the last read comes first.
  if (last_ < spans_.size() && Holds(spans_[last_], offset, bytes)) {
    return View(spans_[last_], offset, bytes);
  }
  // The last span starting at or before the offset is the only one that can hold it.
  auto it = std::upper_bound(spans_.begin(), spans_.end(), offset,
                             [](std::uint64_t o, const Span& s) { return o < s.offset; });
  if (it != spans_.begin() && Holds(*std::prev(it), offset, bytes)) {
    last_ = static_cast<std::size_t>(std::prev(it) - spans_.begin());
    return View(spans_[last_], offset, bytes);
  }
  return {};
}

template <typename ForEachRange>
void StaticsReader::MergeSpans(const ForEachRange& forEachRange) {
  merged_.clear();
  bool open = false;
  Span current{};
  forEachRange([&](std::uint64_t offset, std::uint64_t length) {
    if (open) {
      const std::uint64_t end = std::max(current.offset + current.size, offset + length);
      if (offset <= current.offset + current.size + ReadGap &&
          end - current.offset <= LargestReadSpan) {
        current.size = end - current.offset;
        return;
      }
      merged_.push_back(current);
    }
    current = {offset, length, 0};
    open = true;
  });
  if (open) merged_.push_back(current);
}

void StaticsReader::ReadAhead(std::span<const StaticIndexEntry> entries) {
  // Statics are usually stored in the order of their blocks: then the entries are merged as
  // they come, otherwise their ranges are sorted first.
  std::uint64_t previous = 0;
  const bool inOrder = std::all_of(entries.begin(), entries.end(), [&](const auto& e) {
    if (!HasStatics(e)) return true;
    const bool after = static_cast<std::uint64_t>(e.lookup) >= previous;
    previous = static_cast<std::uint64_t>(e.lookup);
    return after;
  });
  if (inOrder) {
    MergeSpans([&](const auto& add) {
      for (const StaticIndexEntry& e : entries) {
        if (HasStatics(e)) add(static_cast<std::uint64_t>(e.lookup), e.length);
      }
    });
  } else {
    ranges_.clear();
    for (const StaticIndexEntry& e : entries) {
      if (HasStatics(e)) ranges_.emplace_back(static_cast<std::uint64_t>(e.lookup), e.length);
    }
    std::sort(ranges_.begin(), ranges_.end());
    MergeSpans([&](const auto& add) {
      for (const auto& [offset, length] : ranges_) add(offset, length);
    });
  }
  ReadSpans();
}

// Reads the merged spans ahead, in as few reads as is sensible. Spans that do not fit the
// prefetch buffer are left to Read.
void StaticsReader::ReadSpans() {
  spans_.clear();
  last_ = 0;
  std::size_t total = 0;
  for (Span& span : merged_) {
    if (total + span.size > LargestPrefetch) continue;
    span.at = total;
    total += static_cast<std::size_t>(span.size);
    spans_.push_back(span);
  }
  if (total > capacity_) {
    buffer_ = std::make_unique_for_overwrite<std::byte[]>(total);
    capacity_ = total;
  }
  for (const Span& span : spans_) {
    file_.ReadAt(span.offset, {buffer_.get() + span.at, static_cast<std::size_t>(span.size)});
  }
}

}  // namespace quorvane
