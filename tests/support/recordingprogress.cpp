/*
 * Each window that RecordingProgress::Open hands out writes its calls into the owner's list as
 * "kind serial text" lines and lowers the owner's open count when destroyed. Of later splits those
 * lines back apart by kind. Windows hold a reference to their owner, so the owner must outlive
 * them.
 */
#include "support/recordingprogress.hpp"

namespace quorvane::test {

class RecordingWindow final : public ProgressWindow {
 public:
  // The constructor logs "open" and the destructor logs "close", so each window's lifetime shows
  // in the call list.
  RecordingWindow(RecordingProgress& owner, int serial) : owner_(owner), serial_(serial) {
    Record("open", "");
  }
  ~RecordingWindow() override {
    Record("close", "");
    --owner_.open_;
  }
  void SetInfo(const std::string& text) override { Record("info", text); }
  void SetSecondLine(const std::string& text) override { Record("second", text); }
  void SetPercent(int percent) override { Record("percent", std::to_string(percent)); }
  void SetBar(int position, int maximum) override {
    Record("bar", std::to_string(position) + "/" + std::to_string(maximum));
  }
  void SetPercentText(const std::string& text) override { Record("percenttext", text); }
  void ProcessMessages() override {
    Record("messages", "");
    // The hook runs after the line is stored, so a test reacting here already sees this "messages"
    // call in Calls.
    if (owner_.onMessages) owner_.onMessages();
  }
  void Linger(std::chrono::milliseconds duration) override {
    Record("linger", std::to_string(duration.count()));
  }

 private:
  void Record(const std::string& kind, const std::string& text) {
    std::string line = kind + " " + std::to_string(serial_);
    if (!text.empty()) line += " " + text;
    owner_.calls_.push_back(std::move(line));
  }
  RecordingProgress& owner_;
  int serial_;
};

// opened_ hands out serials 0, 1, 2 … in order of opening and never goes back, while open_ falls
// again as windows are destroyed.
std::unique_ptr<ProgressWindow> RecordingProgress::Open() {
  ++open_;
  return std::make_unique<RecordingWindow>(*this, opened_++);
}

std::vector<std::string> RecordingProgress::Of(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& call : calls_) {
    // Only lines that start with the kind followed by a space match, so "percent" does not pick up
    // "percenttext" lines.
    if (call.rfind(kind + " ", 0) != 0) continue;
    // Skips past the serial; a line with no text after it, such as "messages 1", yields an empty
    // string.
    const auto afterSerial = call.find(' ', kind.size() + 1);
    out.push_back(afterSerial == std::string::npos ? std::string() : call.substr(afterSerial + 1));
  }
  return out;
}

}  // namespace quorvane::test
