/*
 * Advances animator states, eased motions and particle timers frame by frame, and turns the
 * motions into a position offset on request. onUpdate adds scaled time and takes at most one
 * transition, onLateUpdate moves the eased values, and motionOffset changes nothing: it sums what
 * those two left. Transitions and motions find their parameters by name.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/time.h"

namespace velto {

// --- Animator, particles ---------------------------------------------------------------------

const Animator::Param* Animator::findParam(const std::string& p) const {
  for (size_t i = 0; i < paramCount_; ++i)
    if (params_[i].name == p) return &params_[i];
  for (auto& q : moreParams_)
    if (q.name == p) return &q;
  return nullptr;
}

bool Animator::getBool(const std::string& p) const {
  const Param* q = findParam(p);
  return q && q->value != 0;
}

// An existing name is updated in place, so it lives in either the inline array or the overflow
// list, not both.
void Animator::setParam(const std::string& p, int v, bool trigger) {
  if (Param* q = findParam(p)) {
    q->value = v;
    q->trigger = trigger;
  } else if (paramCount_ < kInlineParams) {
    params_[paramCount_++] = {p, v, trigger};
  } else {
    moreParams_.push_back({p, v, trigger});
  }
}

void Animator::onUpdate() {
  stateTime += static_cast<float>(engine().time.deltaTime);
  // List order is priority: the first match ends the search. An empty `from` matches whatever the
  // current state is.
  for (auto& t : transitions) {
    if (!t.from.empty() && t.from != state) continue;
    Param* q = findParam(t.param);
    if (!q || q->value == 0) continue;
    // A trigger is used up even when the target is already the current state, in which case play
    // is not called.
    if (q->trigger) q->value = 0;
    if (state != t.to) play(t.to);
    return;
  }
}

void Animator::onLateUpdate() {
  // Wall-clock pace: a paused game still shows a door finishing its move.
  const auto step = static_cast<float>(engine().time.unscaledDeltaTime);
  for (Motion& m : motions) {
    if (m.kind != Motion::Kind::Ease) continue;
    const float target = getBool(m.param) ? 1.0f : 0.0f;
    // Clamping stops an overshoot: at 0.9 with rate 4 and a step of 0.1, the sum 1.3 becomes 1.
    m.eased = m.eased < target ? std::min(target, m.eased + m.rate * step) : std::max(target, m.eased - m.rate * step);
  }
}

Vec3 Animator::motionOffset(double time) const {
  Vec3 sum{};
  if (!enabled()) return sum;
  for (const Motion& m : motions) {
    switch (m.kind) {
      case Motion::Kind::Ease: sum = sum + m.offset * m.eased; break;
      case Motion::Kind::Pulse:
        // Half a sine wave: with rate 0.5 the offset is full at 0.25 s and back near zero at 0.5
        // s.
        if (state == m.param && stateTime < m.rate) sum = sum + m.offset * std::sin(kPi * stateTime / m.rate);
        break;
      case Motion::Kind::Bob:
        if (m.param.empty() || getBool(m.param)) {
          // The remainder is taken in double before narrowing, as a large time would lose its fine
          // steps in a float.
          const auto phase = static_cast<float>(std::fmod(time * m.rate, 2 * 3.14159265358979));
          sum = sum + m.offset * std::fabs(std::sin(phase));
        }
        break;
    }
  }
  return sum;
}

void ParticleSystem::onUpdate() {
  if (!playing) return;
  elapsed += static_cast<float>(engine().time.deltaTime);
  if (elapsed >= duration) playing = false;
}

}  // namespace velto
