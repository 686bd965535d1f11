#pragma once

#include <exception>
#include <stop_token>
#include <thread>

#include "core/interrupt.hpp"

namespace quorvane {

// Runs `tail(stop)` on a thread of its own while `head()` runs on the calling thread, and returns
// once both are done: the two halves of a piece of work that both processors can share. When
// the head fails, the tail is asked to stop (its token says so) and the head's failure is thrown;
// otherwise the tail's is, if it failed: the head's part comes first in the work's order, so the
// failure a single thread would have met first is the one reported.
template <typename Head, typename Tail>
void RunInHalves(const Head& head, const Tail& tail) {
  std::exception_ptr tailFailure;
  {
    // The thread starts with the stop signals held, so that a stop is always taken by the
    // calling thread, where the command holds it back when it must.
    std::jthread thread = [&] {
      const StopSignalsHeld held;
      return std::jthread([&](const std::stop_token& stop) {
        try {
          tail(stop);
        } catch (...) {
          tailFailure = std::current_exception();
        }
      });
    }();
    // Should the head throw, the thread is asked to stop and joined as it goes; otherwise the
    // tail runs to its end.
    head();
    thread.join();
  }
  if (tailFailure) std::rethrow_exception(tailFailure);
}

}  // namespace quorvane
