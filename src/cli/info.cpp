#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/filelock.hpp"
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
    // Every path is told about; the command ends with the worst of what was found.
    int worst = ExitCode::Done;
    const auto report = [&worst](int code, const std::string& text) {
      std::cout.flush();
      std::cerr << text << '\n';
      worst = std::max(worst, code);
    };
    exitCode = RunGuarded([&] {
      const RecognitionTable& table = options->enlargeTable ? EnlargementMaps : MainWindowMaps;
      // Shared with other readers; a command changing a file in one of the folders meanwhile
      // would have it told half old, half new.
      CommandLocks locks;
      for (const auto& path : options->paths) {
        // Recognition would call anything that is no file just unknown.
        if (const auto unreadable = WhyUnreadable(path)) {
          report(unreadable->noFile ? ExitCode::Refused : ExitCode::FileError,
                 "Cannot recognise " + Quoted(path) + ": " + unreadable->reason + ".");
          continue;
        }
        try {
          locks.ForReading(path);
          const Recognition r = Recognise(table, path);
          std::cout << path << ": " << r.displayName << ", " << r.sizeText << '\n';
          // Recognition only tells that a file is not known; a damaged container says why.
          ExamineMapFile(path);
        } catch (const InputRefused& e) {
          report(ExitCode::Refused, e.what());
        } catch (const IoError& e) {
          report(ExitCode::FileError, e.what());
        }
      }
    });
    if (exitCode == ExitCode::Done) exitCode = worst;
  });
}

}  // namespace quorvane::cli
