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
#include "copy/coordinatechecks.hpp"
#include "copy/copychecks.hpp"
#include "copy/copycommand.hpp"
#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/fileio.hpp"
#include "core/recognition.hpp"

namespace quorvane::cli {
namespace {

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
  return CLI::Validator(
      [count, shape](std::string& text) -> std::string {
        return SplitCommas(text).size() == count ? std::string() : "expected " + shape;
      },
      shape);
}

// The window only shows a map path red; here the path says what stands there.
void CheckMapPath(const std::string& path, const std::string& option, const char* role) {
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

std::string DefinitionsBesideProgram() { return ProgramFolder() + "definitions.ini"; }

}  // namespace

void AddCopyCommand(CLI::App& app, int& exitCode) {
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
  };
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
                    "Copy statics, whole 8x8 blocks (X1, Y1 and the destination must divide by 8)");
  for (auto [flag, path, what] :
       {std::tuple{"--src-staidx", &o->sourceStaidx, "Source static index file"},
        std::tuple{"--src-statics", &o->sourceStatics, "Source statics file"},
        std::tuple{"--dst-staidx", &o->destStaidx, "Destination static index file"},
        std::tuple{"--dst-statics", &o->destStatics, "Destination statics file"}}) {
    statics->needs(cmd->add_option(flag, *path, what));
  }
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
  cmd->add_flag("--backup", o->backup,
                "Keep the version of each file from before the command as NAME.bak beside it");

  cmd->callback([o, &exitCode] {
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
    exitCode = RunGuarded([&] {
      CheckMapPath(o->sourceMap, "--src-map", "source");
      CheckMapPath(o->destMap, "--dst-map", "destination");

      CopyWindowState state;
      state.sourceMapPath = o->sourceMap;
      state.destMapPath = o->destMap;
      state.x1Text = region[0];
      state.y1Text = region[1];
      state.x2Text = region[2];
      state.y2Text = region[3];
      state.destXText = to[0];
      state.destYText = to[1];
      state.z1Text = z[0];
      state.z2Text = z[1];
      state.sourceCustomHeightText = o->sourceHeight;
      state.destCustomHeightText = o->destHeight;
      state.modeIndex = o->altitude == "keep" ? 0 : (o->altitude == "fixed" ? 1 : 2);
      state.copyMap = o->map;
      state.copyStatics = o->statics;
      state.sourceStaidxPath = o->sourceStaidx;
      state.sourceStaticsPath = o->sourceStatics;
      state.destStaidxPath = o->destStaidx;
      state.destStaticsPath = o->destStatics;
      state.wholeFile = !o->direct;
      state.skipListName = o->skipList;
      state.definitionsPath = o->definitions;

      const Recognition source = Recognise(MainWindowMaps, o->sourceMap);
      const Recognition dest = Recognise(MainWindowMaps, o->destMap);
      state.sourceMapName = source.displayName;
      state.sourceSizeText = source.sizeText;
      state.destMapName = dest.displayName;
      state.destSizeText = dest.sizeText;

      state.sourceHeightOption = "--src-height";
      state.destHeightOption = "--dst-height";

      // The window refuses what shows red once the fields were typed in their order; here the
      // same checks run in that order, and the refusal says which value is wrong and why.
      const auto red =
          RedFieldsAfterTyping({region[0], region[1], region[2], region[3], to[0], to[1]},
                               state.sourceSizeText, state.destSizeText);
      state.fieldsValid = red.empty();
      for (const RedField& field : red) {
        if (!state.fieldsDetail.empty()) state.fieldsDetail += ' ';
        state.fieldsDetail += field.why;
      }

      const CopyRequest request = CheckCopyRequest(state);
      TerminalProgress progress(o->quiet);
      Backups backups;
      RunCopy(request, progress, o->backup ? &backups : nullptr);
    });
  });
}

}  // namespace quorvane::cli
