#include <iostream>
#include <string>

#include "cli/commands.hpp"
#include "core/errorreport.hpp"
#include "core/journal.hpp"

namespace quorvane::cli {
namespace {

// A terminal ends its lines in LF alone, and has room for the system's reason that the message
// window leaves out.
std::string TerminalText(const ErrorReport& report) {
  std::string text = report.text;
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  if (!report.reason.empty()) text += " (" + report.reason + ')';
  return text;
}

}  // namespace

int RunGuarded(const std::function<void()>& work) {
  // Finishing what a stopped command left is news to the user, not an error: said on stderr so
  // that a script reading the command's output is not disturbed.
  SetJournalNoticeHandler([](const std::string& text) { std::cerr << text << '\n'; });
  const auto failure = Attempt(work);
  if (!failure) return ExitCode::Done;
  std::cerr << TerminalText(*failure) << '\n';
  return failure->exitCode;
}

}  // namespace quorvane::cli
