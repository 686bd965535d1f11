#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::cli {

// The arguments after the program's name, ready for CLI::App::parse (which takes them last
// first). An option given as "--name=" with nothing after the sign gets an empty value: the
// parser would otherwise take the next argument as its value, so that "--skip-list= --map"
// silently lost --map. Arguments after "--" are left as they are.
std::vector<std::string> ArgumentsForParse(int argc, const char* const* argv);

// The program's command line with every subcommand; each subcommand sets `exitCode` when it has
// run. An argument starting with "/" is a path on every system, never a Windows-style option:
// "/maps/map4.mul" is a rooted path on Windows too.
std::unique_ptr<CLI::App> MakeApp(int& exitCode);

// Checks a number given to an option with the strict parse the window uses. A text that is not
// one is a usage error like any other the parse finds (exit 2): CLI::ValidationError with the
// parse's message, naming the option and, for one of several numbers, the field.
void CheckOptionNumber(const std::string& text, const std::string& option,
                       std::string_view field = {});

// The options that commands share, each with one help text wherever it stands.
// --staidx and --statics, optional, but each only with the other; returns --staidx, for the
// options that need the pair.
CLI::Option* AddStaticsPairOptions(CLI::App& command, std::string& staidx, std::string& statics);
// --height for a map of an unknown size.
void AddHeightOption(CLI::App& command, std::string& height);
// --backup: NAME.bak beside each file the command changes.
void AddBackupFlag(CLI::App& command, bool& backup);

}  // namespace quorvane::cli
