#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/uop.hpp"
#include "core/windowpipeline.hpp"

namespace quorvane {

enum class MapFileKind { Mul, Uop };

// Supplies the MUL bytes [offset, offset + out.size()) of a map being written.
using MulSource = std::function<void(std::uint64_t offset, std::span<std::byte> out)>;

// The form of a map file apart from its MUL image: a plain MUL file, or a container with
// everything it holds besides the stored data of the map's entries. A container is written
// around the image: its header, tables, their capacity and order, data headers and unrelated
// entries stay; a table lists exactly its filled rows and the header counts them all; the map's
// entries are stored uncompressed with their Adler-32.
class MapForm {
 public:
  // A plain MUL file.
  MapForm() = default;
  // A new container of map n.
  static MapForm NewContainer(int facet);

  MapFileKind Kind() const { return container_ ? MapFileKind::Uop : MapFileKind::Mul; }
  int Facet() const { return container_ ? container_->layout.facet : -1; }

  // The length of the file written for an image of `mulBytes` bytes.
  std::uint64_t FileBytes(std::uint64_t mulBytes) const;
  // Writes the file of an image held whole. An empty image cannot be a container
  // (InputRefused).
  void Write(std::span<const std::byte> image, const ByteSink& sink) const;
  // Writes the file of an image of `mulBytes` bytes that `source` supplies a window at a time,
  // so that the image is never held whole. Each window is asked for once, in no set order; it
  // starts on a block boundary and holds whole 196-byte blocks, except that the last one ends
  // with the image. The sink gets every window's bytes once `source` has filled it.
  void Write(std::uint64_t mulBytes, const MulSource& source, const ByteSink& sink) const;

 private:
  friend class MapImage;
  friend class DirectMapFile;
  UopPlan Plan(std::uint64_t mulBytes, const UopChecksum& checksum) const;

  std::optional<UopTemplate> container_;
};

}  // namespace quorvane
