/*
 * Checks RadarRenderer and RadarPalette against the fixture drawing ReferencePicture and against
 * hand-built files. A parameterised suite renders each Case twice, once from MemoryByteSource and
 * once through ReadOnlySource. Each Case sets its statics, palette, region, scale, format, band
 * rows, threads and cut map, and both renders must equal the reference bytes exactly. The other
 * tests pin single rules: which static a cell shows, broken index entries, palette decoding, and
 * how bands and column strips divide the picture. They also pin the order and thread of the
 * bandDrawn and bandDone callbacks, cancellation, and how errors and bad arguments surface.
 */
#include "render/radarrenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/errors.hpp"
#include "core/layout.hpp"
#include "render/radarfixtures.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

// 40 x 56 cells: neither square nor a power of two, so rows and columns cannot be mixed up.
constexpr MapShape Shape{5, 7};

// Grey passes no palette. Full has 0x14000 entries: 0x4000 for land plus one for each of the
// 0x10000 static ids. Short has 0xC000 entries, leaving static ids from 0x8000 and land tiles from
// 0xC000 without a colour. OddByte puts a lone byte after 0xD000 entries.
enum class Colours { Grey, Full, Short, OddByte };

struct Case {
  const char* name;
  bool statics;
  Colours colours;
  CellRegion region;
  int scale;
  PixelFormat format = PixelFormat::Rgb;
  int bandRows = 0;
  unsigned threads = 1;
  std::size_t mapBytesMissing = 0;  // cut from the end of the map file
  int bandsTogether = 1;
};

constexpr CellRegion Whole{0, 0, 39, 55};

// Fields follow Case's order: name, statics, colours, region, scale, then format, bandRows,
// threads, mapBytesMissing and bandsTogether. StaticsGrey, for one, draws bands of 5 rows on 3
// threads.
const Case Cases[] = {
    {"LandGrey", false, Colours::Grey, Whole, 1},
    {"LandColours", false, Colours::Full, Whole, 1},
    {"StaticsGrey", true, Colours::Grey, Whole, 1, PixelFormat::Rgb, 5, 3},
    {"StaticsColours", true, Colours::Full, Whole, 1, PixelFormat::Rgba, 7, 2},
    {"Scale2", true, Colours::Full, Whole, 2},
    {"Scale4Region", true, Colours::Full, {3, 5, 37, 50}, 4, PixelFormat::Rgba},
    {"Scale8", true, Colours::Full, Whole, 8, PixelFormat::Rgb, 1, 2},
    {"Scale8OffBlockCorners", true, Colours::Grey, {3, 6, 39, 55}, 8},
    {"Scale16", true, Colours::Full, Whole, 16},
    {"OneCell", true, Colours::Full, {17, 30, 17, 30}, 1},
    {"RegionOneColumnOfBlocks", true, Colours::Full, {8, 0, 15, 55}, 1},
    // Only some tiles and static ids have a colour; the rest are black.
    {"ShortRadarColours", true, Colours::Short, Whole, 1, PixelFormat::Rgb, 9, 2},
    {"RadarColoursWithALoneByte", true, Colours::OddByte, Whole, 1},
    // The last column of blocks is cut mid-block: cells it lacks are transparent.
    {"MapFileCut", true, Colours::Full, Whole, 1, PixelFormat::Rgba, 0, 2, 1000},
    {"MapFileCutRgb", false, Colours::Grey, Whole, 2, PixelFormat::Rgb, 0, 1, 3},
    // A view may reach past the map's edges, as a pane panned beyond them does.
    {"RegionBeyondTheMap", true, Colours::Full, {-5, -3, 44, 60}, 1, PixelFormat::Rgba, 4, 2},
    {"RegionOutsideTheMap", true, Colours::Full, {50, 60, 70, 80}, 2, PixelFormat::Rgba},
    // Bands drawn together, their columns shared out in strips.
    {"Together", true, Colours::Full, Whole, 1, PixelFormat::Rgb, 5, 3, 0, 4},
    {"TogetherOnOneThread", true, Colours::Grey, Whole, 1, PixelFormat::Rgba, 7, 1, 0, 3},
    {"TogetherScale16", true, Colours::Full, Whole, 16, PixelFormat::Rgb, 1, 2, 0, 2},
    {"TogetherScale8OffBlockCorners",
     true,
     Colours::Grey,
     {3, 6, 39, 55},
     8,
     PixelFormat::Rgb,
     1,
     3,
     0,
     100},
    {"TogetherMapFileCut", true, Colours::Full, Whole, 1, PixelFormat::Rgba, 9, 2, 1000, 2},
    {"TogetherRegionBeyondTheMap",
     true,
     Colours::Full,
     {-5, -3, 44, 60},
     1,
     PixelFormat::Rgba,
     4,
     2,
     0,
     5},
    {"TogetherRegionOutsideTheMap",
     true,
     Colours::Full,
     {50, 60, 70, 80},
     2,
     PixelFormat::Rgba,
     0,
     2,
     0,
     8},
};

// gtest prints a parameter through this, so failures show the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Bytes that can only be read, as those of a file are.
class ReadOnlySource final : public ByteSource {
 public:
  // Forwards only Size and ReadUpTo, so a MemoryByteSource wrapped here reaches the renderer as a
  // different ByteSource type. Only a reference is held, so the wrapped source must outlive the
  // wrapper.
  explicit ReadOnlySource(const ByteSource& inner) : inner_(inner) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    return inner_.ReadUpTo(offset, out);
  }

 private:
  const ByteSource& inner_;
};

class RadarRendererReference : public ::testing::TestWithParam<Case> {};

TEST_P(RadarRendererReference, DrawsWhatTheCellByCellRuleDraws) {
  const Case& c = GetParam();
  std::vector<std::byte> map = PatternMap(Shape.blocksAcross, Shape.blocksPerColumn, 11);
  // Both the reference and the renderer read this shortened map.
  map.resize(map.size() - c.mapBytesMissing);
  const StaticsFiles statics = RandomStatics(Shape, 12);
  std::vector<std::byte> radarcol;
  switch (c.colours) {
    case Colours::Grey:
      break;
    case Colours::Full:
      radarcol = RandomRadarColours(0x14000, 13);
      break;
    case Colours::Short:
      radarcol = RandomRadarColours(0x4000 + 0x8000, 13);
      break;
    case Colours::OddByte:
      radarcol = RandomRadarColours(0x4000 + 0x9000, 13);
      radarcol.push_back(std::byte{0x7F});
      break;
  }
  const bool coloured = c.colours != Colours::Grey;

  ReferenceInput reference{&map,     Shape,   nullptr, nullptr, coloured ? &radarcol : nullptr,
                           c.region, c.scale, c.format};
  if (c.statics) {
    reference.index = &statics.index;
    reference.statics = &statics.statics;
  }
  // The reference is drawn once, and both source kinds below must match it.
  const std::vector<std::uint8_t> expected = ReferencePicture(reference);

  // Sources in memory are looked at in place; others are read run by run.
  const MemoryByteSource inMap(map), inIndex(statics.index), inStatics(statics.statics);
  const ReadOnlySource readMap(inMap), readIndex(inIndex), readStatics(inStatics);
  for (const bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "read");
    const ByteSource& mapSource = inMemory ? static_cast<const ByteSource&>(inMap) : readMap;
    const ByteSource& indexSource = inMemory ? static_cast<const ByteSource&>(inIndex) : readIndex;
    const ByteSource& staticsSource =
        inMemory ? static_cast<const ByteSource&>(inStatics) : readStatics;
    // A palette is built even for Grey cases but is handed over only when coloured, matching the
    // reference's null radarcol.
    const RadarPalette palette(radarcol);
    const RadarRenderer renderer(
        {&mapSource, Shape, c.statics ? &indexSource : nullptr,
         c.statics ? &staticsSource : nullptr, coloured ? &palette : nullptr},
        {c.region, c.scale, c.format, c.bandRows});
    // Filling with 0xEE makes any pixel the renderer never writes differ from the reference, which
    // writes zeros to pixels off the map.
    std::vector<std::uint8_t> picture(renderer.PictureBytes(), 0xEE);
    RenderOptions options;
    options.threads = c.threads;
    options.bandsTogether = c.bandsTogether;
    ASSERT_TRUE(RenderRadar(renderer, picture, options));
    // Size follows (x2 - x1) / scale + 1: Scale4Region gives 34 / 4 + 1 = 9 pixels by 45 / 4 + 1 =
    // 12 rows.
    EXPECT_EQ(renderer.Width(), (c.region.x2 - c.region.x1) / c.scale + 1);
    EXPECT_EQ(renderer.Height(), (c.region.y2 - c.region.y1) / c.scale + 1);
    EXPECT_EQ(picture, expected);
  }
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, RadarRendererReference, ::testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.name); });

// One block of 8 x 8 cells, every cell land tile 1 at altitude 0, and a palette in which land is
// white and static id s is colour s.
struct OneBlock {
  static constexpr MapShape shape{1, 1};
  std::vector<std::byte> map = std::vector<std::byte>(MapBlockLayout::Size);
  StaticsFiles statics{shape};
  // 0x4100 entries cover land tiles 0 to 0x3FFF and static ids 0 to 0xFF.
  std::vector<std::byte> radarcol = std::vector<std::byte>(2 * 0x4100);

  OneBlock() {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) SetCell(map, x, y, 1, {1, 0});
    }
    PutColour(radarcol, 1, 0x7FFF);
    // Static s gets colour s, so its pixel decodes back to its id. Ids below 0x100 have red 0 and
    // distinct green and blue, so no two collide and none equals the white of land.
    for (std::uint16_t s = 0; s < 0x100; ++s) PutColour(radarcol, 0x4000u + s, s);
  }

  // The colour entry each cell shows: land shows 0x7FFF, a static its id.
  std::vector<std::uint16_t> Shown() const {
    const MemoryByteSource m(map), i(statics.index), s(statics.statics);
    const RadarPalette palette(radarcol);
    // One RGB pixel per cell over the whole block, so cell (x, y) is entry y * 8 + x of the
    // result.
    const RadarRenderer renderer({&m, shape, &i, &s, &palette}, {{0, 0, 7, 7}, 1});
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    EXPECT_TRUE(RenderRadar(renderer, picture));
    std::vector<std::uint16_t> shown;
    for (std::size_t p = 0; p < picture.size(); p += 3) {
      const Rgb rgb{picture[p], picture[p + 1], picture[p + 2]};
      // 0xFFFF stands for a pixel that decodes to neither land nor any static id below 0x100.
      std::uint16_t entry = 0xFFFF;
      if (rgb == RadarPalette::Decode(0x7FFF)) entry = 0x7FFF;
      for (std::uint16_t e = 0; e < 0x100; ++e) {
        if (rgb == RadarPalette::Decode(e)) entry = e;
      }
      shown.push_back(entry);
    }
    return shown;
  }
};

// On (2, 3), 0x11 and 0x12 tie at z 5, so the later 0x12 wins and 0x13 at z 4 loses. On (0, 0),
// 0x22 at z 1 comes after 0x21 at z 9 and loses. 0x31 is the only record on (7, 7), so it shows
// though it lies below land at z 0. Coordinates 10 and 9 keep their low three bits, 2 and 1.
TEST(RadarRenderer, HighestStaticWinsAndALaterRecordWinsATie) {
  OneBlock b;
  b.statics.Add(0, 0,
                {{0x11, 2, 3, 5},
                 {0x12, 2, 3, 5},
                 {0x13, 2, 3, 4},  // tie: the later one
                 {0x21, 0, 0, 9},
                 {0x22, 0, 0, 1},     // a lower one after
                 {0x31, 7, 7, -100},  // below the land: still shown
                 {0x41, 10, 9, 0}});  // names cell (2, 1)
  const auto shown = b.Shown();
  EXPECT_EQ(shown[3 * 8 + 2], 0x12);
  EXPECT_EQ(shown[0], 0x21);
  EXPECT_EQ(shown[7 * 8 + 7], 0x31);
  EXPECT_EQ(shown[1 * 8 + 2], 0x41);
  EXPECT_EQ(shown[1], 0x7FFF);
  EXPECT_EQ(shown[4 * 8 + 4], 0x7FFF);
}

// The statics file is 17 bytes: record 0x51 at 0, 0x52 at 7, and 3 filler bytes at 14. A lookup of
// 17 or 14 leaves no room for 7 bytes. Length 13 holds one record and length 6 none. Length 700
// stops after the second record, which ties the first and so wins.
TEST(RadarRenderer, BrokenIndexEntriesShowWhatTheStaticsFileHolds) {
  struct EntryCase {
    const char* what;
    std::int32_t lookup;
    std::uint32_t length;
    std::uint16_t shown;  // at cell (0, 0)
  };
  // The statics file holds records 0x51 then 0x52, both on cell (0, 0) at z 0, then 3 bytes.
  const EntryCase cases[] = {
      {"no statics", -1, 0, 0x7FFF},
      {"another negative lookup", -7, 14, 0x7FFF},
      {"lookup past the end", 17, 7, 0x7FFF},
      {"length past the end keeps the whole records", 0, 700, 0x52},
      {"length that is no multiple of 7", 0, 13, 0x51},
      {"length of part of a record", 0, 6, 0x7FFF},
      {"a length beyond the last whole record", 7, 10, 0x52},
      {"an entry pointing at the second record", 7, 7, 0x52},
      {"a record cut by the end of the file", 14, 7, 0x7FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OneBlock b;
    b.statics.Add(0, 0, {{0x51, 0, 0, 0}, {0x52, 0, 0, 0}});
    // Three bytes after the records, too few to hold another record.
    b.statics.statics.resize(b.statics.statics.size() + 3);
    b.statics.SetEntry(0, 0, c.lookup, c.length);
    EXPECT_EQ(b.Shown()[0], c.shown);
  }
}

// Region x 0..0 and y 0..15 at scale 8 gives a 1 by 2 picture, one pixel for cell (0, 0) of each
// block.
TEST(RadarRenderer, BlocksWithoutAnIndexEntryShowTheirLand) {
  constexpr MapShape shape{1, 2};
  std::vector<std::byte> map(2 * MapBlockLayout::Size);
  StaticsFiles statics(shape);
  statics.Add(0, 0, {{1, 0, 0, 0}});
  statics.Add(0, 1, {{1, 0, 0, 0}});
  // This leaves 5 of the second entry's 12 bytes, so that block shows land tile 0 from the
  // all-zero map even though statics were added for it.
  statics.index.resize(12 + 5);  // the second entry is cut
  // 0x4002 entries cover land tile 0 and static id 1, which uses entry 0x4001.
  const auto radarcol = RandomRadarColours(0x4002, 3);
  const MemoryByteSource m(map), i(statics.index), s(statics.statics);
  const RadarPalette palette(radarcol);
  const RadarRenderer renderer({&m, shape, &i, &s, &palette}, {{0, 0, 0, 15}, 8});
  std::vector<std::uint8_t> picture(renderer.PictureBytes());
  ASSERT_TRUE(RenderRadar(renderer, picture));
  const Rgb top{picture[0], picture[1], picture[2]};
  const Rgb bottom{picture[3], picture[4], picture[5]};
  EXPECT_EQ(top, palette.Static(1));
  EXPECT_EQ(bottom, palette.Land(0));
}

// Bit 15 is ignored, and each 5-bit channel scales by 255 / 31, truncated. 0x0421 has 1 in each
// channel, giving 8; 0x2D6B has 11 in each, giving 11 * 255 / 31 = 90.
TEST(RadarPalette, DecodesFiveBitChannels) {
  struct ColourCase {
    std::uint16_t colour;
    Rgb rgb;
  };
  const ColourCase cases[] = {
      {0x0000, {0, 0, 0}},       {0x7FFF, {255, 255, 255}}, {0xFFFF, {255, 255, 255}},
      {0x8000, {0, 0, 0}},       {0x7C00, {255, 0, 0}},     {0x03E0, {0, 255, 0}},
      {0x001F, {0, 0, 255}},     {0x0421, {8, 8, 8}},       {0x0842, {16, 16, 16}},
      {0x4210, {131, 131, 131}}, {0x2D6B, {90, 90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(RadarPalette::Decode(c.colour), c.rgb);
  }
}

TEST(RadarPalette, LandAndStaticsHaveTheirOwnEntriesAndMissingOnesAreBlack) {
  // 2 * 0x4006 bytes hold entries 0 to 0x4005. The extra byte is only the first half of entry
  // 0x4006, so Static(6) stays black.
  std::vector<std::byte> radarcol(2 * 0x4006 + 1);  // entries up to 0x4005 and half of one
  PutColour(radarcol, 5, 0x7C00);
  PutColour(radarcol, 0x4000 + 5, 0x001F);
  PutColour(radarcol, 0x4002, 0x03E0);
  radarcol.back() = std::byte{0xFF};
  const RadarPalette palette(radarcol);
  EXPECT_EQ(palette.Land(5), (Rgb{255, 0, 0}));
  EXPECT_EQ(palette.Static(5), (Rgb{0, 0, 255}));
  EXPECT_EQ(palette.Static(2), (Rgb{0, 255, 0}));
  // Land(0x4002) and Static(2) read the same entry, 0x4002.
  EXPECT_EQ(palette.Land(0x4002), (Rgb{0, 255, 0}));  // land tile ids reach into the statics'
  EXPECT_EQ(palette.Static(6), Rgb{});
  EXPECT_EQ(palette.Static(0xFFFF), Rgb{});
  EXPECT_EQ(RadarPalette({}).Land(0), Rgb{});
}

TEST(RadarPalette, GreyIsTheAltitudePlus128) {
  // Altitudes -128..127 map straight onto grey levels 0..255.
  EXPECT_EQ(AltitudeGrey(-128), (Rgb{0, 0, 0}));
  EXPECT_EQ(AltitudeGrey(0), (Rgb{128, 128, 128}));
  EXPECT_EQ(AltitudeGrey(127), (Rgb{255, 255, 255}));
  EXPECT_EQ(AltitudeGrey(-1), (Rgb{127, 127, 127}));
}

struct BandsFixture {
  // Fixed seeds and no palette, so pictures are grey and the same in every run. Renderer varies
  // only the band height over the whole map at scale 1 in RGB.
  std::vector<std::byte> map = PatternMap(Shape.blocksAcross, Shape.blocksPerColumn, 21);
  StaticsFiles statics = RandomStatics(Shape, 22);
  MemoryByteSource mapSource{map}, indexSource{statics.index}, staticsSource{statics.statics};
  RadarRenderer Renderer(int bandRows) const {
    return RadarRenderer({&mapSource, Shape, &indexSource, &staticsSource, nullptr},
                         {Whole, 1, PixelFormat::Rgb, bandRows});
  }
  std::vector<std::uint8_t> Reference() const {
    return ReferencePicture({&map, Shape, &statics.index, &statics.statics, nullptr, Whole, 1});
  }
};

// Bands must tile rows 0 to 55 in order, every band but the last holding bandRows rows: 55 gives
// bands of 55 and 1, while 56 or 100 give a single band. Each band is also rendered alone, in
// reverse order, into a buffer of just its rows, and must equal its slice of the reference. So no
// band depends on another having been drawn.
TEST(RadarRenderer, BandsCoverEveryRowOnceAndDrawOnTheirOwn) {
  const BandsFixture f;
  const auto reference = f.Reference();
  for (int bandRows : {1, 5, 8, 55, 56, 100}) {
    SCOPED_TRACE(bandRows);
    const RadarRenderer renderer = f.Renderer(bandRows);
    int next = 0;
    for (int band = 0; band < renderer.BandCount(); ++band) {
      const BandRows rows = renderer.Band(band);
      EXPECT_EQ(rows.first, next);
      EXPECT_EQ(rows.count, std::min(bandRows, 56 - next));
      next += rows.count;
      // Drawn alone into a buffer of exactly its size, in reverse order of the others.
      const BandRows alone = renderer.Band(renderer.BandCount() - 1 - band);
      std::vector<std::uint8_t> out(static_cast<std::size_t>(alone.count) * renderer.RowBytes());
      ASSERT_TRUE(renderer.RenderBand(renderer.BandCount() - 1 - band, out));
      const auto from =
          reference.begin() +
          static_cast<std::ptrdiff_t>(static_cast<std::size_t>(alone.first) * renderer.RowBytes());
      EXPECT_TRUE(std::equal(out.begin(), out.end(), from));
    }
    EXPECT_EQ(next, 56);
    // Asking for the band one past the last throws.
    EXPECT_THROW(renderer.Band(renderer.BandCount()), std::out_of_range);
  }
}

// With bands of 3 rows, the 56 rows make 19 bands, the last of 2. For 1, 2 or 5 threads, bandDone
// must run on the calling thread and report 0 to 18 in order. It must also find every row up to
// the end of its band already drawn.
TEST(RadarRenderer, ReportsEachBandInOrderOnceItIsDrawn) {
  const BandsFixture f;
  const auto reference = f.Reference();
  const RadarRenderer renderer = f.Renderer(3);
  for (unsigned threads : {1u, 2u, 5u}) {
    SCOPED_TRACE(threads);
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    std::vector<int> reported;
    const auto caller = std::this_thread::get_id();
    RenderOptions options;
    options.threads = threads;
    options.bandDone = [&](int band) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      reported.push_back(band);
      // Every row up to this band's last is already there.
      const BandRows rows = renderer.Band(band);
      const auto end = static_cast<std::ptrdiff_t>(
          static_cast<std::size_t>(rows.first + rows.count) * renderer.RowBytes());
      EXPECT_TRUE(std::equal(picture.begin(), picture.begin() + end, reference.begin()));
    };
    ASSERT_TRUE(RenderRadar(renderer, picture, options));
    std::vector<int> expected(static_cast<std::size_t>(renderer.BandCount()));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(picture, reference);
  }
}

// How a picture's work is shared: threads, and bands drawn together.
struct Sharing {
  unsigned threads;
  int together;
};

// bandDrawn may run on several drawing threads at once, hence the mutex around the checks and
// counts. It must see its band's rows complete and, with more than one thread, run off the calling
// thread. bandDone must then find that band drawn exactly once, so a band's bandDrawn comes before
// its bandDone. 100 together is more than the 19 bands.
TEST(RadarRenderer, EachBandIsFinishedOnceOnADrawingThreadBeforeItIsReported) {
  const BandsFixture f;
  const auto reference = f.Reference();
  const RadarRenderer renderer = f.Renderer(3);
  const auto bands = static_cast<std::size_t>(renderer.BandCount());
  for (const Sharing& c :
       {Sharing{1, 1}, Sharing{2, 1}, Sharing{1, 5}, Sharing{3, 4}, Sharing{2, 100}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.together << " together");
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    std::mutex mutex;
    std::vector<int> finished(bands, 0);
    std::vector<int> reported;
    const auto caller = std::this_thread::get_id();
    RenderOptions options;
    options.threads = c.threads;
    options.bandsTogether = c.together;
    options.bandDrawn = [&](int band) {
      const BandRows rows = renderer.Band(band);
      const auto from =
          static_cast<std::ptrdiff_t>(static_cast<std::size_t>(rows.first) * renderer.RowBytes());
      const auto to = static_cast<std::ptrdiff_t>(
          static_cast<std::size_t>(rows.first + rows.count) * renderer.RowBytes());
      const bool drawn =
          std::equal(picture.begin() + from, picture.begin() + to, reference.begin() + from);
      const std::lock_guard lock(mutex);
      EXPECT_TRUE(drawn) << band;
      if (c.threads > 1) {
        EXPECT_NE(std::this_thread::get_id(), caller);
      }
      ++finished[static_cast<std::size_t>(band)];
    };
    options.bandDone = [&](int band) {
      const std::lock_guard lock(mutex);
      EXPECT_EQ(finished[static_cast<std::size_t>(band)], 1) << band;
      reported.push_back(band);
    };
    ASSERT_TRUE(RenderRadar(renderer, picture, options));
    std::vector<int> expected(bands);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(finished, std::vector<int>(bands, 1));
    EXPECT_EQ(picture, reference);
  }
}

// Strips split the columns at the edges of blocks, and each draws its columns alone, in any
// order, with buffers that calls of every size share.
TEST(RadarRenderer, StripsCutAtBlockEdgesAndDrawTheirColumnsAlone) {
  const BandsFixture f;
  struct StripCase {
    CellRegion region;
    int scale;
    int count;
  };
  // Whole at scale 1 is 40 pixels over 5 columns of blocks, so 9 strips must shrink to at most 5.
  // At scale 16 the pixels fall on cells 0, 16 and 32, leaving blocks 1 and 3 without a pixel.
  const StripCase cases[] = {
      {Whole, 1, 1},
      {Whole, 1, 2},
      {Whole, 1, 3},
      {Whole, 1, 9},  // more than the columns of blocks
      {{3, 6, 39, 55}, 8, 3},
      {Whole, 16, 2},            // every other column of blocks has no pixel
      {{-5, -3, 44, 60}, 1, 3},  // columns beside the map go to the edge strips
      {{50, 60, 70, 80}, 2, 4},  // no column inside the map: one strip
  };
  // One scratch serves every case and call, whatever the region's size.
  RowsScratch scratch;
  for (const StripCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.x1 << "," << c.region.y1 << " scale " << c.scale
                                    << ", " << c.count << " strips");
    const RadarRenderer renderer({&f.mapSource, Shape, &f.indexSource, &f.staticsSource, nullptr},
                                 {c.region, c.scale});
    const auto reference = ReferencePicture(
        {&f.map, Shape, &f.statics.index, &f.statics.statics, nullptr, c.region, c.scale});
    // Strips must be non-empty, run contiguously from column 0 to Width, and number no more than
    // asked. Each edge must fall between pixels whose cells give different cell / 8.
    const std::vector<PixelColumns> strips = renderer.Strips(c.count);
    ASSERT_FALSE(strips.empty());
    EXPECT_LE(strips.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(strips.front().first, 0);
    EXPECT_EQ(strips.back().end, renderer.Width());
    for (std::size_t i = 0; i < strips.size(); ++i) {
      EXPECT_LT(strips[i].first, strips[i].end);
      if (i == 0) continue;
      EXPECT_EQ(strips[i].first, strips[i - 1].end);
      const int cellBefore = c.region.x1 + (strips[i].first - 1) * c.scale;
      const int cellAfter = c.region.x1 + strips[i].first * c.scale;
      EXPECT_NE(cellBefore / 8, cellAfter / 8) << "a strip's edge inside a block";
    }

    // In reverse order, the lower rows first, then the upper ones.
    const int height = renderer.Height();
    // Height 56 splits into lower rows 28 to 55 and upper rows 0 to 27. The region at y 60..80 and
    // scale 2 has 11 rows, split into upper 5 and lower 6.
    const BandRows lower{height / 2, height - height / 2}, upper{0, height / 2};
    std::vector<std::uint8_t> picture(renderer.PictureBytes(), 0xEE);
    // Strips drawn last to first, lower rows before upper, each written into the picture from its
    // first row, must together rebuild the reference. The 0xEE fill exposes any pixel no strip
    // wrote.
    for (auto strip = strips.rbegin(); strip != strips.rend(); ++strip) {
      for (const BandRows rows : {lower, upper}) {
        const std::size_t at = static_cast<std::size_t>(rows.first) * renderer.RowBytes();
        ASSERT_TRUE(
            renderer.RenderRows(rows, *strip, std::span(picture).subspan(at), nullptr, &scratch));
      }
    }
    EXPECT_EQ(picture, reference);
  }
}

TEST(RadarRenderer, RowsDrawnInSomeColumnsLeaveTheOthersAsTheyWere) {
  const BandsFixture f;
  const auto reference = f.Reference();
  const RadarRenderer renderer = f.Renderer(0);
  // Cut anywhere, inside blocks too; the rows are 10 to 29.
  for (const PixelColumns columns :
       {PixelColumns{7, 23}, PixelColumns{0, 1}, PixelColumns{39, 40}, PixelColumns{12, 12}}) {
    SCOPED_TRACE(testing::Message() << columns.first << " to " << columns.end);
    std::vector<std::uint8_t> picture(renderer.PictureBytes(), 0xEE);
    // Rows 10 to 29 go into the picture from row 10. Every pixel outside those rows and columns
    // must keep its 0xEE, and {12, 12} writes nothing.
    ASSERT_TRUE(renderer.RenderRows({10, 20}, columns,
                                    std::span(picture).subspan(10 * renderer.RowBytes())));
    for (int y = 0; y < renderer.Height(); ++y) {
      for (int x = 0; x < renderer.Width(); ++x) {
        const std::size_t at =
            static_cast<std::size_t>(y) * renderer.RowBytes() + static_cast<std::size_t>(x) * 3;
        const bool inside = y >= 10 && y < 30 && x >= columns.first && x < columns.end;
        const std::vector<std::uint8_t> pixel(
            picture.begin() + static_cast<std::ptrdiff_t>(at),
            picture.begin() + static_cast<std::ptrdiff_t>(at + 3));
        const std::vector<std::uint8_t> expected =
            inside
                ? std::vector<std::uint8_t>(reference.begin() + static_cast<std::ptrdiff_t>(at),
                                            reference.begin() + static_cast<std::ptrdiff_t>(at + 3))
                : std::vector<std::uint8_t>(3, 0xEE);
        ASSERT_EQ(pixel, expected) << x << ", " << y;
      }
    }
  }
  std::vector<std::uint8_t> picture(renderer.PictureBytes());
  // Rows 50 to 56 pass the 56-row picture, columns ending at 41 pass the 40-pixel width, and
  // columns 10 to 9 run backwards: each throws out_of_range. 100 bytes cannot hold 5 rows of 120
  // bytes, which throws invalid_argument.
  EXPECT_THROW(renderer.RenderRows({50, 7}, {0, 40}, picture), std::out_of_range);
  EXPECT_THROW(renderer.RenderRows({0, 5}, {10, 41}, picture), std::out_of_range);
  EXPECT_THROW(renderer.RenderRows({0, 5}, {10, 9}, picture), std::out_of_range);
  EXPECT_THROW(renderer.RenderRows({0, 5}, {0, 40}, std::span(picture).first(100)),
               std::invalid_argument);
}

// Bands of 2 rows make 28 bands. Setting cancel while band 1 is reported must make RenderRadar
// return false with only bands 0 and 1 reported, whatever the sharing. With cancel still set, a
// second RenderRadar reports nothing, and RenderBand returns false.
TEST(RadarRenderer, StopsWhenCancelled) {
  const BandsFixture f;
  const RadarRenderer renderer = f.Renderer(2);
  for (const auto [threads, together] :
       {Sharing{1, 1}, Sharing{2, 1}, Sharing{1, 3}, Sharing{2, 4}}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, " << together << " together");
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    std::atomic<bool> cancel{false};
    std::vector<int> reported;
    RenderOptions options;
    options.threads = threads;
    options.bandsTogether = together;
    options.cancel = &cancel;
    options.bandDone = [&](int band) {
      reported.push_back(band);
      if (band == 1) cancel = true;
    };
    EXPECT_FALSE(RenderRadar(renderer, picture, options));
    EXPECT_EQ(reported, (std::vector<int>{0, 1}));

    reported.clear();
    EXPECT_FALSE(RenderRadar(renderer, picture, options));
    EXPECT_TRUE(reported.empty());
    std::vector<std::uint8_t> band(renderer.RowBytes() * 2);
    EXPECT_FALSE(renderer.RenderBand(0, band, &cancel));
  }
}

// Fails every read that reaches past a given offset, as a file on a failing disk does.
class FailingSource final : public ByteSource {
 public:
  FailingSource(const ByteSource& inner, std::uint64_t failFrom)
      : inner_(inner), failFrom_(failFrom) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override {
    // Any read whose end passes failFrom throws IoError, so failFrom 0 fails the first non-empty
    // read; reads wholly before it go through.
    if (offset + out.size() > failFrom_)
      throw IoError("Reading from \"map\" failed. Input/output error");
    return inner_.ReadUpTo(offset, out);
  }

 private:
  const ByteSource& inner_;
  std::uint64_t failFrom_;
};

// The picture uses only the failing map, in bands of 4 rows. An IoError raised while reading, on
// whichever thread draws the band, must come out of RenderRadar.
TEST(RadarRenderer, AReadErrorOfAnyBandReachesTheCaller) {
  const BandsFixture f;
  struct FailCase {
    unsigned threads;
    std::uint64_t failFrom;
    int together = 1;
  };
  for (const FailCase& c : {FailCase{1, 0}, FailCase{2, 3000}, FailCase{3, 6000},
                            FailCase{1, 3000, 4}, FailCase{3, 6000, 100}}) {
    SCOPED_TRACE(c.threads);
    const FailingSource failing(f.mapSource, c.failFrom);
    const RadarRenderer renderer({&failing, Shape, nullptr, nullptr, nullptr},
                                 {Whole, 1, PixelFormat::Rgb, 4});
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    RenderOptions options;
    options.threads = c.threads;
    options.bandsTogether = c.together;
    EXPECT_THROW(RenderRadar(renderer, picture, options), IoError);
  }
}

// An exception thrown by bandDone for band 3, while two threads draw, must leave RenderRadar as
// that IoError.
TEST(RadarRenderer, AnErrorOfTheBandCallbackStopsTheWorkers) {
  const BandsFixture f;
  const RadarRenderer renderer = f.Renderer(1);
  std::vector<std::uint8_t> picture(renderer.PictureBytes());
  RenderOptions options;
  options.threads = 2;
  options.bandDone = [](int band) {
    if (band == 3) throw IoError("Writing to \"picture.png\" failed. No space left on device");
  };
  EXPECT_THROW(RenderRadar(renderer, picture, options), IoError);
}

// bandDrawn throws for band 5. RenderRadar must rethrow it, and no band from 5 on may reach
// bandDone.
TEST(RadarRenderer, AnErrorWhileABandIsFinishedStopsTheWorkers) {
  const BandsFixture f;
  const RadarRenderer renderer = f.Renderer(2);
  for (const auto [threads, together] :
       {Sharing{1, 1}, Sharing{2, 1}, Sharing{1, 4}, Sharing{3, 4}}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, " << together << " together");
    std::vector<std::uint8_t> picture(renderer.PictureBytes());
    std::vector<int> reported;
    RenderOptions options;
    options.threads = threads;
    options.bandsTogether = together;
    options.bandDrawn = [](int band) {
      if (band == 5) throw IoError("Writing the picture \"picture.png\" failed. No memory");
    };
    options.bandDone = [&](int band) { reported.push_back(band); };
    EXPECT_THROW(RenderRadar(renderer, picture, options), IoError);
    EXPECT_TRUE(std::none_of(reported.begin(), reported.end(), [](int band) { return band >= 5; }));
  }
}

// Scale 0, x1 past x2, y1 past y2 and a null map are refused, as is a region 4,000,000,001 cells
// wide, more than an int holds. A buffer one byte short is refused by both RenderRadar and
// RenderBand.
TEST(RadarRenderer, RefusesWhatCannotBeDrawn) {
  const BandsFixture f;
  const RadarSources sources{&f.mapSource, Shape, nullptr, nullptr, nullptr};
  EXPECT_THROW(RadarRenderer(sources, {Whole, 0}), std::invalid_argument);
  EXPECT_THROW(RadarRenderer(sources, {{5, 0, 4, 10}, 1}), std::invalid_argument);
  EXPECT_THROW(RadarRenderer(sources, {{0, 5, 4, 4}, 1}), std::invalid_argument);
  EXPECT_THROW(RadarRenderer({nullptr, Shape}, {Whole, 1}), std::invalid_argument);
  EXPECT_THROW(RadarRenderer(sources, {{-2'000'000'000, 0, 2'000'000'000, 0}, 1}),
               std::invalid_argument);
  const RadarRenderer renderer(sources, {Whole, 1});
  std::vector<std::uint8_t> small(renderer.PictureBytes() - 1);
  EXPECT_THROW(RenderRadar(renderer, small), std::invalid_argument);
  EXPECT_THROW(renderer.RenderBand(0, small), std::invalid_argument);
}

// Asked to, the renderer draws every cell whose land tile id is past the last one in a colour of
// the caller's, whatever static stands on it; every other pixel is the one it draws unasked,
// which the reference cases above pin.
TEST(RadarRenderer, DrawsOutOfRangeLandInTheColourAskedFor) {
  struct MarkCase {
    const char* name;
    bool statics;
    bool coloured;
    CellRegion region;
    int scale;
    PixelFormat format;
    std::size_t mapBytesMissing;
  };
  const MarkCase cases[] = {
      {"land, grey", false, false, Whole, 1, PixelFormat::Rgb, 0},
      {"statics, colours", true, true, Whole, 1, PixelFormat::Rgba, 0},
      {"scale 8 off block corners", true, true, {3, 6, 39, 55}, 8, PixelFormat::Rgb, 0},
      {"beyond the map, whose file is cut",
       true,
       false,
       {-5, -3, 44, 60},
       2,
       PixelFormat::Rgba,
       1000},
  };
  // The expected picture is the reference with every mapped cell whose land tile id is 0x4000 or
  // more painted Mark, alpha left as the reference set it.
  constexpr Rgb Mark{1, 2, 3};
  const std::vector<std::byte> map = PatternMap(Shape.blocksAcross, Shape.blocksPerColumn, 31);
  const StaticsFiles statics = RandomStatics(Shape, 32);
  const std::vector<std::byte> radarcol = RandomRadarColours(0x14000, 33);
  const RadarPalette palette(radarcol);
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> cut(map.begin(),
                               map.end() - static_cast<std::ptrdiff_t>(c.mapBytesMissing));
    ReferenceInput reference{&cut,     Shape,   nullptr, nullptr, c.coloured ? &radarcol : nullptr,
                             c.region, c.scale, c.format};
    if (c.statics) {
      reference.index = &statics.index;
      reference.statics = &statics.statics;
    }
    std::vector<std::uint8_t> expected = ReferencePicture(reference);
    const std::size_t pixelBytes = c.format == PixelFormat::Rgba ? 4 : 3;
    const int width = (c.region.x2 - c.region.x1) / c.scale + 1;
    const int height = (c.region.y2 - c.region.y1) / c.scale + 1;
    int marked = 0;
    int unmarked = 0;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const int x = c.region.x1 + px * c.scale;
        const int y = c.region.y1 + py * c.scale;
        // Cells off the map or past the cut file keep what the reference drew.
        if (x < 0 || y < 0 || x >= Shape.Width() || y >= Shape.Height()) continue;
        const auto offset = static_cast<std::size_t>(CellOffset(x, y, Shape.blocksPerColumn));
        if (offset + MapCellLayout::Size > cut.size()) continue;
        if (CellAt(cut, x, y, Shape.blocksPerColumn).tile < 0x4000) {
          ++unmarked;
          continue;
        }
        ++marked;
        std::uint8_t* pixel =
            expected.data() + (static_cast<std::size_t>(py * width + px)) * pixelBytes;
        pixel[0] = Mark.r;
        pixel[1] = Mark.g;
        pixel[2] = Mark.b;
      }
    }
    // Each case must hold both kinds of cell, so it checks the mark and the unmarked drawing
    // alike.
    ASSERT_GT(marked, 0);
    ASSERT_GT(unmarked, 0);

    const MemoryByteSource m(cut), i(statics.index), s(statics.statics);
    RadarView view{c.region, c.scale, c.format};
    // Setting outOfRangeLand is what asks for the mark; the reference cases above draw without it.
    view.outOfRangeLand = Mark;
    const RadarRenderer renderer({&m, Shape, c.statics ? &i : nullptr, c.statics ? &s : nullptr,
                                  c.coloured ? &palette : nullptr},
                                 view);
    std::vector<std::uint8_t> picture(renderer.PictureBytes(), 0xEE);
    ASSERT_TRUE(RenderRadar(renderer, picture));
    EXPECT_EQ(picture, expected);
  }
}

}  // namespace
}  // namespace quorvane::test
