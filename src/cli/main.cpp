#include <CLI/CLI.hpp>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "core/interrupt.hpp"
#include "core/platform/platform.hpp"
#include "core/version.hpp"

int main(int argc, char** argv) {
  quorvane::platform::PrepareStandardStreams();
  // Paths reach the engine as UTF-8 on every system.
  const std::vector<std::string> arguments = quorvane::platform::Arguments(argc, argv);
  std::vector<const char*> utf8Argv;
  for (const auto& argument : arguments) utf8Argv.push_back(argument.c_str());
  // Ctrl-C or a kill must not leave temporary files of a command behind.
  quorvane::InstallStopSignalHandlers();
  CLI::App app{
      "Quorvane: copy regions between Ultima Online map files, create, enlarge and draw maps",
      "quorvane-cli"};
  app.set_version_flag("--version", quorvane::VersionText);
  app.require_subcommand(1);

  int exitCode = quorvane::ExitCode::Done;
  quorvane::cli::AddInfoCommand(app, exitCode);
  quorvane::cli::AddCopyCommand(app, exitCode);
  quorvane::cli::AddCreateCommand(app, exitCode);
  quorvane::cli::AddEnlargeCommand(app, exitCode);
  quorvane::cli::AddVerifyCommand(app, exitCode);
  quorvane::cli::AddCompactCommand(app, exitCode);
  quorvane::cli::AddConvertCommand(app, exitCode);
  quorvane::cli::AddRenderCommand(app, exitCode);

  try {
    app.parse(quorvane::cli::ArgumentsForParse(static_cast<int>(utf8Argv.size()), utf8Argv.data()));
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : quorvane::ExitCode::Usage;
  }
  return exitCode;
}
