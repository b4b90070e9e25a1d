/*
 * Runs timed changes of object transforms and plain floats from one flat list. A factory method
 * appends an entry through add and fills in its end values, and the returned TweenRef adjusts that
 * entry by id. Each step resolves the target, uses up any delay, captures the start value once
 * through begin, and writes the new value through apply or the setter. Ending or killing a tween
 * only clears its alive flag; step erases dead entries after its loop, so indices hold while
 * callbacks run.
 */
#include "engine/tween.h"

#include <cmath>

#include "engine/object.h"

namespace velto {

float applyEase(Ease e, float t) {
  // Only the input is clamped; the result may leave 0 to 1, as OutBack does.
  t = clamp01(t);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InQuad: return t * t;
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    // Overshoots before settling: at t = 0.5, u is -0.5 and the result is about 1.09, so the value
    // is already past its target.
    case Ease::OutBack: { const float c1 = 1.70158f, c3 = c1 + 1; float u = t - 1; return 1 + c3 * u * u * u + c1 * u * u; }
  }
  return t;
}

TweenRef& TweenRef::onComplete(std::function<void()> fn) {
  // Looks the tween up by id on each call, since the list may have moved; once the tween has ended
  // or been killed, the call does nothing.
  if (auto* t = t_->find(id_)) t->onComplete = std::move(fn);
  return *this;
}
TweenRef& TweenRef::ease(Ease e) {
  if (auto* t = t_->find(id_)) t->ease = e;
  return *this;
}
TweenRef& TweenRef::delay(float s) {
  if (auto* t = t_->find(id_)) t->delay = s;
  return *this;
}

Tweens::Tween* Tweens::find(TweenId id) {
  for (auto& t : tweens_)
    if (t.id == id.id && t.alive) return &t;
  return nullptr;
}

// Leaves the new entry at the back of the list, where the factory methods fill in the rest through
// tweens_.back(); nothing may be added in between. A negative duration becomes 0, which finishes
// on the first active step.
TweenRef Tweens::add(Kind k, const Tracked* target, float duration) {
  Tween t;
  t.id = nextId_++;
  t.kind = k;
  t.target = target ? target->id() : ObjectId{};
  t.duration = std::max(0.0f, duration);
  tweens_.push_back(std::move(t));
  return TweenRef(this, TweenId{tweens_.back().id});
}

TweenRef Tweens::move(GameObject* o, Vec3 to, float d) {
  auto r = add(Kind::Move, o, d);
  tweens_.back().to = to;
  return r;
}
TweenRef Tweens::moveLocal(GameObject* o, Vec3 to, float d) {
  auto r = add(Kind::MoveLocal, o, d);
  tweens_.back().to = to;
  return r;
}
TweenRef Tweens::jump(GameObject* o, const JumpDef& def) { return addJump(Kind::Jump, o, def); }
TweenRef Tweens::jumpLocal(GameObject* o, const JumpDef& def) { return addJump(Kind::JumpLocal, o, def); }
TweenRef Tweens::addJump(Kind k, GameObject* o, const JumpDef& def) {
  auto r = add(k, o, def.duration);
  auto& t = tweens_.back();
  t.to = def.to; t.power = def.power; t.count = std::max(1, def.jumps); t.snapping = def.snapping;
  return r;
}
TweenRef Tweens::rotateLocal(GameObject* o, Vec3 e, float d) {
  auto r = add(Kind::RotateLocal, o, d);
  tweens_.back().qTo = Quat::euler(e);
  return r;
}
TweenRef Tweens::rotate(GameObject* o, Vec3 e, float d) {
  auto r = add(Kind::Rotate, o, d);
  tweens_.back().qTo = Quat::euler(e);
  return r;
}
TweenRef Tweens::scale(GameObject* o, Vec3 to, float d) {
  auto r = add(Kind::Scale, o, d);
  tweens_.back().to = to;
  return r;
}
TweenRef Tweens::punchScale(GameObject* o, const PunchDef& def) {
  auto r = add(Kind::Punch, o, def.duration);
  auto& t = tweens_.back();
  t.to = def.punch; t.count = std::max(1, def.vibrato); t.elasticity = clamp01(def.elasticity);
  t.ease = Ease::Linear;
  return r;
}
TweenRef Tweens::value(const Tracked* owner, float from, float to, float d, std::function<void(float)> set) {
  auto r = add(Kind::Value, owner, d);
  auto& t = tweens_.back();
  // A value tween keeps its floats in the x components of from and to.
  t.from = {from, 0, 0}; t.to = {to, 0, 0}; t.set = std::move(set);
  return r;
}

int Tweens::kill(const Tracked* target, TweenEnd end) {
  if (!target) return 0;
  int n = 0;
  ObjectId id = target->id();
  for (size_t i = 0; i < tweens_.size(); ++i) {
    auto& t = tweens_[i];
    if (!t.alive || t.target != id) continue;
    // Cleared before any callback, so a completion that kills the same target again does not
    // complete this tween twice.
    t.alive = false;
    ++n;
    if (end == TweenEnd::Complete) {
      if (auto* o = dynamic_cast<GameObject*>(SlotTable::get(t.target))) {
        // A tween that has not been stepped yet has no start value. A punch ends on its start
        // scale, so without begin it would set the scale to zero.
        if (!t.started) begin(t, o);
        apply(t, o, 1);
      } else if (t.kind == Kind::Value && SlotTable::get(t.target) && t.set) {
        t.set(t.to.x);
      }
      if (auto fn = std::move(tweens_[i].onComplete)) fn();
    }
  }
  return n;
}

void Tweens::kill(TweenId id) {
  if (auto* t = find(id)) t->alive = false;
}

bool Tweens::isActive(TweenId id) const {
  for (auto& t : tweens_)
    if (t.id == id.id) return t.alive;
  return false;
}

size_t Tweens::activeCount() const {
  size_t n = 0;
  for (auto& t : tweens_) n += t.alive;
  return n;
}

// Captures the start in the same space that apply writes: world for Move, Jump and Rotate, local
// for the other transform kinds.
void Tweens::begin(Tween& t, GameObject* o) {
  t.started = true;
  switch (t.kind) {
    case Kind::Move: case Kind::Jump: t.from = o->position(); break;
    case Kind::MoveLocal: case Kind::JumpLocal: t.from = o->localPosition(); break;
    case Kind::RotateLocal: t.qFrom = o->localRotation(); break;
    case Kind::Rotate: t.qFrom = o->rotation(); break;
    case Kind::Scale: case Kind::Punch: t.from = o->localScale(); break;
    case Kind::Value: break;
  }
}

void Tweens::apply(Tween& t, GameObject* o, float p) {
  float e = applyEase(t.ease, p);
  switch (t.kind) {
    case Kind::Move: o->setPosition(lerp(t.from, t.to, e)); break;
    case Kind::MoveLocal: o->setLocalPosition(lerp(t.from, t.to, e)); break;
    case Kind::Jump: case Kind::JumpLocal: {
      // Travel follows the eased e while the hops follow the raw p, so hops take equal time. With
      // two jumps, p = 0.25 gives sin(pi / 2) = 1, the top of the first hop, and p = 0.5 touches
      // down between them.
      Vec3 pos = lerp(t.from, t.to, e);
      // Each hop is a sine arc; the last hop lands exactly on the target.
      float hop = p >= 1 ? 0 : std::fabs(std::sin(p * t.count * kPi));
      pos.y += t.power * hop;
      if (t.snapping) pos = {std::round(pos.x), std::round(pos.y), std::round(pos.z)};
      // Overrides the rounding above, so a snapping jump still ends on a fractional target.
      if (p >= 1) pos = t.to;
      if (t.kind == Kind::Jump) o->setPosition(pos); else o->setLocalPosition(pos);
      break;
    }
    case Kind::RotateLocal: o->setLocalRotation(slerp(t.qFrom, t.qTo, e)); break;
    case Kind::Rotate: o->setRotation(slerp(t.qFrom, t.qTo, e)); break;
    case Kind::Scale: o->setLocalScale(lerp(t.from, t.to, e)); break;
    case Kind::Punch: {
      // Damped oscillation that starts and ends at the start scale.
      float decay = 1 - p;
      float wave = std::sin(p * t.count * kPi);
      // Scales only the swings below the start scale. With count 2 and elasticity 0.5, p = 0.25
      // adds 0.75 of the punch, and p = 0.75 gives -1 * 0.5 * 0.25, taking away 0.125 of it.
      if (wave < 0) wave *= t.elasticity;
      o->setLocalScale(p >= 1 ? t.from : t.from + t.to * (wave * decay));
      break;
    }
    case Kind::Value: break;
  }
}

void Tweens::step(float dt) {
  // Completions may start new tweens: those are appended and first stepped next frame.
  size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    Tween& t = tweens_[i];
    if (!t.alive) continue;
    Tracked* tr = SlotTable::get(t.target);
    // Checked before the delay, so a tween still waiting is also dropped once its target is gone.
    if (!tr) { t.alive = false; continue; }
    float step = dt;
    if (t.delay > 0) {
      t.delay -= dt;
      if (t.delay > 0) continue;
      // With delay 0.05 and dt 0.02, the delay runs 0.03, 0.01, -0.01, and the third step advances
      // the tween by 0.01.
      step = -t.delay;  // carry the rest of the frame into the tween
      t.delay = 0;
    }
    auto* o = t.kind == Kind::Value ? nullptr : dynamic_cast<GameObject*>(tr);
    if (t.kind != Kind::Value && !o) { t.alive = false; continue; }
    if (!t.started) {
      if (o) begin(t, o); else t.started = true;
    }
    t.elapsed += step;
    float p = t.duration > 0 ? std::min(1.0f, t.elapsed / t.duration) : 1.0f;
    if (o) apply(t, o, p);
    else if (t.set) {
      auto set = t.set;  // the setter may start tweens and move the list
      set(lerpf(t.from.x, t.to.x, applyEase(tweens_[i].ease, p)));
    }
    if (p >= 1) {
      // Marked finished before the completion runs, so isActive already reads false inside it. The
      // callback is moved to a local because it may add tweens and reallocate the list that held
      // it.
      tweens_[i].alive = false;
      if (auto fn = std::move(tweens_[i].onComplete)) fn();
    }
  }
  // Drop finished tweens, keeping creation order (deterministic stepping order).
  std::erase_if(tweens_, [](const Tween& t) { return !t.alive; });
}

}  // namespace velto
