/*
 * Adds the enlarge subcommand, which recognises the source map against the enlargement table, then
 * hands its path, display name and size text, together with the destination path, to EnlargeMap.
 */
#include "tools/enlarge.hpp"

#include <memory>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"
#include "core/recognition.hpp"

namespace quorvane::cli {

void AddEnlargeCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::string source;
    std::string dest;
    bool direct = false;
    bool backup = false;
    bool quiet = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("enlarge", "Enlarge a known map to 7168x4096 (statics untouched)");
  cmd->add_option("SOURCE", options->source,
                  "Map file to enlarge (map0.mul to map5.mul, or a UOP file)")
      ->required();
  cmd->add_option(
         "DEST", options->dest,
         "New map file, a UOP file when named map<N>LegacyMUL.uop; an existing file is replaced")
      ->required();
  cmd->add_flag("--direct", options->direct,
                "Write directly into the new file instead of building it in memory");
  cmd->add_flag("-q,--quiet", options->quiet, "Show no progress");
  AddBackupFlag(*cmd, options->backup);
  cmd->callback([options, &exitCode] {
    exitCode = RunGuarded([&] {
      // Recognition runs inside RunGuarded, so whatever it throws for a source map is reported
      // with its exit code.
      const Recognition source = Recognise(EnlargementMaps, options->source);
      // The negated --direct and the flag's own spelling go into the request as given.
      EnlargeRequest request{options->source, source.displayName, source.sizeText,
                             options->dest,   !options->direct,   "--direct"};
      TerminalProgress windows(options->quiet);
      Backups backups;
      EnlargeMap(request, *windows.Open(), options->backup ? &backups : nullptr);
    });
  });
}

}  // namespace quorvane::cli
