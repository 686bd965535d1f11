#include "core/mapform.hpp"

#include <algorithm>
#include <vector>

#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::uint64_t EntryBytes = UopMapLayout::EntryBytes;

}  // namespace

MapForm MapForm::NewContainer(int facet) {
  MapForm form;
  form.container_ = FreshUopTemplate(facet);
  return form;
}

UopPlan MapForm::Plan(std::uint64_t mulBytes, const UopChecksum& checksum) const {
  return PlanUopContainer(*container_, mulBytes, checksum);
}

std::uint64_t MapForm::FileBytes(std::uint64_t mulBytes) const {
  if (!container_) return mulBytes;
  return Plan(mulBytes, [](std::uint64_t, std::uint64_t) { return 0u; }).layout.fileBytes;
}

void MapForm::Write(std::span<const std::byte> image, const ByteSink& sink) const {
  if (!container_) {
    sink(0, image);
    return;
  }
  const UopPlan plan = Plan(image.size(), [&](std::uint64_t offset, std::uint64_t size) {
    return UopAdler32(
        image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
  });
  for (const UopPiece& piece : plan.pieces) {
    if (piece.mapData) {
      sink(piece.offset, image.subspan(static_cast<std::size_t>(piece.mulOffset),
                                       static_cast<std::size_t>(piece.size)));
    } else {
      sink(piece.offset, piece.bytes);
    }
  }
}

void MapForm::Write(std::uint64_t mulBytes, const MulSource& source, const ByteSink& sink) const {
  // The tables hold the entries' checksums, which are known only once the entries are written:
  // the data goes first. The writing thread fills these in, so they outlive the pipeline.
  std::vector<std::uint32_t> checksums;
  WindowPipeline pipeline(sink);
  if (!container_) {
    // A MUL file goes out in windows of the size a container's entries have.
    for (std::uint64_t at = 0; at < mulBytes; at += EntryBytes) {
      const std::size_t slot =
          pipeline.Take(static_cast<std::size_t>(std::min(EntryBytes, mulBytes - at)));
      source(at, pipeline.Bytes(slot));
      pipeline.Put(slot, at, nullptr);
    }
    pipeline.Finish();
    return;
  }
  // A plan's layout does not depend on the checksums.
  const UopPlan layout = Plan(mulBytes, [](std::uint64_t, std::uint64_t) { return 0u; });
  checksums.resize((mulBytes + EntryBytes - 1) / EntryBytes);
  for (const UopPiece& piece : layout.pieces) {
    if (!piece.mapData) continue;
    const std::size_t slot = pipeline.Take(static_cast<std::size_t>(piece.size));
    source(piece.mulOffset, pipeline.Bytes(slot));
    pipeline.Put(slot, piece.offset, &checksums[piece.mulOffset / EntryBytes]);
  }
  pipeline.Finish();
  const UopPlan plan = Plan(mulBytes, [&](std::uint64_t offset, std::uint64_t) {
    return checksums[offset / EntryBytes];
  });
  for (const UopPiece& piece : plan.pieces) {
    if (!piece.mapData) sink(piece.offset, piece.bytes);
  }
}

}  // namespace quorvane
