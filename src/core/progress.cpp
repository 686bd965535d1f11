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
};

}  // namespace

std::unique_ptr<ProgressWindow> SilentProgress::Open() { return std::make_unique<SilentWindow>(); }

}  // namespace quorvane
