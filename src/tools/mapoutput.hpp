#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/mapfile.hpp"

namespace quorvane {

class Output;

// A new map file being written by MUL offset into a command's output, as a MUL file or as a
// container of map n. The bytes start zero. A MUL file goes straight to the output; a container
// is laid out in the output's file and written in place (direct mode), or built around a MUL
// image in memory and written out whole when finished (whole-file mode).
class MapOutput {
 public:
  // The output must be new and empty, and outlive this.
  MapOutput(Output& output, MapFileKind kind, int facet, std::uint64_t mulBytes);

  void WriteAt(std::uint64_t offset, std::span<const std::byte> data);
  // Brings a container's checksums up to date and finishes the output.
  void Finish();

 private:
  Output& output_;
  MapFileKind kind_;
  std::optional<DirectMapFile> direct_;
  MapImage image_;
};

// The size to add a map output with: a MUL file's own length, nothing for a container, which
// the map output lays out itself.
std::uint64_t MapOutputStartSize(MapFileKind kind, std::uint64_t mulBytes);

}  // namespace quorvane
