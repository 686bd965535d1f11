/*
 * Runs the built command-line program as a child process and returns its exit code with everything
 * it wrote to standard output and standard error. Each run sends both streams into files in its
 * own TempDir, waits for the child to end, then reads the files back, so a test always sees the
 * complete output. On Windows the UTF-8 arguments are converted to UTF-16 and quoted into one
 * command line; elsewhere posix_spawn passes them as they are, and RunCliWithAddressSpace starts
 * the program through a shell that first limits its address space.
 */
#include "cli/runcli.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

// Binary mode keeps line endings as the program wrote them, so output compares byte for byte on
// every system.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32

// The first call only measures the length and the second converts into a buffer of that size; the
// input's length is passed explicitly, so the result holds no terminating NUL.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// One argument as the C runtime's parser of the command line reads it back: quoted when it is
// empty or holds blanks or quotes, with backslashes doubled where a quote follows them.
std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are doubled only where a quote follows, and one more escapes the quote itself: a
    // single backslash before a quote becomes three, then the quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so that the closing quote is not read as escaped.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Inheritable, so the child can write to it; CREATE_ALWAYS empties a file that already exists.
HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  return handle;
}

#endif

}  // namespace

#ifdef _WIN32

CliResult RunCli(const std::vector<std::string>& args) {
  TempDir dir;
  const auto outPath = dir.File("out");
  const auto errPath = dir.File("err");
  std::wstring commandLine = Quote(Wide(QUORVANE_CLI_PATH));
  for (const auto& a : args) commandLine += L" " + Quote(Wide(a));
  const HANDLE out = Inheritable(outPath);
  const HANDLE err = Inheritable(errPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child gets no standard input at all.
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Under Wine a start now and then fails while the machine is busy and works when tried again;
  // a program that really cannot start fails every time and is still reported.
  BOOL started = FALSE;
  DWORD lastError = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    // Inheriting handles (TRUE) is what hands the two output files to the child.
    started = ::CreateProcessW(Wide(QUORVANE_CLI_PATH).c_str(), commandLine.data(), nullptr,
                               nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (!started) lastError = ::GetLastError();
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  // Both handles were closed before this check, so a start that fails still leaks neither of them.
  if (!started) {
    throw std::runtime_error("cannot start quorvane-cli (error " + std::to_string(lastError) + ")");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Read only after the child has ended, so the files are complete.
  return {static_cast<int>(exitCode), Slurp(outPath), Slurp(errPath)};
}

#else

namespace {

CliResult Spawn(const char* program, const std::vector<std::string>& args) {
  TempDir dir;
  const auto outPath = dir.File("out");
  const auto errPath = dir.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 1 and 2 are opened on the files; its standard input is inherited from
  // the test.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // posix_spawn takes non-const pointers; raw points into argv, which outlives the call.
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp, so program must be a path; environ passes the test's
  // environment on.
  const int rc = posix_spawn(&pid, program, &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start quorvane-cli");
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit code can be.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outPath), Slurp(errPath)};
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args) { return Spawn(QUORVANE_CLI_PATH, args); }

// The program path becomes the shell's $0, and exec replaces the shell, so the limit and the exit
// status are the program's own; kib counts kibibytes, as ulimit -v does.
CliResult RunCliWithAddressSpace(const std::vector<std::string>& args, std::uint64_t kib) {
  // The shell passes the arguments on untouched as "$@".
  std::vector<std::string> shell = {
      "-c", "ulimit -v " + std::to_string(kib) + R"( && exec "$0" "$@")", QUORVANE_CLI_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  return Spawn("/bin/sh", shell);
}

#endif

}  // namespace quorvane::test
