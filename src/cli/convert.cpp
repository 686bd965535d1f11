/*
 * Adds the convert subcommand, which passes an input path, an output path and an optional UOP map
 * number to ConvertMapFile inside RunGuarded.
 */
#include "tools/convert.hpp"

#include <memory>
#include <optional>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"

namespace quorvane::cli {

void AddConvertCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::string source;
    std::string dest;
    int number = 0;
    bool backup = false;
    bool quiet = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "convert", "Convert a map file between MUL and UOP (map<N>.mul <-> map<N>LegacyMUL.uop)");
  cmd->add_option("IN", options->source, "Map file to convert")->required();
  cmd->add_option("OUT", options->dest,
                  "New map file: a UOP file when it ends in .uop, a MUL file otherwise; an "
                  "existing file is replaced")
      ->required();
  // The option object is kept so the callback can tell an omitted --number from one given as 0,
  // since both leave options->number at 0.
  auto* number = cmd->add_option("--number", options->number,
                                 "Map number N of the UOP file (default: from its name "
                                 "map<N>LegacyMUL.uop, or the map the UOP file holds)");
  cmd->add_flag("-q,--quiet", options->quiet, "Show no progress");
  AddBackupFlag(*cmd, options->backup);
  cmd->callback([options, number, &exitCode] {
    exitCode = RunGuarded([&] {
      ConvertRequest request{options->source, options->dest, std::nullopt};
      // request.number stays nullopt unless the flag appeared: --number 0 sets it to 0, while no
      // flag leaves it empty.
      if (number->count() > 0) request.number = options->number;
      TerminalProgress windows(options->quiet);
      Backups backups;
      ConvertMapFile(request, *windows.Open(), options->backup ? &backups : nullptr);
    });
  });
}

}  // namespace quorvane::cli
