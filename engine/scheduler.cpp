// The engine's scheduler: timed routines, calls by name and delayed destroys, all served
// from the frame (routines and invokes in its step 7, delayed destroys at its end).
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace velto {

namespace detail {
// Reads the scaled or unscaled engine clock; with no current engine it gives 0, as routineFrame
// does.
double routineNow(bool unscaled) {
  const Engine* e = Engine::current();
  return e ? (unscaled ? e->time.unscaledTime : e->time.time) : 0.0;
}
uint64_t routineFrame() {
  const Engine* e = Engine::current();
  return e ? e->time.frameCount : 0;
}
}  // namespace detail

// --- Routines --------------------------------------------------------------------------------

RoutineHandle Engine::startRoutine(Component* owner, Routine r) {
  // release() hands the coroutine over, so each path below must either destroy h or store it in
  // routines_.
  Routine::Handle h = r.release();
  if (!h) return {};
  if (!owner || owner->pendingDestroy_ || !owner->owner()->activeInHierarchy()) {
    // Routines cannot start on hidden objects.
    log.warning("routine not started: its object is hidden or destroyed");
    h.destroy();
    return {};
  }
  uint64_t id = nextRoutine_++;
  // The entry goes in before the first resume, so the routine can already be stopped while it runs
  // up to its first wait. That run may start other routines and reallocate routines_, so the entry
  // is looked up again by id afterwards instead of being held by reference.
  routines_.push_back({id, h, owner->id(), false});
  // Runs synchronously up to its first wait.
  h.resume();
  for (auto& e : routines_)
    if (e.id == id) {
      if (h.done()) e.stopped = true;
      break;
    }
  return {id};
}

// Only marks the entry: the routine may be the one making this call, and destroying it here would
// free a coroutine frame in use. runRoutines frees it later.
void Engine::stopRoutine(RoutineHandle rh) {
  for (auto& e : routines_)
    if (e.id == rh.id) e.stopped = true;
}

void Engine::stopAllRoutines(const Component* owner) {
  if (!owner) return;
  ObjectId id = owner->id();
  for (auto& e : routines_)
    if (e.owner == id) e.stopped = true;
}

bool Engine::isRunning(RoutineHandle rh) const {
  for (auto& e : routines_)
    if (e.id == rh.id) return !e.stopped;
  return false;
}

size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& e : routines_) n += !e.stopped;
  return n;
}

void Engine::runRoutines() {
  // The count is fixed up front: routines started during this pass have already run to their first
  // wait in startRoutine, so they are first examined on the next pass.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (routines_[i].stopped) continue;
    if (!SlotTable::get(routines_[i].owner)) { routines_[i].stopped = true; continue; }
    Routine::Handle h = routines_[i].h;
    const RoutineWait& w = h.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::None: ready = true; break;
      case RoutineWait::Seconds: ready = time.time + kTimeEpsilon >= w.until; break;
      case RoutineWait::Realtime: ready = time.unscaledTime + kTimeEpsilon >= w.until; break;
      // A wait with frame 7 is ready from frame 8 on, so it cannot resume within the frame it
      // names.
      case RoutineWait::Frame: ready = time.frameCount > w.frame; break;
    }
    if (!ready) continue;
    h.resume();  // may start routines (appended) or stop this one
    if (h.done()) routines_[i].stopped = true;
  }
  // Free finished and stopped routines; none of them is executing now.
  size_t out = 0;
  // Compacts in place and keeps the order: with A, B, C and B stopped, B is destroyed, C moves to
  // slot 1 and the list shrinks to two.
  for (size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].stopped) {
      routines_[i].h.destroy();
    } else {
      routines_[out++] = routines_[i];
    }
  }
  routines_.resize(out);
}

// --- Calls by name ---------------------------------------------------------------------------

void Engine::invoke(Component* owner, std::string_view op, float delay, float repeatRate) {
  if (!owner) return;
  const OpInfo* info = owner->classInfo().op(op);
  if (!info) {
    log.error("invoke: " + owner->classInfo().name + " has no operation \"" + std::string(op) + "\"");
    return;
  }
  invokes_.push_back({owner->id(), info, time.time + std::max(0.0f, delay), repeatRate, true});
}

void Engine::cancelInvoke(const Component* owner, std::string_view op) {
  if (!owner) return;
  // Marks entries instead of erasing them, because a call made from runInvokes may cancel while
  // that loop is indexing the list. An empty op matches all of the owner's invokes.
  for (auto& e : invokes_)
    if (e.owner == owner->id() && (op.empty() || e.op->name == op)) e.alive = false;
}

bool Engine::isInvoking(const Component* owner, std::string_view op) const {
  if (!owner) return false;
  for (auto& e : invokes_)
    if (e.alive && e.owner == owner->id() && (op.empty() || e.op->name == op)) return true;
  return false;
}

void Engine::runInvokes() {
  size_t n = invokes_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!invokes_[i].alive) continue;
    if (time.time + kTimeEpsilon < invokes_[i].due) continue;
    auto* c = dynamic_cast<Component*>(SlotTable::get(invokes_[i].owner));
    if (!c || c->pendingDestroy_) { invokes_[i].alive = false; continue; }
    const OpInfo* info = invokes_[i].op;  // the call may add invokes and move the list
    // The entry is updated before the call, so the operation can cancel its own repeat. The next
    // due time counts from the last due time, not from now: due at 1.0 with repeat 0.5 and run at
    // 1.2, it is next due at 1.5. An entry runs at most once a pass, so a backlog is worked off
    // one call per frame.
    if (invokes_[i].repeat > 0) invokes_[i].due += invokes_[i].repeat;
    else invokes_[i].alive = false;
    callOperation(*c, info->name);
  }
  std::erase_if(invokes_, [](const InvokeEntry& e) { return !e.alive; });
}

// --- Delayed destroys ------------------------------------------------------------------------

void Engine::scheduleDestroy(ObjectId target, float delay) { delayed_.push_back({target, time.time + delay}); }

void Engine::runDelayedDestroys() {
  if (delayed_.empty()) return;
  for (size_t i = 0; i < delayed_.size();) {
    if (time.time + kTimeEpsilon >= delayed_[i].due) {
      // Targets are held by id, so one that is already gone matches neither cast and its entry is
      // simply dropped.
      Tracked* t = SlotTable::get(delayed_[i].target);
      if (auto* o = dynamic_cast<GameObject*>(t)) destroy(o);
      else if (auto* c = dynamic_cast<Component*>(t)) destroy(c);
      // The index stays put after an erase, because the next entry slides into this slot.
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace velto
