#include "core/interrupt.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace quorvane {
namespace {

// A command has a handful of outputs; the desktop program never runs two commands at once.
constexpr int Slots = 32;

enum SlotState : int { Free, Filling, Ready };

// Plain storage and lock-free flags: the only things a signal handler may touch.
char paths[Slots][PATH_MAX];
std::array<std::atomic<int>, Slots> states{};

constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

void RemoveRegisteredFiles() noexcept {
  for (int i = 0; i < Slots; ++i) {
    if (states[static_cast<std::size_t>(i)].load() == Ready) ::unlink(paths[i]);
  }
}

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  RemoveRegisteredFiles();
  errno = savedErrno;
  // The handler was installed to reset itself: raised again, the signal ends the process with
  // its usual status once this handler returns.
  ::raise(signal);
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : StopSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallStopSignalHandlers() {
  static_assert(std::atomic<int>::is_always_lock_free);
  for (const int s : StopSignals) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int other : StopSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(s, &action, nullptr);
  }
  // A file-size limit (ulimit -f) would end the process in the middle of a write and leave its
  // temporary file; ignored, the write fails like one on a full disk and the command reports
  // it, naming the file.
  struct sigaction previous {};
  if (::sigaction(SIGXFSZ, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
}

TemporaryFileRegistration::TemporaryFileRegistration(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return;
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

StopSignalsHeld::StopSignalsHeld() noexcept {
  const sigset_t set = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quorvane
