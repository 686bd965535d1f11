#include "core/inputread.hpp"

#include <string>

#include "core/errors.hpp"

namespace quorvane {
namespace {

[[noreturn]] void Changed(const DirectFile& file, std::uint64_t before, std::uint64_t now) {
  throw IoError("Reading from " + Quoted(file.Path()) +
                " failed. The file changed while it was read: it held " + std::to_string(before) +
                " bytes when the read began and " + std::to_string(now) + " after");
}

}  // namespace

LargeBuffer ReadWholeInput(const DirectFile& file) {
  const std::uint64_t size = file.Size();
  LargeBuffer whole(static_cast<std::size_t>(size));
  if (file.ReadUpToAt(0, whole.Bytes()) != size) Changed(file, size, file.Size());
  // A file that grew while it was read would give a mix of old and new bytes all the same.
  if (const std::uint64_t now = file.Size(); now != size) Changed(file, size, now);
  return whole;
}

}  // namespace quorvane
