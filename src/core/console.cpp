/*
 * Forwards the argument and standard stream calls to the platform layer, keeping its header out of
 * callers.
 */
#include "core/console.hpp"

#include "core/platform/platform.hpp"

namespace quorvane {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return platform::Arguments(argc, argv);
}

void PrepareStandardStreams() noexcept { platform::PrepareStandardStreams(); }

bool StandardErrorIsTerminal() noexcept { return platform::StandardErrorIsTerminal(); }

}  // namespace quorvane
