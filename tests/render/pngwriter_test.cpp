/*
 * Tests the PNG writer by writing noise pixels, decoding the file with ReadPng and comparing every
 * byte. Rows reach a PngWriter either streamed through WriteRows in any number of calls, or packed
 * apart with Pack, possibly on several threads, and handed to WritePacked in row order. The tests
 * check that Finish refuses before every row is in, that short or surplus rows are refused, and
 * that streamed and packed rows cannot be mixed. They also check that reversed packing and
 * threaded packing give the same file bytes as packing in order.
 */
#include "render/pngwriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

#include "core/errors.hpp"
#include "render/radarfixtures.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

// Seeded, so the same seed always gives the same pixels; each byte is the low eight bits of one
// draw, which keeps the data from compressing.
std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(bytes);
  std::mt19937 random(seed);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & 0xFFu);
  return pixels;
}

// Sorted names, used to prove that no temporary or extra file is left beside the picture.
std::vector<std::string> FolderNames(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PngWriter, WritesPixelsThatDecodeAsTheyWere) {
  struct Case {
    int width, height;
    PixelFormat format;
  };
  // The last is larger than one write to the file, and noise does not compress.
  for (const Case& c : {Case{5, 3, PixelFormat::Rgb}, Case{1, 1, PixelFormat::Rgba},
                        Case{7, 2, PixelFormat::Rgba}, Case{700, 600, PixelFormat::Rgb}}) {
    SCOPED_TRACE(c.width);
    TempDir dir;
    // Seeded with the width: 5 by 3 RGB gives 45 bytes, while 700 by 600 RGB gives 1,260,000.
    const auto pixels =
        Noise(static_cast<std::size_t>(c.width * c.height) * BytesPerPixel(c.format),
              static_cast<std::uint32_t>(c.width));
    SavePng(dir.File("p.png"), c.width, c.height, c.format, pixels);
    const DecodedPng png = ReadPng(dir.File("p.png"));
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(png.alpha, c.format == PixelFormat::Rgba);
    EXPECT_EQ(png.pixels, pixels);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"p.png"});
  }
}

TEST(PngWriter, TakesRowsInAnyNumberOfCalls) {
  TempDir dir;
  // Nine pixels of three bytes make a 27-byte row.
  const auto pixels = Noise(9 * 10 * 3, 4);
  {
    DirectFile file = DirectFile::Create(dir.File("p.png"), "Write picture");
    PngWriter writer(file, 9, 10, PixelFormat::Rgb);
    // The span holds every row, but only one is taken.
    writer.WriteRows(pixels, 1);
    writer.WriteRows(std::span(pixels).subspan(27), 0);
    // Rows 1 through 6, for seven of ten rows so far, so Finish must still refuse.
    writer.WriteRows(std::span(pixels).subspan(27), 6);
    EXPECT_THROW(writer.Finish(), std::logic_error);
    // Only three rows remain from row 7, so asking for four is refused, and the writer stays
    // usable for the next call.
    EXPECT_THROW(writer.WriteRows(std::span(pixels).subspan(7 * 27), 4), std::invalid_argument);
    writer.WriteRows(std::span(pixels).subspan(7 * 27), 3);
    writer.Finish();
  }
  EXPECT_EQ(ReadPng(dir.File("p.png")).pixels, pixels);
}

// Writes the picture from parts of the given numbers of rows, packed in the order given by
// `packOrder` (indices into `parts`, each once) on as many threads as parts when `threads`.
std::vector<std::byte> WritePacked(const std::string& path, int width, PixelFormat format,
                                   const std::vector<std::uint8_t>& pixels,
                                   const std::vector<int>& parts,
                                   const std::vector<std::size_t>& packOrder, bool threads) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * BytesPerPixel(format);
  const int height = std::accumulate(parts.begin(), parts.end(), 0);
  {
    DirectFile file = DirectFile::Create(path, "Write picture");
    PngWriter writer(file, width, height, format);
    std::vector<PngWriter::PackedRows> packed(parts.size());
    std::vector<std::thread> packers;
    for (const std::size_t part : packOrder) {
      // Rows before this part: for parts {5, 1, 17, 2}, part 2 starts at row 6.
      const int first =
          std::accumulate(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(part), 0);
      // Part and first are captured by value because the loop moves on; writer, pixels and packed
      // are shared, and each thread writes only its own slot of packed.
      const auto pack = [&, part, first] {
        packed[part] = writer.Pack(
            std::span(pixels).subspan(static_cast<std::size_t>(first) * rowBytes), parts[part]);
      };
      if (threads) {
        packers.emplace_back(pack);
      } else {
        pack();
      }
    }
    for (auto& t : packers) t.join();
    // Handed over in part order whatever order they were packed in; the join above comes first.
    for (auto& part : packed) writer.WritePacked(std::move(part));
    writer.Finish();
  }
  return ReadBytes(path);
}

TEST(PngWriter, RowsPackedApartDecodeAsOneStreamWhateverOrderTheyWerePackedIn) {
  struct Case {
    const char* what;
    int width;
    PixelFormat format;
    std::vector<int> parts;
  };
  // Noise does not compress: 600 rows of 700 pixels are many output chunks in one part.
  const Case cases[] = {
      {"one part", 5, PixelFormat::Rgb, {3}},
      {"a row a part", 7, PixelFormat::Rgba, {1, 1, 1, 1}},
      {"parts of no rows among others", 9, PixelFormat::Rgb, {0, 4, 0, 2, 0}},
      {"uneven parts", 31, PixelFormat::Rgba, {5, 1, 17, 2}},
      {"a part of many chunks", 700, PixelFormat::Rgb, {600, 1, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const int height = std::accumulate(c.parts.begin(), c.parts.end(), 0);
    const auto pixels = Noise(static_cast<std::size_t>(c.width * height) * BytesPerPixel(c.format),
                              static_cast<std::uint32_t>(c.width + height));
    std::vector<std::size_t> inOrder(c.parts.size());
    std::iota(inOrder.begin(), inOrder.end(), std::size_t{0});
    const std::vector<std::size_t> reversed(inOrder.rbegin(), inOrder.rend());

    const auto file =
        WritePacked(dir.File("a.png"), c.width, c.format, pixels, c.parts, inOrder, false);
    const DecodedPng png = ReadPng(dir.File("a.png"));
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.alpha, c.format == PixelFormat::Rgba);
    EXPECT_EQ(png.pixels, pixels);
    // Each row carries one filter byte before its pixels: 5 RGB pixels over 3 rows give (15 + 1) *
    // 3 = 48.
    const std::size_t filteredBytes =
        (static_cast<std::size_t>(c.width) * BytesPerPixel(c.format) + 1) *
        static_cast<std::size_t>(height);
    const auto inflated = InflatedPngData(file, filteredBytes);
    ASSERT_TRUE(inflated.has_value()) << "a stream zlib refuses";
    EXPECT_EQ(inflated->size(), filteredBytes);
    // The compressors and chunks one part leaves behind serve the next without a trace.
    EXPECT_EQ(WritePacked(dir.File("b.png"), c.width, c.format, pixels, c.parts, reversed, false),
              file);
    EXPECT_EQ(WritePacked(dir.File("c.png"), c.width, c.format, pixels, c.parts, inOrder, true),
              file);
  }
}

TEST(PngWriter, PackedRowsMustFitAndCannotBeMixedWithStreamedOnes) {
  TempDir dir;
  const auto pixels = Noise(4 * 6 * 3, 5);
  DirectFile file = DirectFile::Create(dir.File("p.png"), "Write picture");
  PngWriter writer(file, 4, 6, PixelFormat::Rgb);
  // Two rows of 12 bytes need 24, and only 23 are given.
  EXPECT_THROW(static_cast<void>(writer.Pack(std::span(pixels).first(4 * 3 * 2 - 1), 2)),
               std::invalid_argument);
  writer.WritePacked(writer.Pack(pixels, 4));
  EXPECT_THROW(writer.WriteRows(std::span(pixels).subspan(4 * 4 * 3), 2), std::logic_error);
  // Pack accepts three rows, but only two remain, so WritePacked refuses them.
  EXPECT_THROW(writer.WritePacked(writer.Pack(pixels, 3)), std::invalid_argument);
  EXPECT_THROW(writer.Finish(), std::logic_error);
  writer.WritePacked(writer.Pack(std::span(pixels).subspan(4 * 4 * 3), 2));
  writer.Finish();
  EXPECT_EQ(ReadPng(dir.File("p.png")).pixels, pixels);

  DirectFile streamed = DirectFile::Create(dir.File("s.png"), "Write picture");
  PngWriter other(streamed, 4, 6, PixelFormat::Rgb);
  other.WriteRows(pixels, 1);
  // Mixing is refused in this direction too, once a row has been streamed.
  EXPECT_THROW(other.WritePacked(other.Pack(std::span(pixels).subspan(4 * 3), 1)),
               std::logic_error);
}

TEST(PngWriter, AFolderThatIsNotThereIsAFileOpenError) {
  TempDir dir;
  const std::vector<std::uint8_t> pixel(3);
  // SavePng does not create the missing folder.
  EXPECT_THROW(SavePng(dir.File("none/p.png"), 1, 1, PixelFormat::Rgb, pixel), FileOpenError);
}

}  // namespace
}  // namespace quorvane::test
