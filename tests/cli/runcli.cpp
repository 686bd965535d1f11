#include "cli/runcli.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/fixtures.hpp"

extern char** environ;

namespace quorvane::test {

namespace {

CliResult Spawn(const char* program, const std::vector<std::string>& args) {
  TempDir dir;
  const auto outPath = dir.File("out");
  const auto errPath = dir.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start quorvane-cli");
  int status = 0;
  waitpid(pid, &status, 0);
  const auto slurp = [](const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath), slurp(errPath)};
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args) { return Spawn(QUORVANE_CLI_PATH, args); }

CliResult RunCliWithAddressSpace(const std::vector<std::string>& args, std::uint64_t kib) {
  // The shell passes the arguments on untouched as "$@".
  std::vector<std::string> shell = {
      "-c", "ulimit -v " + std::to_string(kib) + R"( && exec "$0" "$@")", QUORVANE_CLI_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  return Spawn("/bin/sh", shell);
}

}  // namespace quorvane::test
