#include "core/interrupt.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

enum SlotState : int { Free, Filling, Ready };

// One registered path. Slots are never freed, only reused, so that a signal handler walking the
// list never reads memory that has gone; a slot takes a path that fits its storage, and a path
// that fits none gets a new slot. Storage is plain and the flags lock-free: the only things a
// signal handler may touch.
struct Slot {
  std::atomic<int> state{Filling};
  std::size_t capacity = 0;
  char* path = nullptr;
  Slot* next = nullptr;
};

std::atomic<Slot*> slots{nullptr};

// Most paths fit, so slots are seldom made.
constexpr std::size_t SmallestCapacity = 512;

void RemoveRegisteredFiles() noexcept {
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
    if (slot->state.load() == Ready) platform::RemoveFileWhileStopping(slot->path);
  }
}

}  // namespace

void InstallStopSignalHandlers() {
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<Slot*>::is_always_lock_free);
  platform::InstallStopHandler(RemoveRegisteredFiles);
}

int RouteQuitSignalsToPipe() { return platform::RouteQuitSignalsToPipe(); }

void DrainQuitPipe(int fd) { platform::DrainQuitPipe(fd); }

TemporaryFileRegistration::TemporaryFileRegistration(const char* path) {
  const std::size_t length = std::strlen(path);
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
    int expected = Free;
    if (slot->capacity > length && slot->state.compare_exchange_strong(expected, Filling)) {
      std::memcpy(slot->path, path, length + 1);
      slot->state.store(Ready);
      slot_ = slot;
      return;
    }
  }
  auto* slot = new Slot;
  slot->capacity = std::max(SmallestCapacity, length + 1);
  slot->path = new char[slot->capacity];
  std::memcpy(slot->path, path, length + 1);
  slot->state.store(Ready);
  slot->next = slots.load();
  while (!slots.compare_exchange_weak(slot->next, slot)) {
  }
  slot_ = slot;
}

TemporaryFileRegistration::TemporaryFileRegistration(TemporaryFileRegistration&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)) {}

TemporaryFileRegistration& TemporaryFileRegistration::operator=(
    TemporaryFileRegistration&& other) noexcept {
  if (this != &other) {
    Forget();
    slot_ = std::exchange(other.slot_, nullptr);
  }
  return *this;
}

TemporaryFileRegistration::~TemporaryFileRegistration() { Forget(); }

void TemporaryFileRegistration::Forget() noexcept {
  if (slot_ == nullptr) return;
  static_cast<Slot*>(slot_)->state.store(Free);
  slot_ = nullptr;
}

StopSignalsHeld::StopSignalsHeld() noexcept { platform::HoldStops(); }

StopSignalsHeld::~StopSignalsHeld() { platform::ReleaseStops(); }

}  // namespace quorvane
