#include "core/inputread.hpp"

#include <algorithm>
#include <stop_token>
#include <string>

#include "core/errors.hpp"
#include "core/halves.hpp"

namespace quorvane {
namespace {

// Inputs this large together are read in two halves at once: most of a read into fresh memory
// is the system clearing the pages it gives, which two processors do in half the time.
constexpr std::uint64_t SplitReadBytes = std::uint64_t{4} << 20;
// The halves meet on a huge page's edge, so that no page is cleared for both.
constexpr std::uint64_t HalfAlignment = std::uint64_t{2} << 20;

[[noreturn]] void Changed(const DirectFile& file, std::uint64_t before, std::uint64_t now) {
  throw IoError("Reading from " + Quoted(file.Path()) +
                " failed. The file changed while it was read: it held " + std::to_string(before) +
                " bytes when the read began and " + std::to_string(now) + " after");
}

// One run of bytes of one file, read into its place.
struct Piece {
  std::size_t file;
  std::uint64_t offset;
  std::span<std::byte> into;
};

// Reads the pieces in order; the bytes read of each file are added to `read`, and a file that
// ends early gives its later pieces nothing.
void ReadPieces(std::span<const DirectFile* const> files, std::span<const Piece> pieces,
                std::span<std::uint64_t> read) {
  for (const Piece& piece : pieces) {
    read[piece.file] += files[piece.file]->ReadUpToAt(piece.offset, piece.into);
  }
}

}  // namespace

std::vector<LargeBuffer> ReadWholeInputs(std::span<const DirectFile* const> files) {
  std::vector<std::uint64_t> sizes;
  std::vector<LargeBuffer> wholes;
  std::uint64_t total = 0;
  for (const DirectFile* file : files) {
    sizes.push_back(file->Size());
    wholes.emplace_back(static_cast<std::size_t>(sizes.back()));
    total += sizes.back();
  }
  // The files one after another, cut where half of their bytes together have gone by.
  std::vector<Piece> head, tail;
  const std::uint64_t middle =
      total < SplitReadBytes ? total
                             : (total / 2 + HalfAlignment / 2) / HalfAlignment * HalfAlignment;
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::span<std::byte> bytes = wholes[i].Bytes();
    const std::uint64_t inHead =
        std::min<std::uint64_t>(sizes[i], middle - std::min(middle, start));
    if (inHead > 0) head.push_back({i, 0, bytes.first(static_cast<std::size_t>(inHead))});
    if (inHead < sizes[i])
      tail.push_back({i, inHead, bytes.subspan(static_cast<std::size_t>(inHead))});
    start += sizes[i];
  }
  std::vector<std::uint64_t> headRead(files.size()), tailRead(files.size());
  if (tail.empty()) {
    ReadPieces(files, head, headRead);
  } else {
    RunInHalves([&] { ReadPieces(files, head, headRead); },
                [&](const std::stop_token&) { ReadPieces(files, tail, tailRead); });
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (headRead[i] + tailRead[i] != sizes[i]) Changed(*files[i], sizes[i], files[i]->Size());
    // A file that grew while it was read would give a mix of old and new bytes all the same.
    if (const std::uint64_t now = files[i]->Size(); now != sizes[i]) {
      Changed(*files[i], sizes[i], now);
    }
  }
  return wholes;
}

LargeBuffer ReadWholeInput(const DirectFile& file) {
  const DirectFile* const files[] = {&file};
  return std::move(ReadWholeInputs(files).front());
}

}  // namespace quorvane
