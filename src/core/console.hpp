#pragma once

// What a command-line program needs of its system: its arguments and its standard streams, the
// same on every system.

#include <string>
#include <vector>

namespace quorvane {

// The program's arguments as UTF-8, as paths reach the engine on every system.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error carry UTF-8 and plain "\n" line ends. Call it first in main.
void PrepareStandardStreams() noexcept;
bool StandardErrorIsTerminal() noexcept;

}  // namespace quorvane
