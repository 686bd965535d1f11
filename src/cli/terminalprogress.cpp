#include "cli/terminalprogress.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace quorvane::cli {
namespace {

class TerminalWindow final : public ProgressWindow {
 public:
  explicit TerminalWindow(bool terminal) : terminal_(terminal) {}
  ~TerminalWindow() override {
    if (terminal_ && drawn_) std::fputs("\n", stderr);
  }

  void SetInfo(const std::string& text) override {
    if (text == info_) return;
    info_ = text;
    if (terminal_) {
      Draw();
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
  }
  void SetSecondLine(const std::string& text) override {
    if (text == second_) return;
    second_ = text;
    if (terminal_) Draw();
  }
  void SetPercent(int percent) override {
    if (percent == percent_) return;
    percent_ = percent;
    percentText_ = std::to_string(percent) + " %";
    if (terminal_) Draw();
  }
  void SetBar(int position, int maximum) override {
    const int percent = maximum > 0 ? static_cast<int>(std::int64_t{position} * 100 / maximum) : 0;
    if (percent == percent_) return;
    percent_ = percent;
    if (terminal_) Draw();
  }
  void SetPercentText(const std::string& text) override {
    percentText_ = text;
    if (terminal_) Draw();
  }
  void ProcessMessages() override {}
  void Linger(std::chrono::milliseconds) override {}  // a terminal keeps its last line anyway

 private:
  void Draw() {
    constexpr int Width = 30;
    const int filled = percent_ < 0 ? 0 : (percent_ > 100 ? Width : percent_ * Width / 100);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(Width, '.');
    std::string line = "[" + bar + "] " + percentText_ + "  " + info_;
    if (!second_.empty()) line += "  " + second_;
    if (line.size() > 110) line.resize(110);
    std::fprintf(stderr, "\r%-110s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  bool terminal_;
  bool drawn_ = false;
  int percent_ = -1;
  std::string info_, second_, percentText_;
};

class QuietWindow final : public ProgressWindow {
 public:
  void SetInfo(const std::string&) override {}
  void SetSecondLine(const std::string&) override {}
  void SetPercent(int) override {}
  void SetBar(int, int) override {}
  void SetPercentText(const std::string&) override {}
  void ProcessMessages() override {}
  void Linger(std::chrono::milliseconds) override {}
};

}  // namespace

TerminalProgress::TerminalProgress(bool quiet) : quiet_(quiet), terminal_(::isatty(2) == 1) {}

std::unique_ptr<ProgressWindow> TerminalProgress::Open() {
  if (quiet_) return std::make_unique<QuietWindow>();
  return std::make_unique<TerminalWindow>(terminal_);
}

}  // namespace quorvane::cli
