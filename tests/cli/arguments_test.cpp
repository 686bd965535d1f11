#include "cli/arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::cli {
namespace {

TEST(ArgumentsForParse, EmptyValueAfterTheSignStaysEmpty) {
  using Args = std::vector<std::string>;
  struct Case {
    Args given;     // after the program's name
    Args expected;  // in the order given, not yet reversed for the parser
  };
  const Case cases[] = {
      {{"copy", "--skip-list=", "--map"}, {"copy", "--skip-list", "", "--map"}},
      {{"copy", "--skip-list=Water", "--map"}, {"copy", "--skip-list=Water", "--map"}},
      {{"--a=b=", "--=", "-x="}, {"--a=b=", "--=", "-x="}},
      {{"--z=", "--", "--y="}, {"--z", "", "--", "--y="}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"quorvane-cli"};
    for (const auto& arg : c.given) argv.push_back(arg.c_str());
    Args result = ArgumentsForParse(static_cast<int>(argv.size()), argv.data());
    const Args expected(c.expected.rbegin(), c.expected.rend());
    EXPECT_EQ(result, expected) << (c.given.empty() ? "" : c.given.back());
  }
}

}  // namespace
}  // namespace quorvane::cli
