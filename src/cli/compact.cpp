/*
 * Adds the compact subcommand, which hands a statics file, its index and an optional map and
 * height to CompactStatics, then prints the sizes before and after. Options are bound into one
 * shared object that the callback also holds, so the bound fields outlive AddCompactCommand until
 * CLI11 parses and runs the callback. The height check runs before RunGuarded; the map refusal and
 * the compaction run inside it, so what they throw becomes an exit code.
 */
#include "tools/compact.hpp"

#include <iostream>
#include <memory>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"
#include "core/errors.hpp"
#include "core/mapbesideindex.hpp"

namespace quorvane::cli {

void AddCompactCommand(CLI::App& app, int& exitCode) {
  struct Options {
    CompactRequest request;
    bool backup = false;
    bool quiet = false;
  };
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "compact", "Rewrite a statics file to hold exactly the records its index points at");
  cmd->add_option("--staidx", o->request.staidxPath, "Static index file")->required();
  cmd->add_option("--statics", o->request.staticsPath, "Statics file")->required();
  cmd->add_option("--map", o->request.mapPath,
                  "The map the index belongs to, whose size says how many entries the index "
                  "must have; map<N>.mul or map<N>LegacyMUL.uop beside staidx<N>.mul when not "
                  "given");
  AddHeightOption(*cmd, o->request.heightText);
  cmd->add_flag("-q,--quiet", o->quiet, "Show no progress and no summary");
  AddBackupFlag(*cmd, o->backup);
  cmd->footer(
      "Without a map, given or found beside the index, compact refuses: it cannot tell an index "
      "cut short from a whole one.");
  cmd->callback([o, &exitCode] {
    // Only a given height is checked; an empty one is left as it is.
    if (!o->request.heightText.empty()) CheckOptionNumber(o->request.heightText, "--height");
    exitCode = RunGuarded([&] {
      // Asked here in the command line's own words; the engine asks again for every caller.
      if (o->request.mapPath.empty() && !FindMapBesideIndex(o->request.staidxPath)) {
        throw InputRefused(NoMapText(o->request.staidxPath,
                                     "give it with --map PATH (and --height H for a map of a "
                                     "size the program does not know)"));
      }
      TerminalProgress progress(o->quiet);
      Backups backups;
      const CompactResult result =
          CompactStatics(o->request, progress, o->backup ? &backups : nullptr);
      if (o->quiet) return;
      // An unwritten result still carries its size, so the message can tell how big the already
      // compact file is.
      if (!result.written) {
        std::cout << "The statics are already compact (" << result.bytesAfter
                  << " bytes); nothing was written.\n";
        return;
      }
      std::cout << "Statics: " << result.bytesBefore << " bytes before, " << result.bytesAfter
                << " after; " << result.blocksWithStatics << " of " << result.entries
                << " blocks have statics.\n";
    });
  });
}

}  // namespace quorvane::cli
