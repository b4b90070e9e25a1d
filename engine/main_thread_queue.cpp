#include "engine/main_thread_queue.h"

#include <iterator>
#include <utility>

namespace velto {

void MainThreadQueue::post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
}

std::size_t MainThreadQueue::drain() {
  if (draining_) return 0;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return 0;
    running_.swap(pending_);
  }
  draining_ = true;
  std::size_t next = 0;
  // Should a queued function throw, the rest is not lost: it goes back to the front of the
  // queue, and the queue stays usable.
  struct Restore {
    MainThreadQueue& q;
    std::size_t& next;
    ~Restore() {
      if (next < q.running_.size()) {
        std::lock_guard lock(q.mutex_);
        q.pending_.insert(q.pending_.begin(), std::make_move_iterator(q.running_.begin() + static_cast<std::ptrdiff_t>(next)),
                          std::make_move_iterator(q.running_.end()));
      }
      q.running_.clear();
      q.draining_ = false;
    }
  } restore{*this, next};
  while (next < running_.size()) {
    auto& fn = running_[next++];
    fn();
    fn = nullptr;  // release captures now, not at the end of the batch
  }
  return next;
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::clear() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
  }
  // Destroyed outside the lock: a capture's destructor may post.
}

}  // namespace velto
