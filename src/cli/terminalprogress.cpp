/*
 * Reports progress on stderr. TerminalProgress::Open returns a silent window when quiet, otherwise
 * a TerminalWindow. On a terminal, the window redraws one bar line with a carriage return and
 * limits how often it redraws. Off a terminal, it prints an information line only when its
 * digit-free shape changed or two seconds have passed. Every setter ignores a value equal to the
 * one it already holds.
 */
#include "cli/terminalprogress.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "core/console.hpp"

namespace quorvane::cli {
namespace {

using Clock = std::chrono::steady_clock;

// A stage can change its information line for every block it copies; hundreds of thousands of
// lines help nobody, so a line is written when the step changes or every two seconds.
std::string Shape(const std::string& text) {
  // Digits are dropped, so "Block 12 of 400" and "Block 13 of 400" share the shape "Block  of "
  // and count as the same step.
  std::string shape;
  for (char c : text) {
    if (c < '0' || c > '9') shape += c;
  }
  return shape;
}

class TerminalWindow final : public ProgressWindow {
 public:
  explicit TerminalWindow(bool terminal) : terminal_(terminal) {}
  // Draws any change still pending and ends the bar's line, so later output starts on a fresh
  // line. A window that never drew prints nothing.
  ~TerminalWindow() override {
    if (!terminal_) return;
    if (dirty_) Draw();
    if (drawn_) std::fputs("\n", stderr);
  }

  void SetInfo(const std::string& text) override {
    if (text == info_) return;
    info_ = text;
    if (terminal_) {
      Changed(false);
      return;
    }
    const std::string shape = Shape(text);
    const auto now = Clock::now();
    // The first line always prints, since printedShape_ starts empty and lastDraw_ starts at the
    // clock's epoch.
    if (shape != printedShape_ || now - lastDraw_ >= std::chrono::seconds(2)) {
      std::fprintf(stderr, "%s\n", text.c_str());
      printedShape_ = shape;
      lastDraw_ = now;
    }
  }
  void SetSecondLine(const std::string& text) override {
    if (text == second_) return;
    second_ = text;
    if (terminal_) Changed(false);
  }
  void SetPercent(int percent) override {
    if (percent == percent_) return;
    percent_ = percent;
    // The text is rebuilt from the number, replacing any text given by SetPercentText; 42 gives
    // "42 %".
    percentText_ = std::to_string(percent) + " %";
    if (terminal_) Changed(true);
  }
  void SetBar(int position, int maximum) override {
    // The product is computed in 64 bits so position * 100 cannot overflow int. For example, 3 of
    // 8 gives 37. A maximum of 0 or less gives 0. Unlike SetPercent, this leaves percentText_
    // unchanged.
    const int percent = maximum > 0 ? static_cast<int>(std::int64_t{position} * 100 / maximum) : 0;
    if (percent == percent_) return;
    percent_ = percent;
    if (terminal_) Changed(true);
  }
  void SetPercentText(const std::string& text) override {
    if (text == percentText_) return;
    percentText_ = text;
    if (terminal_) Changed(true);
  }
  void ProcessMessages() override {}
  void Linger(std::chrono::milliseconds) override {}  // a terminal keeps its last line anyway

 private:
  // The bar moves with every percent; other changes are drawn at most ten times a second.
  void Changed(bool percentMoved) {
    dirty_ = true;
    // The first change is drawn at once, because drawn_ is still false.
    if (percentMoved || !drawn_ || Clock::now() - lastDraw_ >= std::chrono::milliseconds(100)) {
      Draw();
    }
  }

  void Draw() {
    constexpr int Width = 30;
    // The percent is clamped to the bar. The starting -1 gives an empty bar, and 50 gives 15 '#'
    // of 30.
    const int filled = percent_ < 0 ? 0 : (percent_ > 100 ? Width : percent_ * Width / 100);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(Width, '.');
    std::string line = "[" + bar + "] " + percentText_ + "  " + info_;
    if (!second_.empty()) line += "  " + second_;
    if (line.size() > 110) line.resize(110);
    // %-110s pads with spaces, so a shorter line after a longer one overwrites the longer line's
    // leftover characters.
    std::fprintf(stderr, "\r%-110s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
    dirty_ = false;
    lastDraw_ = Clock::now();
  }

  bool terminal_;
  bool drawn_ = false;
  bool dirty_ = false;
  int percent_ = -1;
  std::string info_, second_, percentText_;
  std::string printedShape_;
  Clock::time_point lastDraw_{};
};

}  // namespace

TerminalProgress::TerminalProgress(bool quiet)
    : quiet_(quiet), terminal_(StandardErrorIsTerminal()) {}

std::unique_ptr<ProgressWindow> TerminalProgress::Open() {
  if (quiet_) return SilentProgress().Open();
  return std::make_unique<TerminalWindow>(terminal_);
}

}  // namespace quorvane::cli
