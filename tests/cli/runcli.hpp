#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::test {

struct CliResult {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the built quorvane-cli with the arguments (no shell involved).
CliResult RunCli(const std::vector<std::string>& args);

// The same with the address space of the program held to `kib` KiB, so that a large
// allocation fails as it does on a machine without the memory.
CliResult RunCliWithAddressSpace(const std::vector<std::string>& args, std::uint64_t kib);

}  // namespace quorvane::test
