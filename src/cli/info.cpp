#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "core/recognition.hpp"

namespace quorvane::cli {

void AddInfoCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::vector<std::string> paths;
    bool enlargeTable = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("info", "Recognise map files by name and size");
  cmd->add_option("PATH", options->paths, "Map files")->required();
  cmd->add_flag("--enlarge-table", options->enlargeTable,
                "Use the enlargement window's table instead of the main window's");
  cmd->callback([options, &exitCode] {
    exitCode = RunGuarded([&] {
      const RecognitionTable& table = options->enlargeTable ? EnlargementMaps : MainWindowMaps;
      for (const auto& path : options->paths) {
        const Recognition r = Recognise(table, path);
        std::cout << path << ": " << r.displayName << ", " << r.sizeText << '\n';
      }
    });
  });
}

}  // namespace quorvane::cli
