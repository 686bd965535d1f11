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

// "/maps/map4.mul" is a rooted path on Windows too, never a Windows-style option, in every
// subcommand. The commands' work is taken off first: only the parse is tried.
TEST(MakeApp, PathsStartingWithASlashArePaths) {
  int exitCode = 0;
  const auto app = MakeApp(exitCode);
  EXPECT_FALSE(app->get_allow_windows_style_options());
  const auto subcommands = app->get_subcommands([](CLI::App*) { return true; });
  EXPECT_GE(subcommands.size(), 8u);
  for (const CLI::App* sub : subcommands) {
    EXPECT_FALSE(sub->get_allow_windows_style_options()) << sub->get_name();
  }

  struct Case {
    std::vector<std::string> args;
    const char* subcommand;
    const char* option;
    std::string value;
  };
  const Case cases[] = {
      {{"enlarge", "/maps/map4.mul", "/maps/new.mul"}, "enlarge", "SOURCE", "/maps/map4.mul"},
      {{"enlarge", "/maps/map4.mul", "/maps/new.mul"}, "enlarge", "DEST", "/maps/new.mul"},
      {{"info", "/m"}, "info", "PATH", "/m"},
      {{"convert", "/in.mul", "/out/map3LegacyMUL.uop"}, "convert", "IN", "/in.mul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto run = MakeApp(exitCode);
    // Parsed, not run: the commands' callbacks own what their options write into, so they stay,
    // and the parse ends before any of them is called.
    run->parse_complete_callback([] { throw CLI::Success(); });
    std::vector<const char*> argv = {"quorvane-cli"};
    for (const auto& arg : c.args) argv.push_back(arg.c_str());
    EXPECT_THROW(run->parse(ArgumentsForParse(static_cast<int>(argv.size()), argv.data())),
                 CLI::Success);
    EXPECT_EQ(run->get_subcommand(c.subcommand)->get_option(c.option)->results().front(), c.value);
  }
}

}  // namespace
}  // namespace quorvane::cli
