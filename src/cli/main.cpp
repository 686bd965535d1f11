/*
 * Prepares the streams and UTF-8 arguments and installs the stop handlers. CLI11 then parses the
 * arguments and runs the chosen subcommand's callback, which sets the exit code.
 */
#include <CLI/CLI.hpp>

#include "cli/arguments.hpp"
#include "core/console.hpp"
#include "core/errorreport.hpp"
#include "core/interrupt.hpp"

int main(int argc, char** argv) {
  quorvane::PrepareStandardStreams();
  const std::vector<std::string> arguments = quorvane::ProgramArguments(argc, argv);
  std::vector<const char*> utf8Argv;
  // These pointers point into arguments, which lives until main returns.
  for (const auto& argument : arguments) utf8Argv.push_back(argument.c_str());
  // Ctrl-C or a kill must not leave temporary files of a command behind.
  quorvane::InstallStopSignalHandlers();

  int exitCode = quorvane::ExitCode::Done;
  const auto app = quorvane::cli::MakeApp(exitCode);
  try {
    app->parse(
        quorvane::cli::ArgumentsForParse(static_cast<int>(utf8Argv.size()), utf8Argv.data()));
  } catch (const CLI::ParseError& e) {
    const int rc = app->exit(e);
    // A parse exit of 0, such as for help, stays 0; any other becomes the usage code.
    return rc == 0 ? 0 : quorvane::ExitCode::Usage;
  }
  return exitCode;
}
