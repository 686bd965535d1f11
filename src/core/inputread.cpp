#include "core/inputread.hpp"

#include <stop_token>
#include <string>

#include "core/errors.hpp"
#include "core/halves.hpp"

namespace quorvane {
namespace {

// A file this large is read in two halves at once: most of a read into fresh memory is the
// system clearing the pages it gives, which two processors do in half the time.
constexpr std::uint64_t SplitReadBytes = std::uint64_t{16} << 20;
// The halves meet on a huge page's edge, so that no page is cleared for both.
constexpr std::uint64_t HalfAlignment = std::uint64_t{2} << 20;

[[noreturn]] void Changed(const DirectFile& file, std::uint64_t before, std::uint64_t now) {
  throw IoError("Reading from " + Quoted(file.Path()) +
                " failed. The file changed while it was read: it held " + std::to_string(before) +
                " bytes when the read began and " + std::to_string(now) + " after");
}

// Reads all of `out` from the start of the file; the number of bytes read.
std::uint64_t ReadInto(const DirectFile& file, std::span<std::byte> out) {
  if (out.size() < SplitReadBytes) return file.ReadUpToAt(0, out);
  const std::size_t half = (out.size() / 2 + HalfAlignment / 2) / HalfAlignment * HalfAlignment;
  std::size_t headRead = 0;
  std::size_t tailRead = 0;
  RunInHalves([&] { headRead = file.ReadUpToAt(0, out.first(half)); },
              [&](const std::stop_token&) { tailRead = file.ReadUpToAt(half, out.subspan(half)); });
  // A short head means the file ended before the tail began.
  return headRead < half ? headRead : headRead + tailRead;
}

}  // namespace

LargeBuffer ReadWholeInput(const DirectFile& file) {
  const std::uint64_t size = file.Size();
  LargeBuffer whole(static_cast<std::size_t>(size));
  if (ReadInto(file, whole.Bytes()) != size) Changed(file, size, file.Size());
  // A file that grew while it was read would give a mix of old and new bytes all the same.
  if (const std::uint64_t now = file.Size(); now != size) Changed(file, size, now);
  return whole;
}

}  // namespace quorvane
