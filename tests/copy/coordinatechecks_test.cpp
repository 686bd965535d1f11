#include "copy/coordinatechecks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "core/errors.hpp"

namespace quorvane {
namespace {

using F = CoordinateField;
constexpr std::optional<bool> Red = true;
constexpr std::optional<bool> Normal = false;
constexpr std::optional<bool> Unset = std::nullopt;

struct Texts {
  std::string x1 = "0", y1 = "0", x2 = "0", y2 = "0", destX = "0", destY = "0";
  std::string Of(F field) const {
    switch (field) {
      case F::X1:
        return x1;
      case F::Y1:
        return y1;
      case F::X2:
        return x2;
      case F::Y2:
        return y2;
      case F::DestX:
        return destX;
      case F::DestY:
        return destY;
    }
    return {};
  }
};

struct Case {
  const char* what;
  F changed;
  Texts texts;
  const char* source;
  const char* dest;
  std::optional<bool> changedRed;
  F destField;
  std::optional<bool> destRed;
};

TEST(CheckCoordinate, Table) {
  const Case cases[] = {
      {"X1 last column", F::X1, {.x1 = "7167"}, "7168x4096", "7168x4096", Normal, F::DestX, Normal},
      {"X1 past the width", F::X1, {.x1 = "7168"}, "7168x4096", "7168x4096", Red, F::DestX, Red},
      {"Y1 last row", F::Y1, {.y1 = "4095"}, "7168x4096", "???", Normal, F::DestY, Unset},
      {"Y1 past the height", F::Y1, {.y1 = "4096"}, "7168x4096", "???", Red, F::DestY, Unset},
      {"X1 negative", F::X1, {.x1 = "-1"}, "2304x1600", "2304x1600", Red, F::DestX, Normal},
      {"X2 1448 on Tokuno", F::X2, {.x2 = "1448"}, "1448x1448", "???", Red, F::DestX, Unset},
      {"X2 1447 on Tokuno", F::X2, {.x2 = "1447"}, "1448x1448", "???", Normal, F::DestX, Unset},
      {"Y2 1448 on Tokuno", F::Y2, {.y2 = "1448"}, "1448x1448", "???", Red, F::DestY, Unset},
      {"Y2 1447 on Tokuno", F::Y2, {.y2 = "1447"}, "1448x1448", "???", Normal, F::DestY, Unset},
      {"unknown source, X1 keeps its colour",
       F::X1,
       {.x1 = "99999"},
       "???",
       "2304x1600",
       Unset,
       F::DestX,
       Red},
      {"X1 2304 into Ilshenar",
       F::X1,
       {.x1 = "2304"},
       "7168x4096",
       "2304x1600",
       Normal,
       F::DestX,
       Red},
      {"X1 2303 into Ilshenar, whatever CAX holds",
       F::X1,
       {.x1 = "2303", .destX = "5000"},
       "7168x4096",
       "2304x1600",
       Normal,
       F::DestX,
       Normal},
      {"extent 2400 too wide",
       F::X2,
       {.x1 = "100", .x2 = "2500"},
       "7168x4096",
       "2304x1600",
       Normal,
       F::DestX,
       Red},
      {"dest X 2103 fits exactly",
       F::DestX,
       {.x1 = "100", .x2 = "300", .destX = "2103"},
       "7168x4096",
       "2304x1600",
       Unset,
       F::DestX,
       Normal},
      {"dest X 2104 one too far",
       F::DestX,
       {.x1 = "100", .x2 = "300", .destX = "2104"},
       "7168x4096",
       "2304x1600",
       Unset,
       F::DestX,
       Red},
      {"Y extent 2048 too high for Malas",
       F::Y2,
       {.y1 = "0", .y2 = "2048"},
       "7168x4096",
       "2560x2048",
       Normal,
       F::DestY,
       Red},
      {"Y2 judged by the source height",
       F::Y2,
       {.y1 = "0", .y2 = "2048"},
       "2560x2048",
       "7168x4096",
       Red,
       F::DestY,
       Normal},
      {"negative extent passes",
       F::X2,
       {.x1 = "500", .x2 = "10"},
       "2304x1600",
       "2304x1600",
       Normal,
       F::DestX,
       Normal},
      {"destination test has no lower bound",
       F::DestY,
       {.y1 = "0", .y2 = "5", .destY = "-3000"},
       "???",
       "2304x1600",
       Unset,
       F::DestY,
       Normal},
      {"dest Y past the height",
       F::DestY,
       {.y1 = "10", .y2 = "20", .destY = "1590"},
       "???",
       "2304x1600",
       Unset,
       F::DestY,
       Red},
      {"SizeText must match exactly",
       F::X1,
       {.x1 = "9000"},
       "7168X4096",
       "7168x4096 ",
       Unset,
       F::DestX,
       Unset},
  };
  for (const Case& c : cases) {
    const auto outcome = CheckCoordinate(
        c.changed, [&](F f) { return c.texts.Of(f); }, c.source, c.dest);
    EXPECT_EQ(outcome.changedFieldRed, c.changedRed) << c.what;
    EXPECT_EQ(outcome.destField, c.destField) << c.what;
    EXPECT_EQ(outcome.destFieldRed, c.destRed) << c.what;
  }
}

// A text that is not a number stops the check at the field it reaches first; the texts read
// before it show the order of reading.
TEST(CheckCoordinate, ReadsTextsInOrderAndStopsAtABadOne) {
  struct OrderCase {
    F changed;
    const char* dest;
    std::vector<F> reads;
  };
  const OrderCase cases[] = {
      {F::X1, "2304x1600", {F::X1}},     {F::Y2, "2304x1600", {F::Y2, F::Y1}},
      {F::X2, "???", {F::X2, F::X1}},    {F::DestX, "2304x1600", {F::X2, F::X1, F::DestX}},
      {F::DestY, "???", {F::Y2, F::Y1}},  // its own value is not needed without a size
  };
  for (const auto& c : cases) {
    std::vector<F> reads;
    CheckCoordinate(
        c.changed,
        [&](F f) {
          reads.push_back(f);
          return std::string("1");
        },
        "2304x1600", c.dest);
    EXPECT_EQ(reads, c.reads);
  }

  // A bad X1 stops the X2 check after X2 was read: nothing is decided.
  Texts texts{.x1 = "1a", .x2 = "5000"};
  EXPECT_THROW(CheckCoordinate(
                   F::X2, [&](F f) { return texts.Of(f); }, "2304x1600", "2304x1600"),
               ConversionError);
  // The destination's own text is not parsed when the destination size is unknown.
  Texts unparsed{.destX = "junk"};
  EXPECT_NO_THROW(CheckCoordinate(
      F::DestX, [&](F f) { return unparsed.Of(f); }, "2304x1600", "???"));
  EXPECT_THROW(CheckCoordinate(
                   F::DestX, [&](F f) { return unparsed.Of(f); }, "2304x1600", "2304x1600"),
               ConversionError);
}

TEST(AnyCoordinateRed, EachTestCanRefuse) {
  struct RedCase {
    const char* what;
    std::array<int, 6> v;  // x1 y1 x2 y2 destX destY
    const char* source;
    const char* dest;
    bool red;
  };
  const RedCase cases[] = {
      {"all inside", {0, 0, 2303, 1599, 0, 0}, "2304x1600", "2304x1600", false},
      {"source X2 too far", {0, 0, 2304, 10, 0, 0}, "2304x1600", "7168x4096", true},
      {"source X1 negative", {-1, 0, 10, 10, 0, 0}, "2304x1600", "7168x4096", true},
      {"source Y1 negative", {0, -1, 10, 10, 0, 0}, "2304x1600", "7168x4096", true},
      {"X1 past destination width", {1448, 0, 1500, 10, 0, 0}, "2304x1600", "1448x1448", true},
      {"Y extent too high", {0, 0, 10, 1448, 0, 0}, "2304x1600", "1448x1448", true},
      {"destination X too far", {0, 0, 10, 10, 1438, 0}, "2304x1600", "1448x1448", true},
      {"destination X fits", {0, 0, 10, 10, 1437, 1437}, "2304x1600", "1448x1448", false},
      {"destination Y too far", {0, 0, 10, 10, 0, 1438}, "2304x1600", "1448x1448", true},
      {"unknown sizes test nothing", {-5, -5, 99999, 99999, 99999, 99999}, "???", "???", false},
      {"negative destination is not a red field",
       {0, 0, 10, 10, -4, -4},
       "2304x1600",
       "1448x1448",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnyCoordinateRed(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.source, c.dest),
              c.red)
        << c.what;
  }
}

}  // namespace
}  // namespace quorvane
