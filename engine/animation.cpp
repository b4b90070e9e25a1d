#include "engine/animation.h"

#include "engine/engine.h"
#include "engine/time.h"

namespace velto {

// --- Animator, particles ---------------------------------------------------------------------

bool Animator::getBool(const std::string& p) const {
  for (auto& q : params_)
    if (q.name == p) return q.value != 0;
  return false;
}

void Animator::setParam(const std::string& p, int v, bool trigger) {
  for (auto& q : params_)
    if (q.name == p) { q.value = v; q.trigger = trigger; return; }
  params_.push_back({p, v, trigger});
}

void Animator::onUpdate() {
  stateTime += static_cast<float>(engine().time.deltaTime);
  for (auto& t : transitions) {
    if (!t.from.empty() && t.from != state) continue;
    for (auto& q : params_) {
      if (q.name != t.param || q.value == 0) continue;
      if (q.trigger) q.value = 0;
      if (state != t.to) play(t.to);
      return;
    }
  }
}

void ParticleSystem::onUpdate() {
  if (!playing) return;
  elapsed += static_cast<float>(engine().time.deltaTime);
  if (elapsed >= duration) playing = false;
}

}  // namespace velto
