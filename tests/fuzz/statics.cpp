// A static index and its statics file as verify checks them. The input is a small grid, then
// the index, then the statics:
//   byte 0: blocks per column, byte 1: columns, bytes 2-3: the index's length (little-endian,
//   cut to what follows), then the index bytes, then the statics bytes.
// A check that finds no error has proved the index readable: every entry in use points at
// whole records inside the statics file, each record inside its block.

#include <algorithm>
#include <cstdint>
#include <span>

#include "core/layout.hpp"
#include "fuzzsupport.hpp"
#include "tools/verify.hpp"

namespace {

namespace E = quorvane::StaticIndexEntryLayout;
namespace R = quorvane::TStaticRecLayout;

constexpr std::size_t GridBytes = 4;
// Small, so that the lists run over and their "more of this" findings are made too.
constexpr std::size_t ListLimit = 4;

bool EveryEntryReadable(std::span<const std::byte> index, std::span<const std::byte> statics) {
  for (std::size_t at = 0; at + E::Size <= index.size(); at += E::Size) {
    const std::int32_t lookup = quorvane::ReadI32LE(index.data() + at + E::LookupOffset);
    const std::uint32_t length = quorvane::ReadU32LE(index.data() + at + E::LengthOffset);
    if (lookup == E::NoStatics || length == 0) continue;
    if (lookup < 0 || length % R::Size != 0) return false;
    const auto start = static_cast<std::uint64_t>(lookup);
    if (start + length > statics.size()) return false;
    for (std::uint64_t record = start; record < start + length; record += R::Size) {
      if (std::to_integer<unsigned>(statics[record + R::XOffset]) >= 8 ||
          std::to_integer<unsigned>(statics[record + R::YOffset]) >= 8) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvane::fuzz::Require;
  if (size < GridBytes) return 0;
  const auto bytes = quorvane::fuzz::BytesOf(data, size);
  const std::int64_t blocksPerColumn = data[0];
  const std::uint64_t columns = data[1];
  const std::size_t indexBytes =
      std::min<std::size_t>(data[2] | std::size_t{data[3]} << 8, size - GridBytes);
  const auto index = bytes.subspan(GridBytes, indexBytes);
  const auto statics = bytes.subspan(GridBytes + indexBytes);

  quorvane::FindingList findings(ListLimit);
  quorvane::CheckStatics(
      index, statics,
      quorvane::BlockGrid{blocksPerColumn, static_cast<std::uint64_t>(blocksPerColumn) * columns},
      findings);
  findings.Finish();
  if (!findings.HasErrors()) {
    Require(EveryEntryReadable(index, statics), "an index without errors is readable");
  }
  for (const quorvane::Finding& finding : findings.Findings()) {
    Require(!finding.text.empty(), "every finding says what it found");
    Require(finding.severity == quorvane::SeverityOf(finding.code), "the severity of its code");
  }
  return 0;
}
