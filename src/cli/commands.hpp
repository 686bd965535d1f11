#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "core/errorreport.hpp"

namespace quorvane::cli {

// Runs a subcommand's work, prints what stopped it on stderr as the desktop program words it,
// and returns the exit code (ExitCode) for it.
int RunGuarded(const std::function<void()>& work);

// Each subcommand registers itself and sets `exitCode` when it has run.
void AddInfoCommand(CLI::App& app, int& exitCode);
void AddCopyCommand(CLI::App& app, int& exitCode);
void AddCreateCommand(CLI::App& app, int& exitCode);
void AddEnlargeCommand(CLI::App& app, int& exitCode);
void AddVerifyCommand(CLI::App& app, int& exitCode);
void AddCompactCommand(CLI::App& app, int& exitCode);
void AddConvertCommand(CLI::App& app, int& exitCode);
void AddRenderCommand(CLI::App& app, int& exitCode);
void AddTerrainCommands(CLI::App& app, int& exitCode);
void AddMergeDiffsCommand(CLI::App& app, int& exitCode);

}  // namespace quorvane::cli
