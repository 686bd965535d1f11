/*
 * Gathers appends to a DirectFile in memory and writes them from a running offset, starting each
 * write's sync at once.
 */
#include "core/batchwriter.hpp"

#include <cstring>

namespace quorvane {

BatchWriter::BatchWriter(DirectFile& file, std::uint64_t start, std::size_t batch)
    : file_(file), written_(start), buffer_(batch) {}

std::span<std::byte> BatchWriter::Extend(std::size_t bytes) {
  // A piece that does not fit first flushes what is gathered, keeping file order: with 4 MiB of
  // room, 3 MiB used and 2 MiB asked, the 3 MiB go out and the room starts at 0.
  if (used_ + bytes > buffer_.Size()) Flush();
  if (bytes > buffer_.Size()) buffer_.Resize(bytes);
  std::byte* room = buffer_.Data() + used_;
  used_ += bytes;
  return {room, bytes};
}

void BatchWriter::Append(std::span<const std::byte> bytes) {
  // A copy of a piece this large would cost more than the write it saves.
  if (bytes.size() >= buffer_.Size() / 4) {
    Flush();
    WriteOut(bytes);
    return;
  }
  if (!bytes.empty()) std::memcpy(Extend(bytes.size()).data(), bytes.data(), bytes.size());
}

void BatchWriter::Flush() {
  if (used_ == 0) return;
  const std::size_t used = used_;
  used_ = 0;
  WriteOut({buffer_.Data(), used});
}

void BatchWriter::WriteOut(std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  file_.WriteAt(written_, bytes);
  file_.StartSync(written_, bytes.size());
  written_ += bytes.size();
}

}  // namespace quorvane
