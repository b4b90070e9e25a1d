// Timed routines as C++20 coroutines, owned by the component that starts them.
//
//   Routine Blink::flash() {
//     light->setActive(true);
//     co_await waitSeconds(0.2f);   // game time (scaled)
//     light->setActive(false);
//     co_await nextFrame();
//   }
//   ... startRoutine(flash());
//
// A routine runs synchronously up to its first wait when started. It is stopped (never
// resumed again) when stopped by handle, by stopAllRoutines, when its owner's object is
// hidden, or when its owner is destroyed. A routine that hides its own object runs on to
// its next wait and ends there.
//
// Routine frames come from a per-thread pool of free lists by size: once a routine of a
// given size has run, starting another allocates nothing.
#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace velto {

namespace detail {
/// A block of at least `size` bytes for a routine frame (pooled by size class).
void* allocateRoutineFrame(std::size_t size);
/// Gives a block back to its free list; `size` is the size it was asked for.
void freeRoutineFrame(void* p, std::size_t size) noexcept;
}  // namespace detail

/// Pooled memory for what is made and destroyed as a game runs (routine frames, objects,
/// components): a class that derives from this takes its blocks from the same free lists by
/// size, so a scene that makes as many as it destroys allocates nothing once warm.
struct Pooled {
  static void* operator new(std::size_t size) { return detail::allocateRoutineFrame(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::freeRoutineFrame(p, size); }
};

/// The same free lists for a container's storage (an object's lists of children and
/// components): a block freed with one object serves the next one made.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(detail::allocateRoutineFrame(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { detail::freeRoutineFrame(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

struct RoutineWait {
  enum Kind : uint8_t { None, Seconds, Frame, Realtime } kind = None;
  double until = 0;      ///< game time (or unscaled time) at which to resume
  uint64_t frame = 0;    ///< frame number after which to resume
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    static void* operator new(std::size_t size) { return detail::allocateRoutineFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::freeRoutineFrame(p, size); }
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { if (h_) h_.destroy(); h_ = o.h_; o.h_ = {}; }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { if (h_) h_.destroy(); }
  /// Hands the coroutine over to the scheduler.
  Handle release() { Handle h = h_; h_ = {}; return h; }

 private:
  Handle h_;
};

/// Identifies one started routine; stays valid (reads as stopped) after it ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace detail {
double routineNow(bool unscaled);
uint64_t routineFrame();
}

struct WaitSecondsAwaiter {
  double seconds;
  bool unscaled = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& w = h.promise().wait;
    w.kind = unscaled ? RoutineWait::Realtime : RoutineWait::Seconds;
    w.until = detail::routineNow(unscaled) + seconds;
  }
  void await_resume() const noexcept {}
};

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Frame;
    w.frame = detail::routineFrame();
  }
  void await_resume() const noexcept {}
};

/// Waits `s` seconds of game time (scaled by the time scale).
inline WaitSecondsAwaiter waitSeconds(double s) { return {s, false}; }
/// Waits `s` seconds of unscaled time.
inline WaitSecondsAwaiter waitRealtime(double s) { return {s, true}; }
/// Waits until the next frame's routine phase.
inline NextFrameAwaiter nextFrame() { return {}; }

}  // namespace velto
