#include "render/pngwriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "core/errors.hpp"
#include "render/radarfixtures.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(bytes);
  std::mt19937 random(seed);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & 0xFFu);
  return pixels;
}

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
  const auto pixels = Noise(9 * 10 * 3, 4);
  {
    DirectFile file = DirectFile::Create(dir.File("p.png"), "Write picture");
    PngWriter writer(file, 9, 10, PixelFormat::Rgb);
    writer.WriteRows(pixels, 1);
    writer.WriteRows(std::span(pixels).subspan(27), 0);
    writer.WriteRows(std::span(pixels).subspan(27), 6);
    EXPECT_THROW(writer.Finish(), std::logic_error);
    EXPECT_THROW(writer.WriteRows(std::span(pixels).subspan(7 * 27), 4), std::invalid_argument);
    writer.WriteRows(std::span(pixels).subspan(7 * 27), 3);
    writer.Finish();
  }
  EXPECT_EQ(ReadPng(dir.File("p.png")).pixels, pixels);
}

TEST(PngWriter, AFolderThatIsNotThereIsAFileOpenError) {
  TempDir dir;
  const std::vector<std::uint8_t> pixel(3);
  EXPECT_THROW(SavePng(dir.File("none/p.png"), 1, 1, PixelFormat::Rgb, pixel), FileOpenError);
}

}  // namespace
}  // namespace quorvane::test
