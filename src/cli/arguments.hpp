#pragma once

#include <string>
#include <vector>

namespace quorvane::cli {

// The arguments after the program's name, ready for CLI::App::parse (which takes them last
// first). An option given as "--name=" with nothing after the sign gets an empty value: the
// parser would otherwise take the next argument as its value, so that "--skip-list= --map"
// silently lost --map. Arguments after "--" are left as they are.
std::vector<std::string> ArgumentsForParse(int argc, const char* const* argv);

}  // namespace quorvane::cli
