#include "cli/arguments.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvane::cli {

std::vector<std::string> ArgumentsForParse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") options = false;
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
  std::reverse(args.begin(), args.end());
  return args;
}

}  // namespace quorvane::cli
