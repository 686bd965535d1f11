/*
 * Tests the check a window runs on each coordinate field as it is typed, and the check of the
 * whole region. CheckCoordinate takes the edited field, the six region numbers and the source and
 * destination geometries, which are null for a size text FindGeometry does not know. It reports
 * whether the edited field and one destination field turn red, go back to normal or keep their
 * colour, or which field first holds no number. CheckRegion replays the six fields in typing
 * order, so a later check can undo an earlier colour, and returns one WrongField refusal per red
 * field, or the first NotANumber refusal.
 */
#include "copy/coordinatechecks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "core/geometry.hpp"

namespace quorvane {
namespace {

using F = CoordinateField;
// Colour of a field after a check: true is red, false is normal, and nullopt means the check
// leaves the colour as it was.
constexpr std::optional<bool> Red = true;
constexpr std::optional<bool> Normal = false;
constexpr std::optional<bool> Unset = std::nullopt;

// Each case names only the texts it changes; the rest read as "0".
struct Texts {
  std::string x1 = "0", y1 = "0", x2 = "0", y2 = "0", destX = "0", destY = "0";
  RegionNumbers Numbers() const {
    return {ReadNumber(x1), ReadNumber(y1),    ReadNumber(x2),
            ReadNumber(y2), ReadNumber(destX), ReadNumber(destY)};
  }
};

// Parses in the order x1 y1 x2 y2 destX destY, the same order as the indices of RegionNumbers.
RegionNumbers Numbers(const std::array<std::string, 6>& texts) {
  RegionNumbers numbers;
  for (std::size_t i = 0; i < texts.size(); ++i) numbers[i] = ReadNumber(texts[i]);
  return numbers;
}

// source and dest are size texts for FindGeometry, where an unknown text gives no geometry;
// destField is the destination field the check reports on.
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
  // Worked bounds: 7168 columns run 0..7167, and the destination test is X + X2 - X1 against the
  // last column, so with X1 100 and X2 300 a dest X of 2103 ends at 2303 on a 2304-wide map, while
  // 2104 ends at 2304. An X1 of 2304 alone already turns DestX red on that map, as an extent X2 -
  // X1 of 2400 does, while a negative extent and a very negative destination pass.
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
    const auto outcome =
        CheckCoordinate(c.changed, c.texts.Numbers(), FindGeometry(c.source), FindGeometry(c.dest));
    // None of these texts is bad, so no field is reported as no number.
    EXPECT_EQ(outcome.notANumber, std::nullopt) << c.what;
    EXPECT_EQ(outcome.changedFieldRed, c.changedRed) << c.what;
    EXPECT_EQ(outcome.destField, c.destField) << c.what;
    EXPECT_EQ(outcome.destFieldRed, c.destRed) << c.what;
  }
}

// A value that is no number stops the check at the field it reaches first: with the fields it
// reads before made numbers one by one, the next in its order is the one reported, and once all
// it reads are numbers, the others that are none do not matter.
TEST(CheckCoordinate, ReadsValuesInOrderAndStopsAtABadOne) {
  // reads lists, in order, the fields the check parses before it can decide.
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
    // All six texts start out as no number.
    RegionNumbers numbers = Numbers({"a", "b", "c", "d", "e", "f"});
    // Each pass makes the reported field a number, so the next pass must report the following
    // field in reads; the last pass, with all of them numbers, reports none even though the other
    // fields still hold letters.
    for (std::size_t known = 0; known <= c.reads.size(); ++known) {
      const auto outcome =
          CheckCoordinate(c.changed, numbers, FindGeometry("2304x1600"), FindGeometry(c.dest));
      if (known < c.reads.size()) {
        EXPECT_EQ(outcome.notANumber, c.reads[known]) << FieldName(c.changed) << " " << known;
        EXPECT_EQ(outcome.changedFieldRed, std::nullopt);
        EXPECT_EQ(outcome.destFieldRed, std::nullopt);
        // A CoordinateField value is its index into RegionNumbers.
        numbers[static_cast<std::size_t>(c.reads[known])] = ReadNumber("1");
      } else {
        EXPECT_EQ(outcome.notANumber, std::nullopt) << FieldName(c.changed);
      }
    }
  }

  // A bad X1 stops the X2 check after X2 was read: nothing is decided.
  const auto stopped = CheckCoordinate(F::X2, Texts{.x1 = "1a", .x2 = "5000"}.Numbers(),
                                       FindGeometry("2304x1600"), FindGeometry("2304x1600"));
  EXPECT_EQ(stopped.notANumber, F::X1);
  EXPECT_EQ(stopped.changedFieldRed, std::nullopt);
  EXPECT_EQ(stopped.destFieldRed, std::nullopt);
  // The destination's own text is not read when the destination size is unknown.
  const RegionNumbers unparsed = Texts{.destX = "junk"}.Numbers();
  // With no destination geometry the DestX check stops after X2 and X1, so "junk" is never parsed.
  EXPECT_EQ(CheckCoordinate(F::DestX, unparsed, FindGeometry("2304x1600"), nullptr).notANumber,
            std::nullopt);
  EXPECT_EQ(
      CheckCoordinate(F::DestX, unparsed, FindGeometry("2304x1600"), FindGeometry("2304x1600"))
          .notANumber,
      F::DestX);
}

// The six fields typed in their order: a field keeps the colour of the last check that coloured
// it, so a destination field that an early corner turned red is cleared by its own check.
TEST(CheckRegion, LastCheckWins) {
  // red lists the fields that are red once all six checks have run, in field order.
  struct RedCase {
    const char* what;
    std::array<std::string, 6> v;  // x1 y1 x2 y2 destX destY
    const char* source;
    const char* dest;
    std::vector<F> red;
  };
  // At X1 2304, X1's check turns DestX red because 2304 lies past the 2304-wide destination, but
  // X2's extent 96 and DestX's 5 + 2400 - 2304 = 101 turn it back; X2 4603 makes 5 + 4603 - 2304 =
  // 2304, one past column 2303. In the several-red case X1 9000, X2 9001 and Y2 5000 lie past
  // 7168x4096, and so does DestY's 0 + 5000 - 0 = 5000, while DestX's 0 + 9001 - 9000 = 1 fits.
  const RedCase cases[] = {
      {"all inside", {"0", "0", "2303", "1599", "0", "0"}, "2304x1600", "2304x1600", {}},
      {"source X2 too far", {"0", "0", "2304", "10", "0", "0"}, "2304x1600", "7168x4096", {F::X2}},
      {"source X1 negative", {"-1", "0", "10", "10", "0", "0"}, "2304x1600", "7168x4096", {F::X1}},
      {"source Y1 negative", {"0", "-1", "10", "10", "0", "0"}, "2304x1600", "7168x4096", {F::Y1}},
      // X1 alone lies past the destination's width, but X's own check clears X again.
      {"X1 past destination width, narrow region",
       {"1448", "0", "1500", "10", "0", "0"},
       "2304x1600",
       "1448x1448",
       {}},
      {"a region at X >= 2304 of the largest map to (5,0) of Ilshenar",
       {"2304", "0", "2400", "100", "5", "0"},
       "7168x4096",
       "2304x1600",
       {}},
      {"the same region one cell too wide",
       {"2304", "0", "4603", "100", "5", "0"},
       "7168x4096",
       "2304x1600",
       {F::DestX}},
      {"Y extent too high",
       {"0", "0", "10", "1448", "0", "0"},
       "2304x1600",
       "1448x1448",
       {F::DestY}},
      {"destination X too far",
       {"0", "0", "10", "10", "1438", "0"},
       "2304x1600",
       "1448x1448",
       {F::DestX}},
      {"destination X fits", {"0", "0", "10", "10", "1437", "1437"}, "2304x1600", "1448x1448", {}},
      {"destination Y too far",
       {"0", "0", "10", "10", "0", "1438"},
       "2304x1600",
       "1448x1448",
       {F::DestY}},
      {"several red fields, in field order",
       {"9000", "0", "9001", "5000", "0", "0"},
       "7168x4096",
       "7168x4096",
       {F::X1, F::X2, F::Y2, F::DestY}},
      {"unknown sizes test nothing",
       {"-5", "-5", "99999", "99999", "99999", "99999"},
       "???",
       "???",
       {}},
      {"unknown destination: only the source tests",
       {"0", "0", "7168", "10", "99999", "0"},
       "7168x4096",
       "???",
       {F::X2}},
      {"negative destination is not a red field",
       {"0", "0", "10", "10", "-4", "-4"},
       "2304x1600",
       "1448x1448",
       {}},
  };
  for (const auto& c : cases) {
    std::vector<F> red;
    for (const Refusal& r :
         CheckRegion(Numbers(c.v), FindGeometry(c.source), FindGeometry(c.dest))) {
      EXPECT_FALSE(r.text.empty()) << c.what;
      EXPECT_EQ(r.kind, RefusalKind::WrongField) << c.what;
      // The refusal's CopyField is read as a CoordinateField, which relies on the six region
      // fields sharing their values.
      red.push_back(static_cast<F>(r.field));
    }
    EXPECT_EQ(red, c.red) << c.what;
  }
}

TEST(CheckRegion, SaysWhichValueAndWhy) {
  const auto why = [](const std::array<std::string, 6>& v) {
    const auto red = CheckRegion(Numbers(v), FindGeometry("7168x4096"), FindGeometry("2304x1600"));
    return red.size() == 1 ? red[0].text : std::string("not one red field");
  };
  // X1 7168 lies past column 7167; X2 7167 fits and the negative extent colours nothing, so X1 is
  // the one red field.
  EXPECT_EQ(why({"7168", "0", "7167", "0", "0", "0"}),
            "X1 = 7168 lies outside the source map, whose columns are 0 to 7167.");
  EXPECT_EQ(why({"0", "4000", "10", "4096", "0", "0"}),
            "Y2 = 4096 lies outside the source map, whose rows are 0 to 4095.");
  // 0 + 2312 - 8 = 2304 lies past the destination's column 2303; X2's extent check turns the same
  // DestX red, and that still gives one refusal.
  EXPECT_EQ(why({"8", "0", "2312", "10", "0", "0"}),
            "X is wrong: X + X2 - X1 = 2304 lies past the destination map's last column, 2303.");
  // 1500 + 200 - 100 = 1600, one past row 1599.
  EXPECT_EQ(why({"0", "100", "0", "200", "0", "1500"}),
            "Y is wrong: Y + Y2 - Y1 = 1600 lies past the destination map's last row, 1599.");
}

// A text that is not a number stops at the first such field in typing order, whatever follows.
TEST(CheckRegion, FirstBadTextInTypingOrder) {
  // "q2" in X2 is reached first; "dq" in DestX is never read, and the refusal carries the raw
  // text.
  const auto refusals = CheckRegion(Numbers({"1", "2", "q2", "4", "dq", "6"}),
                                    FindGeometry("7168x4096"), FindGeometry("7168x4096"));
  EXPECT_EQ(refusals, (std::vector<Refusal>{{CopyField::X2, "q2", RefusalKind::NotANumber}}));
}

}  // namespace
}  // namespace quorvane
