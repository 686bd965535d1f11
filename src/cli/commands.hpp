#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace quorvane::cli {

// Exit codes shared by every subcommand.
enum ExitCode : int { Done = 0, Refused = 1, Usage = 2, FileError = 3 };

// Runs a subcommand's work, prints an engine error on stderr as the desktop program words it,
// and returns the exit code for it.
int RunGuarded(const std::function<void()>& work);

// Each subcommand registers itself and sets `exitCode` when it has run.
void AddInfoCommand(CLI::App& app, int& exitCode);
void AddCopyCommand(CLI::App& app, int& exitCode);
void AddCreateCommand(CLI::App& app, int& exitCode);
void AddEnlargeCommand(CLI::App& app, int& exitCode);
void AddRenderCommand(CLI::App& app, int& exitCode);

}  // namespace quorvane::cli
