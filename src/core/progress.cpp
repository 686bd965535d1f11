/*
 * Supplies SilentProgress, whose windows accept every call and draw nothing, and the percent
 * helpers that loops use to report how far they are.
 */
#include "core/progress.hpp"

namespace quorvane {
namespace {

class SilentWindow final : public ProgressWindow {
 public:
  void SetInfo(const std::string&) override {}
  void SetSecondLine(const std::string&) override {}
  void SetPercent(int) override {}
  void SetBar(int, int) override {}
  void SetPercentText(const std::string&) override {}
  void ProcessMessages() override {}
  void Linger(std::chrono::milliseconds) override {}
  bool ShowsText() const noexcept override { return false; }
};

}  // namespace

int Percent(std::int64_t position, std::int64_t whole) {
  // Multiplies before dividing so that small fractions survive: position 37 of whole 200 gives
  // 3700 / 200 = 18, and whole 0 returns 100 without dividing.
  return whole <= 0 ? 100 : static_cast<int>(position * 100 / whole);
}

std::string PercentText(std::int64_t position, std::int64_t whole) {
  return std::to_string(Percent(position, whole)) + "%";
}

std::unique_ptr<ProgressWindow> SilentProgress::Open() { return std::make_unique<SilentWindow>(); }

}  // namespace quorvane
