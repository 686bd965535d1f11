#include "tools/compact.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/outputs.hpp"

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
  cmd->add_flag("-q,--quiet", o->quiet, "Show no progress and no summary");
  cmd->add_flag("--backup", o->backup,
                "Keep the version of each file from before the command as NAME.bak beside it");
  cmd->callback([o, &exitCode] {
    exitCode = RunGuarded([&] {
      TerminalProgress progress(o->quiet);
      std::optional<BackupScope> backups;
      if (o->backup) backups.emplace();
      const CompactResult result = CompactStatics(o->request, progress);
      if (o->quiet) return;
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
