#pragma once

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

}  // namespace quorvane::test
