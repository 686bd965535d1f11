/*
 * Sends a new map's writes, by MUL offset, to one of three places chosen at construction: straight
 * to the output for a MUL file, into a container laid out in the output's file when writing to
 * file, or into a blank container image in memory otherwise. Finish is called last: it updates the
 * direct container's checksums or writes the image out whole, then finishes the output.
 */
#include "tools/mapoutput.hpp"

#include <cstring>

#include "core/errors.hpp"
#include "core/outputs.hpp"

namespace quorvane {

MapOutput::MapOutput(Output& output, MapFileKind kind, int facet, std::uint64_t mulBytes)
    : output_(output), kind_(kind) {
  if (kind_ != MapFileKind::Uop) return;
  if (output_.Mode() == OutputMode::ToFile) {
    direct_.emplace(DirectMapFile::CreateIn(output_.File(), MapFileKind::Uop, facet, mulBytes));
  } else {
    image_ = MapImage::BlankContainer(facet, mulBytes);
  }
}

void MapOutput::WriteAt(std::uint64_t offset, std::span<const std::byte> data) {
  if (kind_ == MapFileKind::Mul) return output_.WriteAt(offset, data);
  if (direct_) return direct_->WriteAt(offset, data);
  // The image has its final length; a write past it is a fault of the caller's geometry.
  if (offset > image_.Size() || data.size() > image_.Size() - offset) {
    throw IoError("Writing past the end of the map being built for " + Quoted(output_.Target()));
  }
  if (!data.empty()) std::memcpy(image_.Bytes().data() + offset, data.data(), data.size());
}

void MapOutput::Finish() {
  if (direct_) {
    direct_->UpdateChecksums();
  } else if (kind_ == MapFileKind::Uop) {
    image_.WriteTo([&](std::uint64_t offset, std::span<const std::byte> bytes) {
      output_.WriteAt(offset, bytes);
    });
    image_ = MapImage();
  }
  output_.Finish();
}

std::uint64_t MapOutputStartSize(MapFileKind kind, std::uint64_t mulBytes) {
  return kind == MapFileKind::Mul ? mulBytes : 0;
}

}  // namespace quorvane
