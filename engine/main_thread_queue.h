// Work handed to the main thread. Platform services (the ads SDK, later others) may report
// from their own threads; everything they report is queued here and run by the engine at
// one fixed point of the frame, so game code never sees another thread.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace velto {

/// Thread-safe FIFO of call-backs that the main thread runs once per frame.
class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  /// Queues `fn` for the next drain. Any thread. An empty function is dropped.
  void post(std::function<void()> fn);

  /// Runs, in posting order, everything posted before this call; main thread only.
  /// Work posted while draining waits for the next drain; a nested drain (from inside a
  /// queued function) does nothing. Returns how many functions ran.
  std::size_t drain();

  /// Number of functions waiting for the next drain. Any thread.
  std::size_t pending() const;

  /// Drops everything waiting, without running it. Any thread.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;  // swapped with pending_: steady-state drains do not allocate
  bool draining_ = false;                       // main thread only
};

}  // namespace velto
