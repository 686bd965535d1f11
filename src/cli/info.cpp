#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/mapfile.hpp"
#include "core/recognition.hpp"

namespace quorvane::cli {

void AddInfoCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::vector<std::string> paths;
    bool enlargeTable = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd =
      app.add_subcommand("info", "Recognise map files (MUL by name and size, UOP by content)");
  cmd->add_option("PATH", options->paths, "Map files")->required();
  cmd->add_flag("--enlarge-table", options->enlargeTable,
                "Use the enlargement window's table instead of the main window's");
  cmd->callback([options, &exitCode] {
    bool damaged = false;
    exitCode = RunGuarded([&] {
      const RecognitionTable& table = options->enlargeTable ? EnlargementMaps : MainWindowMaps;
      for (const auto& path : options->paths) {
        const Recognition r = Recognise(table, path);
        std::cout << path << ": " << r.displayName << ", " << r.sizeText << '\n';
        // Recognition only tells that a file is not known; a damaged container says why.
        if (!IsExistingFile(path)) continue;
        try {
          ExamineMapFile(path);
        } catch (const InputRefused& e) {
          std::cout.flush();
          std::cerr << e.what() << '\n';
          damaged = true;
        } catch (const IoError&) {
          // Unreadable files were never more than unknown here.
        }
      }
    });
    if (exitCode == ExitCode::Done && damaged) exitCode = ExitCode::Refused;
  });
}

}  // namespace quorvane::cli
