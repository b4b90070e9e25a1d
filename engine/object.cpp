/*
 * Keeps the scene tree: an object owns its children and components, while the links back to parent
 * and owner are plain pointers. World transforms are computed from the local values by walking up
 * the parents at each call. Changes of parent, active flag or enabled flag reach the engine only
 * when a live object's effective state changes, apart from a subtree that first becomes live under
 * a live parent. Cloning copies a whole tree first and then redirects the references inside it.
 * Components hand their routines and delayed calls to the engine.
 */
#include "engine/object.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace velto {

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
  // Children first, then components, so that nothing outlives what it points at.
  children_.clear();
  components_.clear();
}

void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

// Looks at direct children only; among equal names the first wins.
GameObject* GameObject::findChild(std::string_view n) const {
  for (auto& c : children_)
    if (c->name == n) return c.get();
  return nullptr;
}

// Starts at the parent, so an object does not count as its own child; setParent() tests that case
// separately.
bool GameObject::isChildOf(const GameObject* a) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == a) return true;
  return false;
}

// The caller receives ownership, and dropping the result destroys the subtree. The engine is not
// told here; setParent() does that after the object has its new place.
std::unique_ptr<GameObject> GameObject::detach(GameObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it)
    if (it->get() == child) {
      auto up = std::move(*it);
      children_.erase(it);
      up->parent_ = nullptr;
      return up;
    }
  return nullptr;
}

void GameObject::setParent(GameObject* np, bool keepWorld) {
  if (np == this || (np && np->isChildOf(this))) return;  // would make a cycle
  if (!parent_) return;                                   // tree roots are owned by the engine
  if (!np) {
    // "No parent" means the root of the tree this object lives in.
    np = parent_;
    while (np->parent_) np = np->parent_;
  }
  if (np == parent_) return;
  // World transform and visibility depend on the parent chain, so they are read before it changes.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasShown = activeInHierarchy();
  // `self` is the only owner until the new parent takes it; without it this object would be
  // destroyed in the middle of the call.
  std::unique_ptr<GameObject> self = parent_->detach(this);
  parent_ = np;
  moved();
  if (engine_) ++engine_->componentEpoch_;  // the colliders below may report to another body now
  np->children_.push_back(std::move(self));
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = np->lossyScale();
    auto safe = [](float x, float y) { return std::fabs(y) > 1e-8f ? x / y : x; };
    // Dividing by the new parent's scale keeps the world size: 2 under a parent of 4 becomes 0.5.
    // A parent axis near zero cannot be undone, so the world value is stored as it is.
    localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
  }
  Engine* e = engine_ ? engine_ : np->engine_;
  if (!e) return;
  if (live_) {
    // Compared with the state before the move, so a move between two shown parents, or two hidden
    // ones, triggers neither call.
    bool shown = activeInHierarchy();
    if (wasShown && !shown) e->deactivateTree(this);
    else if (!wasShown && shown) e->activateTree(this);
  } else if (np->live_ && !e->building()) {
    e->goLive(this);
  }
}

Vec3 GameObject::position() const {
  if (!parent_) return localPos_;
  return parent_->transformPoint(localPos_);
}

void GameObject::setPosition(Vec3 p) {
  // A parent scaled to zero maps every point to 0, which would hide a NaN from any later check.
  if (!finite(p)) return refuseNonFinite("position");  // checked before the parent's inverse
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

// Logs once per object, so a bad value set every frame does not flood the log. Without an engine
// nothing is logged and the one message is still to come.
void GameObject::refuseNonFinite(const char* what) {
  if (refusedNonFinite_ || !engine_) return;
  refusedNonFinite_ = true;
  engine_->log.error(path() + ": a non-finite " + what + " was refused");
}

Quat GameObject::rotation() const { return parent_ ? (parent_->rotation() * localRot_).normalized() : localRot_; }

// Inverts rotation(): world = parent * local, so local = conjugate(parent) * world. The conjugate
// is the inverse only for unit quaternions, which is why results are normalized.
void GameObject::setRotation(Quat q) {
  setLocal(localRot_, parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized(), "rotation");
}

// Multiplies axis by axis and ignores rotations between the levels, so it is inexact under a
// rotated, unevenly scaled parent; localToWorld() has the full matrix.
Vec3 GameObject::lossyScale() const {
  return parent_ ? scaleMul(parent_->lossyScale(), localScale_) : localScale_;
}

Mat4 GameObject::localToWorld() const {
  Mat4 local = Mat4::trs(localPos_, localRot_, localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

// Scale, then rotation, then translation, then the same in each ancestor: 1 with scale 2 and
// position 3 gives 5.
Vec3 GameObject::transformPoint(Vec3 p) const {
  Vec3 w = localRot_.rotate(scaleMul(p, localScale_)) + localPos_;
  return parent_ ? parent_->transformPoint(w) : w;
}

// Undoes transformPoint() in reverse, outermost ancestor first: (5 - 3) / 2 = 1. An axis with
// scale near zero yields 0 instead of infinity.
Vec3 GameObject::inverseTransformPoint(Vec3 w) const {
  Vec3 p = parent_ ? parent_->inverseTransformPoint(w) : w;
  p = localRot_.conjugate().rotate(p - localPos_);
  auto safe = [](float a, float b) { return std::fabs(b) > 1e-8f ? a / b : 0.0f; };
  return {safe(p.x, localScale_.x), safe(p.y, localScale_.y), safe(p.z, localScale_.z)};
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::setActive(bool a) {
  if (a == activeSelf_) return;
  bool was = activeInHierarchy();
  activeSelf_ = a;
  bool now = activeInHierarchy();
  // Under a hidden parent the flag changes but the effective state does not, so the engine has
  // nothing to do.
  if (!live_ || !engine_ || was == now) return;
  if (now) engine_->activateTree(this);
  else engine_->deactivateTree(this);
}

void GameObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set before registration and creation, which may already use it. `raw` is needed
  // because `c` is empty after the move.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (live_ && engine_) {
    engine_->registerComponent(raw);
    if (activeInHierarchy() && !engine_->building()) engine_->runCreate(raw);
  }
}

// Follows each component's base classes, so asking for a base also finds a derived component;
// findComponent() matches the exact class name only.
Component* GameObject::firstOfClass(const ClassInfo& info) const {
  for (auto& c : components_)
    for (const ClassInfo* k = &c->classInfo(); k; k = k->base)
      if (k == &info) return c.get();
  return nullptr;
}

Component* GameObject::findComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->classInfo().name == typeName) return c.get();
  return nullptr;
}

std::string GameObject::path() const {
  std::string out;
  appendPath(out);
  return out;
}

// Scene roots add nothing, except one named "DontDestroy". The buffer may already hold text, so
// the slash depends on whether the parent added something, not on the buffer being empty.
void GameObject::appendPath(std::string& out) const {
  if (isSceneRoot_) {
    if (name == "DontDestroy") out += name;
    return;
  }
  // Appended in place: no prepending temporaries (GCC 12 misreads those at -O3 as
  // overlapping copies, -Wrestrict), and a caller's buffer serves every path it asks for.
  const size_t start = out.size();
  if (parent_) parent_->appendPath(out);
  if (out.size() > start) out += '/';
  out += name;
  if (parent_) {
    int k = 0;
    // Counts earlier siblings with the same name: three called Crate become Crate, Crate#1 and
    // Crate#2. Removing or reordering siblings therefore changes paths.
    for (auto& s : parent_->children_) {
      if (s.get() == this) break;
      if (s->name == name) ++k;
    }
    if (k > 0) {
      char digits[16];
      const int n = std::snprintf(digits, sizeof digits, "#%d", k);
      out.append(digits, static_cast<size_t>(n));
    }
  }
}

// Records the source id and the copy for each object and component, which remapTree() needs later.
// Owners and parents are set directly rather than through attach(), so the engine hears nothing of
// the copies.
std::unique_ptr<GameObject> GameObject::cloneRec(std::vector<std::pair<ObjectId, Tracked*>>& map) const {
  auto o = std::make_unique<GameObject>(name);
  o->tag = tag;
  o->layer_ = layer_;
  o->localPos_ = localPos_;
  o->localRot_ = localRot_;
  o->localScale_ = localScale_;
  o->activeSelf_ = activeSelf_;
  map.emplace_back(id(), o.get());
  o->components_.reserve(components_.size());
  o->children_.reserve(children_.size());
  for (auto& c : components_) {
    auto copy = c->clone();
    copy->owner_ = o.get();
    map.emplace_back(c->id(), copy.get());
    o->components_.push_back(std::move(copy));
  }
  for (auto& ch : children_) {
    auto cc = ch->cloneRec(map);
    cc->parent_ = o.get();
    o->children_.push_back(std::move(cc));
  }
  return o;
}

namespace {
// Runs only after the whole tree is copied, since a field may refer to an object that is cloned
// later than its holder.
void remapTree(GameObject* o, const RemapTable& t) {
  for (auto& c : o->components())
    for (auto& f : c->classInfo().fields)
      if (f.remap) f.remap(*c, t);
  for (auto& ch : o->children()) remapTree(ch.get(), t);
}
}  // namespace

std::unique_ptr<GameObject> GameObject::cloneTree() const {
  // Main thread only, and cloning runs no game code: one table serves every copy.
  static RemapTable table;
  // The table is static and still holds the previous clone's pairs, so it is emptied first.
  table.map.clear();
  auto copy = cloneRec(table.map);
  remapTree(copy.get(), table);
  return copy;
}

// --- Component ------------------------------------------------------------------------------

Component::~Component() {
  // A routine left running would go on with a destroyed component.
  if (owner_ && owner_->engine_) owner_->engine_->stopAllRoutines(this);
}

// A component without an attached engine falls back to the current one, which must exist because
// the pointer is dereferenced.
Engine& Component::engine() const {
  if (owner_ && owner_->engine_) return *owner_->engine_;
  return *Engine::current();
}

void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  // The flag is stored even when the object is hidden or not live; only the callbacks below depend
  // on that.
  enabled_ = e;
  if (!owner_ || !owner_->live_ || !owner_->engine_ || !owner_->activeInHierarchy()) return;
  if (owner_->engine_->building()) return;
  if (e) {
    // A component that was never created goes through runCreate(); later enables call onEnable()
    // directly.
    if (!created_) owner_->engine_->runCreate(this);
    else if (!enabledCalled_) {
      // Set before the callback, so that disabling the component inside onEnable() still runs the
      // matching onDisable().
      enabledCalled_ = true;
      if (!started_) owner_->engine_->startsPending_ = true;
      onEnable();
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    onDisable();
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

}  // namespace velto

namespace velto {

// `this` ties the routine to its component, which is how stopAllRoutines() and the destructor find
// it again.
RoutineHandle Component::startRoutine(Routine r) { return engine().startRoutine(this, std::move(r)); }
void Component::startRoutine(std::string_view op) { callOperation(*this, op); }
void Component::stopRoutine(RoutineHandle h) { engine().stopRoutine(h); }
void Component::stopAllRoutines() { engine().stopAllRoutines(this); }
void Component::invoke(std::string_view op, float delay) { engine().invoke(this, op, delay); }
// Differs from invoke() only in passing the repeat rate on to the same engine call.
void Component::invokeRepeating(std::string_view op, float delay, float rate) {
  engine().invoke(this, op, delay, rate);
}
void Component::cancelInvoke(std::string_view op) { engine().cancelInvoke(this, op); }
bool Component::isInvoking(std::string_view op) const { return engine().isInvoking(this, op); }

}  // namespace velto
