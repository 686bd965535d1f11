/*
 * Prepares the command line for CLI11 and builds the program's parser. ArgumentsForParse copies
 * argv after the program name, splits an option written with a trailing "=" into the name and an
 * empty value, and reverses the list. MakeApp builds the app, and each subcommand it adds gets the
 * same exitCode. The remaining helpers add options that several commands share and turn a failed
 * number parse into a usage error.
 */
#include "cli/arguments.hpp"

#include <algorithm>
#include <cstddef>

#include "cli/commands.hpp"
#include "core/errors.hpp"
#include "core/intparse.hpp"
#include "core/version.hpp"

namespace quorvane::cli {

std::vector<std::string> ArgumentsForParse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The "--" itself is still passed on; every argument after it is kept unchanged.
    if (arg == "--") options = false;
    // Example: "--skip-list=" becomes "--skip-list" followed by "". A size above 3 leaves "--="
    // alone, and requiring the first "=" to be the last character leaves "--a=b=" alone.
    const bool emptyLongValue = options && arg.size() > 3 && arg.starts_with("--") &&
                                arg.back() == '=' && arg.find('=') == arg.size() - 1;
    if (emptyLongValue) {
      arg.pop_back();
      args.push_back(std::move(arg));
      args.emplace_back();
      continue;
    }
    args.push_back(std::move(arg));
  }
  // Reversed because CLI::App::parse takes a vector with the last argument first.
  std::reverse(args.begin(), args.end());
  return args;
}

std::unique_ptr<CLI::App> MakeApp(int& exitCode) {
  auto app = std::make_unique<CLI::App>(
      "Quorvane: copy regions between Ultima Online map files, create, enlarge and draw maps",
      "quorvane-cli");
  // Subcommands take this setting from the app when they are added, so it comes first.
  app->allow_windows_style_options(false);
  app->set_version_flag("--version", VersionText);
  app->require_subcommand(1);
  AddInfoCommand(*app, exitCode);
  AddCopyCommand(*app, exitCode);
  AddCreateCommand(*app, exitCode);
  AddEnlargeCommand(*app, exitCode);
  AddVerifyCommand(*app, exitCode);
  AddCompactCommand(*app, exitCode);
  AddConvertCommand(*app, exitCode);
  AddRenderCommand(*app, exitCode);
  AddTerrainCommands(*app, exitCode);
  AddMergeDiffsCommand(*app, exitCode);
  return app;
}

void CheckOptionNumber(const std::string& text, const std::string& option, std::string_view field) {
  try {
    // Only the exception matters here; the parsed value is dropped.
    ParseInt(text);
  } catch (const ConversionError& e) {
    throw CLI::ValidationError(std::string(e.what()) + " (" +
                               (field.empty() ? option : std::string(field) + " of " + option) +
                               ")");
  }
}

CLI::Option* AddStaticsPairOptions(CLI::App& command, std::string& staidx, std::string& statics) {
  auto* staidxOption = command.add_option("--staidx", staidx, "Static index file");
  auto* staticsOption = command.add_option("--statics", statics, "Statics file");
  // Each option needs the other, so the parse fails when only one of the pair is given.
  staidxOption->needs(staticsOption);
  staticsOption->needs(staidxOption);
  return staidxOption;
}

void AddHeightOption(CLI::App& command, std::string& height) {
  command.add_option("--height", height, "Height in cells of a map the program does not recognise");
}

void AddBackupFlag(CLI::App& command, bool& backup) {
  command.add_flag("--backup", backup,
                   "Keep the version of each file from before the command as NAME.bak beside it");
}

}  // namespace quorvane::cli
