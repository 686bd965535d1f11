/*
 * Adds the copy subcommand, which moves a rectangle of map cells and/or statics from one map into
 * another. CommaList counts the comma-separated parts while CLI11 parses, and the callback checks
 * each number in the order given. Inside RunGuarded both map paths are checked, InputOf turns the
 * Options strings into a CopyInput, SettleCopyRequest makes a CopyRequest of it and RunCopy
 * carries it out. PrintCellCopyOutcome reports the counts RunCopy filled in, but only for statics
 * copied cell by cell.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "copy/copychecks.hpp"
#include "copy/copycommand.hpp"
#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/filepaths.hpp"
#include "core/geometry.hpp"
#include "core/outputs.hpp"
#include "core/recognition.hpp"

namespace quorvane::cli {
namespace {

// Splits at every comma and keeps empty parts, so there is always at least one: "10,20" gives "10"
// and "20", "" gives one empty part, "1,,2" gives three. For the last part the comma is npos, and
// substr clamps that length to the rest of the text.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// A list of exactly `count` numbers; each is parsed later with the strict parse.
CLI::Validator CommaList(std::size_t count, const std::string& shape) {
  // An empty returned string means success to CLI11, so a wrong count is refused at parse time
  // with the shape text, before the callback indexes the parts.
  return CLI::Validator(
      [count, shape](std::string& text) -> std::string {
        return SplitCommas(text).size() == count ? std::string() : "expected " + shape;
      },
      shape);
}

// The window only shows a map path red; here the path says what stands there.
void CheckMapPath(const std::string& path, const std::string& option, const char* role) {
  // Everything but a regular file is refused with its role and option named, e.g. a folder given
  // as --src-map. Only a missing path is told apart further, into a symbolic link to nothing or
  // plain absence.
  const PathKind kind = KindOf(path);
  if (kind == PathKind::RegularFile) return;
  std::string why;
  if (kind == PathKind::Folder) {
    why = "is a folder";
  } else if (kind == PathKind::Fifo) {
    why = "is a FIFO";
  } else if (kind != PathKind::Missing) {
    why = "is no regular file";
  } else if (IsLinkToNothing(path)) {
    why = "is a symbolic link to nothing";
  } else {
    why = "does not exist";
  }
  throw InputRefused(std::string("The ") + role + " map " + Quoted(path) + " " + why + " (" +
                     option + ").");
}

// Evaluated whenever Options is constructed, so the --definitions default shown in the help is
// this path.
std::string DefinitionsBesideProgram() { return ProgramFolder() + "definitions.ini"; }

// Numbers stay text as typed, so the callback can check each one itself and report the first bad
// one.
struct Options {
  std::string sourceMap, destMap, region, to;
  bool map = false;
  bool statics = false;
  std::string sourceStaidx, sourceStatics, destStaidx, destStatics;
  std::string altitude = "keep";
  std::string z = "0,0";
  std::string skipList = "none";
  std::string definitions = DefinitionsBesideProgram();
  std::string sourceHeight = "0", destHeight = "0";
  bool direct = false;
  bool backup = false;
  bool quiet = false;
  std::string staticsBy = "block";
  bool keepDestStatics = false;
  std::string staticsZ = "follow";
};

CopyMapInput MapInputOf(const std::string& path, const std::string& height, const char* option) {
  const Recognition recognised = Recognise(MainWindowMaps, path);
  return {FindGeometry(recognised.sizeText), ReadNumber(height), ExamineCopyMap(path), option};
}

// The request as the flags give it; the checks decide what of it is wrong.
CopyInput InputOf(const Options& o) {
  CopyInput in;
  // Assigning through a base-class reference fills only the CopyFilesAndChoices part, by aggregate
  // initialisation in that base's member order; the other fields are set one by one below.
  static_cast<CopyFilesAndChoices&>(in) = {
      o.sourceMap, o.destMap, o.sourceStaidx, o.sourceStatics, o.destStaidx, o.destStatics,
      o.map,       o.statics, !o.direct,      o.skipList,      o.definitions};
  // Its IsMember check allows only block and cell, so anything but cell means whole blocks.
  in.staticsBy = o.staticsBy == "cell" ? StaticsWay::ByCell : StaticsWay::WholeBlocks;
  in.keepDestStatics = o.keepDestStatics;
  in.staticsFollowLand = o.staticsZ == "follow";
  // The four --region parts and the two --to parts are joined in order, e.g. --region 0,0,63,63
  // --to 128,64 gives 0,0,63,63,128,64, read into in.region from the front.
  auto numbers = SplitCommas(o.region);
  for (const std::string& text : SplitCommas(o.to)) numbers.push_back(text);
  for (std::size_t i = 0; i < in.region.size(); ++i) in.region[i] = ReadNumber(numbers[i]);
  // --altitude passed its IsMember check, so find lands on one of the three and the index is 0, 1
  // or 2; add gives 2.
  constexpr std::array modes = {"keep", "fixed", "add"};
  in.mode = AltitudeModeOfItem(
      static_cast<int>(std::find(modes.begin(), modes.end(), o.altitude) - modes.begin()));
  const auto z = SplitCommas(o.z);
  in.z1 = ReadNumber(z[0]);
  in.z2 = ReadNumber(z[1]);
  in.source = MapInputOf(o.sourceMap, o.sourceHeight, "--src-height");
  in.dest = MapInputOf(o.destMap, o.destHeight, "--dst-height");
  return in;
}

// "40,000", as a map maker reads a count.
std::string Grouped(std::uint64_t count) {
  // Inserts a comma every three digits from the right; going right to left, each insertion leaves
  // the positions still to visit unchanged. 1234567 becomes 1234,567, then 1,234,567; 999 gets
  // none.
  std::string digits = std::to_string(count);
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// What a copy in the cell way did, in one line: "Copied 40,000 cells (300 skipped) and 1,234
// statics into map2.mul". Whole blocks of statics say nothing, as they always did.
void PrintCellCopyOutcome(const CopyRequest& r, const CopyCounts& counts) {
  // Copies without statics or with whole blocks return here, so a map-only copy prints no line.
  if (!r.copyStatics || r.staticsBy != StaticsWay::ByCell) return;
  std::string line = "Copied ";
  if (r.copyMap) {
    // Computed in 64 bits so the product cannot overflow int; corners 0,0 and 199,199 give 200
    // times 200, 40,000 cells.
    const auto cells = static_cast<std::uint64_t>((std::int64_t{r.x2} - r.x1 + 1) *
                                                  (std::int64_t{r.y2} - r.y1 + 1));
    line += Grouped(cells) + (cells == 1 ? " cell" : " cells");
    // A skip count appears only when a skip list other than none was named.
    if (!r.skipListName.empty() && r.skipListName != "none") {
      line += " (" + Grouped(static_cast<std::uint64_t>(counts.skippedCells)) + " skipped)";
    }
    line += " and ";
  }
  line += Grouped(counts.movedStatics) + (counts.movedStatics == 1 ? " static" : " statics");
  // The map names the facet; a statics copy alone is told by its statics file.
  const std::string& into = r.copyMap ? r.destMapPath : r.destStaticsPath;
  line += " into " + NameOf(into);
  std::cout << line << '\n';
}

}  // namespace

void AddCopyCommand(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "copy", "Copy a region of map cells and/or statics from one map into another");
  cmd->add_option("--src-map", o->sourceMap, "Source map file")->required();
  cmd->add_option("--dst-map", o->destMap, "Destination map file")->required();
  cmd->add_option("--region", o->region, "Source region, both corners included")
      ->required()
      ->check(CommaList(4, "X1,Y1,X2,Y2"));
  cmd->add_option("--to", o->to, "Destination cell of corner (X1,Y1)")
      ->required()
      ->check(CommaList(2, "X,Y"));
  cmd->add_flag("--map", o->map, "Copy map cells");
  auto* statics =
      cmd->add_flag("--statics", o->statics,
                    "Copy statics; in whole 8x8 blocks (the default) X1, Y1 and the destination "
                    "must divide by 8");
  for (auto [flag, path, what] :
       {std::tuple{"--src-staidx", &o->sourceStaidx, "Source static index file"},
        std::tuple{"--src-statics", &o->sourceStatics, "Source statics file"},
        std::tuple{"--dst-staidx", &o->destStaidx, "Destination static index file"},
        std::tuple{"--dst-statics", &o->destStatics, "Destination statics file"}}) {
    // needs makes each of the four statics paths required whenever --statics is given; without
    // --statics they may be left out.
    statics->needs(cmd->add_option(flag, *path, what));
  }
  cmd->add_option("--statics-by", o->staticsBy,
                  "How statics move: whole 8x8 blocks, or each record to its own cell, anywhere")
      ->capture_default_str()
      ->check(CLI::IsMember({"block", "cell"}));
  cmd->add_flag("--keep-dst-statics", o->keepDestStatics,
                "Cell by cell: keep the destination's statics in the region, the copied ones "
                "after them");
  cmd->add_option("--statics-z", o->staticsZ,
                  "Cell by cell: a copied static's z follows its cell's land, or is kept")
      ->capture_default_str()
      ->check(CLI::IsMember({"follow", "keep"}));
  cmd->add_option("--altitude", o->altitude, "Altitude of the copied cells and statics")
      ->capture_default_str()
      ->check(CLI::IsMember({"keep", "fixed", "add"}));
  cmd->add_option("--z", o->z, "Altitude bounds Z1,Z2")
      ->capture_default_str()
      ->check(CommaList(2, "Z1,Z2"));
  cmd->add_option("--skip-list", o->skipList, "Skip list (a section of the definitions)")
      ->capture_default_str();
  cmd->add_option("--definitions", o->definitions, "Skip-list file")->capture_default_str();
  cmd->add_option("--src-height", o->sourceHeight, "Height of an unrecognised source map")
      ->capture_default_str();
  cmd->add_option("--dst-height", o->destHeight, "Height of an unrecognised destination map")
      ->capture_default_str();
  cmd->add_flag("--direct", o->direct, "Work in the files themselves instead of in memory");
  cmd->add_flag("--quiet", o->quiet, "No progress output");
  AddBackupFlag(*cmd, o->backup);

  cmd->callback([o, &exitCode] {
    // The CommaList checks ran during parsing, and the --z default has two parts too, so the fixed
    // indices below stay in range.
    const auto region = SplitCommas(o->region);
    const auto to = SplitCommas(o->to);
    const auto z = SplitCommas(o->z);
    // Every number in the order it was given, so that the first bad one is the one reported;
    // they are part of the command line's form, checked before any file is looked at.
    for (std::size_t i = 0; i < region.size(); ++i) {
      CheckOptionNumber(region[i], "--region", FieldName(static_cast<CoordinateField>(i)));
    }
    CheckOptionNumber(to[0], "--to", "X");
    CheckOptionNumber(to[1], "--to", "Y");
    CheckOptionNumber(z[0], "--z", "Z1");
    CheckOptionNumber(z[1], "--z", "Z2");
    CheckOptionNumber(o->sourceHeight, "--src-height");
    CheckOptionNumber(o->destHeight, "--dst-height");
    // From here on failures become an exit code and a stderr message through RunGuarded; the
    // number checks above run outside it.
    exitCode = RunGuarded([&] {
      // The source is checked first, so when both maps are wrong only the source is reported.
      CheckMapPath(o->sourceMap, "--src-map", "source");
      CheckMapPath(o->destMap, "--dst-map", "destination");

      // The region is checked as the window checks its fields while they are typed, and the
      // refusal says which value is wrong and why.
      const CopyRequest request = SettleCopyRequest(InputOf(*o));
      TerminalProgress progress(o->quiet);
      Backups backups;
      CopyCounts counts;
      RunCopy(request, progress, o->backup ? &backups : nullptr, &counts);
      // If RunCopy throws, this line is skipped and RunGuarded reports the failure instead.
      PrintCellCopyOutcome(request, counts);
    });
  });
}

}  // namespace quorvane::cli
