/*
 * Adds the merge-diffs subcommand, which merges a map's diff files into the main files through
 * MergeDiffs, and the statics diffs too when both statics paths are given, then prints
 * MergeOutcomeText of the result. The optional number and height are checked in the callback
 * before RunGuarded; the merge itself runs inside it.
 */
#include "tools/mergediffs.hpp"

#include <iostream>
#include <memory>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/intparse.hpp"

namespace quorvane::cli {

void AddMergeDiffsCommand(CLI::App& app, int& exitCode) {
  struct Options {
    MergeDiffsRequest request;
    std::string number;
    bool direct = false;
    bool backup = false;
    bool quiet = false;
  };
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "merge-diffs", "Merge the map and statics diff files of older clients into the main files");
  cmd->add_option("--map", o->request.mapPath, "Map file")->required();
  AddStaticsPairOptions(*cmd, o->request.staidxPath, o->request.staticsPath);
  cmd->add_option("--diff-dir", o->request.diffFolder,
                  "Folder of the diff files; the map's folder when not given");
  cmd->add_option("--number", o->number,
                  "N of the diff files' names (mapdifl<N>.mul, ...); from the map's name "
                  "(map<N>.mul, map<N>LegacyMUL.uop) when not given");
  AddHeightOption(*cmd, o->request.heightText);
  cmd->add_flag("--direct", o->direct, "Work in the files themselves instead of in memory");
  AddBackupFlag(*cmd, o->backup);
  cmd->add_flag("-q,--quiet", o->quiet, "Show no progress and no summary");
  cmd->footer(
      "The diff files are found by name in any letter case: mapdifl<N>.mul with mapdif<N>.mul, "
      "stadifl<N>.mul with stadifi<N>.mul and stadif<N>.mul. Without --staidx and --statics "
      "only the map diffs are merged. The diff files are left as they are.");
  cmd->callback([o, &exitCode] {
    // Without --number, request.number is left untouched here.
    if (!o->number.empty()) {
      CheckOptionNumber(o->number, "--number");
      const int number = ParseInt(o->number);
      // A well-formed but negative number such as -1 is refused. The ValidationError is thrown
      // outside RunGuarded, so it rises through the parse to main, which prints it and exits with
      // the usage code.
      if (number < 0) {
        throw CLI::ValidationError("'" + o->number + "' is not a map number (--number)");
      }
      o->request.number = number;
    }
    if (!o->request.heightText.empty()) CheckOptionNumber(o->request.heightText, "--height");
    // Set after parsing, so --direct decides whether the merge works in the files themselves.
    o->request.wholeFile = !o->direct;
    exitCode = RunGuarded([&] {
      TerminalProgress progress(o->quiet);
      Backups backups;
      const MergeDiffsResult result =
          MergeDiffs(o->request, progress, o->backup ? &backups : nullptr);
      // With --quiet, neither the summary nor the statics note is printed.
      if (o->quiet) return;
      std::cout << MergeOutcomeText(result) << '\n';
      // The note tells which options would have merged the statics diffs that the result reports
      // as left.
      if (result.staticsDiffsLeft) {
        std::cout << "The statics diffs were not merged: give --staidx and --statics.\n";
      }
    });
  });
}

}  // namespace quorvane::cli
