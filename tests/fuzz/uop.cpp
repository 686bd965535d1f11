// A UOP container as the commands read it: its header and tables, then its map's entries, each
// unpacked when compressed, in whole-file mode and in direct mode, and the container written
// back around the image as a copy or a conversion writes it. Properties:
// - the table reader never reads outside the file (it checks every offset first);
// - both modes read the same image, of the length the tables promise;
// - a container written back reads as the same image;
// - a container the reader refuses is refused the same way when loaded.

#include "core/uop.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/mapfile.hpp"
#include "core/progress.hpp"
#include "fuzzsupport.hpp"
#include "tools/verify.hpp"

namespace {

using quorvane::fuzz::Require;

// Reads from the input itself; a read past its end is a check the reader left out.
quorvane::UopReader ReaderOf(std::span<const std::byte> bytes) {
  return [bytes](std::uint64_t offset, std::span<std::byte> out) {
    Require(offset <= bytes.size() && out.size() <= bytes.size() - offset,
            "the table reader reads only inside the file");
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
  };
}

std::optional<quorvane::UopContainer> ReadTables(std::span<const std::byte> bytes) {
  try {
    return quorvane::ReadUopContainer("fuzz.uop", bytes.size(), ReaderOf(bytes));
  } catch (const quorvane::InputRefused&) {
    return std::nullopt;
  }
}

// The plan of writing the container back around an image of its own length: every byte of the
// new file comes from exactly one piece.
void CheckPlan(const quorvane::UopContainer& layout, std::span<const std::byte> bytes) {
  quorvane::UopTemplate form;
  form.layout = layout;
  for (const auto& [from, to] : quorvane::UopKeptRanges(layout)) {
    Require(from < to && to <= bytes.size(), "kept ranges lie in the file");
    const auto kept =
        bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    form.kept.push_back({from, std::vector<std::byte>(kept.begin(), kept.end())});
  }
  const quorvane::UopPlan plan = quorvane::PlanUopContainer(
      form, layout.mulBytes, [](std::uint64_t, std::uint64_t) { return 0u; });
  std::uint64_t at = 0;
  for (const quorvane::UopPiece& piece : plan.pieces) {
    Require(piece.offset == at, "the pieces of a written container follow each other");
    Require(piece.mapData || piece.bytes.size() == piece.size, "a kept piece holds its bytes");
    at += piece.size;
  }
  Require(plan.layout.mulBytes == layout.mulBytes, "the plan holds the whole image");
}

std::vector<std::byte> ReadDirect(const std::string& path, std::uint64_t mulBytes) {
  const quorvane::DirectMapFile map = quorvane::DirectMapFile::OpenToRead(path);
  Require(map.Size() == mulBytes, "direct mode finds the image's length");
  std::vector<std::byte> image(static_cast<std::size_t>(mulBytes));
  // Windows across entry boundaries, as a copy's columns read them.
  constexpr std::size_t Window = 196 * 700;
  for (std::size_t at = 0; at < image.size(); at += Window) {
    map.ReadAt(at, std::span(image).subspan(at, std::min(Window, image.size() - at)));
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = quorvane::fuzz::BytesOf(data, size);
  // The ".uop" name makes a file without the magic a refusal rather than a MUL map.
  const std::string path = quorvane::fuzz::ScratchFile("fuzz.uop", bytes);
  const std::optional<quorvane::UopContainer> layout = ReadTables(bytes);

  std::optional<quorvane::MapImage> image;
  try {
    image = quorvane::MapImage::Load(path);
  } catch (const quorvane::InputRefused&) {
    // Refused tables, or an entry that cannot be unpacked.
  }
  Require(layout || !image, "a container with refused tables is not loaded");

  // Verify reads every container, the damaged ones too, and reports rather than refuses.
  quorvane::SilentProgress progress;
  try {
    // A height for the maps of no known size, and short lists.
    const quorvane::VerifyRequest request{path, {}, {}, "8", 4};
    const quorvane::VerifyReport report = quorvane::VerifyFiles(request, progress);
    // What the commands refuse to load, verify must not pass.
    Require(image || !layout || report.findings.HasErrors(),
            "verify finds an error in a container the commands refuse");
  } catch (const quorvane::InputRefused&) {
    // A map too short for a block.
  }

  if (!layout) return 0;
  CheckPlan(*layout, bytes);
  if (!image) return 0;
  Require(image->Size() == layout->mulBytes, "the loaded image has the tables' length");
  Require(image->Kind() == quorvane::MapFileKind::Uop && image->Facet() == layout->facet,
          "the loaded image stays a container of its map");

  const std::vector<std::byte> direct = ReadDirect(path, layout->mulBytes);
  Require(std::equal(direct.begin(), direct.end(), image->Bytes().begin(), image->Bytes().end()),
          "direct and whole-file reads agree");

  std::vector<std::byte> written(static_cast<std::size_t>(image->FileBytes()));
  image->WriteTo([&](std::uint64_t offset, std::span<const std::byte> part) {
    std::copy(part.begin(), part.end(), written.begin() + static_cast<std::ptrdiff_t>(offset));
  });
  const std::string back = quorvane::fuzz::ScratchFile("back.uop", written);
  const quorvane::MapImage reread = quorvane::MapImage::Load(back);
  Require(std::equal(reread.Bytes().begin(), reread.Bytes().end(), image->Bytes().begin(),
                     image->Bytes().end()),
          "a container written back reads as the same image");
  return 0;
}
