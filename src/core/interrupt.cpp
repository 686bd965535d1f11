#include "core/interrupt.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <utility>

#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

// A command has a handful of outputs; the desktop program never runs two commands at once.
constexpr int Slots = 32;
// Longer paths are not registered (see TemporaryFileRegistration).
constexpr std::size_t LongestPath = 4096;

enum SlotState : int { Free, Filling, Ready };

// Plain storage and lock-free flags: the only things a signal handler may touch.
char paths[Slots][LongestPath];
std::array<std::atomic<int>, Slots> states{};

void RemoveRegisteredFiles() noexcept {
  for (int i = 0; i < Slots; ++i) {
    if (states[static_cast<std::size_t>(i)].load() == Ready) {
      platform::RemoveFileWhileStopping(paths[i]);
    }
  }
}

}  // namespace

void InstallStopSignalHandlers() {
  static_assert(std::atomic<int>::is_always_lock_free);
  platform::InstallStopHandler(RemoveRegisteredFiles);
}

TemporaryFileRegistration::TemporaryFileRegistration(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  if (length >= LongestPath) return;
  for (int i = 0; i < Slots; ++i) {
    int expected = Free;
    if (states[static_cast<std::size_t>(i)].compare_exchange_strong(expected, Filling)) {
      std::memcpy(paths[i], path, length + 1);
      states[static_cast<std::size_t>(i)].store(Ready);
      slot_ = i;
      return;
    }
  }
}

TemporaryFileRegistration::TemporaryFileRegistration(TemporaryFileRegistration&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

TemporaryFileRegistration& TemporaryFileRegistration::operator=(
    TemporaryFileRegistration&& other) noexcept {
  if (this != &other) {
    Forget();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

TemporaryFileRegistration::~TemporaryFileRegistration() { Forget(); }

void TemporaryFileRegistration::Forget() noexcept {
  if (slot_ < 0) return;
  states[static_cast<std::size_t>(slot_)].store(Free);
  slot_ = -1;
}

StopSignalsHeld::StopSignalsHeld() noexcept { platform::HoldStops(); }

StopSignalsHeld::~StopSignalsHeld() { platform::ReleaseStops(); }

}  // namespace quorvane
