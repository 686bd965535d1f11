#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace quorvane {

// Where the bytes of a file being written go, each at its offset; together they cover the file.
using ByteSink = std::function<void(std::uint64_t offset, std::span<const std::byte> bytes)>;

// Writes a file in windows on two threads: the caller's fills the next window while a second one
// hands the last to the sink, so that making the bytes and writing them overlap. A few
// windows are in flight at most; the first error on either side stops both and is rethrown.
class WindowPipeline {
 public:
  explicit WindowPipeline(const ByteSink& sink);
  WindowPipeline(const WindowPipeline&) = delete;
  WindowPipeline& operator=(const WindowPipeline&) = delete;
  // Without Finish, the run has failed: windows still queued are dropped, not written.
  ~WindowPipeline();

  // A free window of `size` bytes for the caller to fill and pass to Put.
  std::size_t Take(std::size_t size);

  std::span<std::byte> Bytes(std::size_t slot) { return windows_[slot].bytes; }

  // Queues a window from Take for the sink at `fileOffset`; `checksum`, when given, receives
  // its Adler-32, taken on the writing thread.
  void Put(std::size_t slot, std::uint64_t fileOffset, std::uint32_t* checksum);

  // Waits until every queued window is written; rethrows the first error.
  void Finish();

 private:
  struct Window {
    std::vector<std::byte> bytes;
    std::uint64_t fileOffset = 0;
    std::uint32_t* checksum = nullptr;
  };

  // The writing thread is started with the stop signals held, which it keeps: a stop is then
  // always taken by the calling thread, which holds it back while it puts files in place.
  std::thread StartWriter();
  void Drain();
  void Stop() noexcept;
  void Rethrow() const;

  const ByteSink& sink_;
  std::array<Window, 3> windows_;
  std::vector<std::size_t> free_ = {0, 1, 2};
  std::deque<std::size_t> queued_;
  std::exception_ptr failure_;
  bool done_ = false;
  bool abandoned_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread writer_;  // last: it starts once everything above is in place
};

}  // namespace quorvane
