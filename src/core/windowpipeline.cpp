/*
 * Overlaps making a file's bytes with writing them. The caller fills one of three windows and
 * queues it, while the writer thread started in the constructor checksums it, hands it to the sink
 * and frees its slot. Shared state sits behind one mutex and condition variable; a window's bytes
 * are touched without the lock only by whichever side holds its slot.
 */
#include "core/windowpipeline.hpp"

#include "core/interrupt.hpp"
#include "core/uop.hpp"

namespace quorvane {

WindowPipeline::WindowPipeline(const ByteSink& sink) : sink_(sink), writer_(StartWriter()) {}

WindowPipeline::~WindowPipeline() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  Stop();
}

std::size_t WindowPipeline::Take(std::size_t size) {
  std::unique_lock lock(mutex_);
  // Blocks while all three windows are queued or being written. A writer failure wakes it and is
  // rethrown instead of a slot being handed out.
  changed_.wait(lock, [&] { return failure_ || !free_.empty(); });
  Rethrow();
  const std::size_t slot = free_.back();
  free_.pop_back();
  lock.unlock();
  windows_[slot].bytes.resize(size);
  return slot;
}

void WindowPipeline::Put(std::size_t slot, std::uint64_t fileOffset, std::uint32_t* checksum) {
  const std::lock_guard lock(mutex_);
  windows_[slot].fileOffset = fileOffset;
  windows_[slot].checksum = checksum;
  queued_.push_back(slot);
  changed_.notify_all();
}

void WindowPipeline::Finish() {
  Stop();
  const std::lock_guard lock(mutex_);
  Rethrow();
}

std::thread WindowPipeline::StartWriter() {
  const StopSignalsHeld held;
  return std::thread([this] { Drain(); });
}

void WindowPipeline::Drain() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || done_ || !queued_.empty(); });
    // After done_ the queue is still emptied before returning, so Finish writes everything;
    // abandoned_, set only by the destructor, returns at once and drops the rest.
    if (failure_ || abandoned_ || queued_.empty()) return;
    const std::size_t slot = queued_.front();
    queued_.pop_front();
    lock.unlock();
    Window& w = windows_[slot];
    try {
      if (w.checksum != nullptr) *w.checksum = UopAdler32(w.bytes);
      sink_(w.fileOffset, w.bytes);
    } catch (...) {
      // The failed slot is never freed, so Take and Finish learn of the failure only through
      // failure_.
      lock.lock();
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    lock.lock();
    free_.push_back(slot);
    changed_.notify_all();
  }
}

void WindowPipeline::Stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
}

void WindowPipeline::Rethrow() const {
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace quorvane
