// Scene objects, their transforms and their components.
//
// A GameObject carries its own transform (there is no separate transform object: a
// "transform reference" is a Ref<GameObject>). Parents own their children; a scene owns
// its root objects; templates are trees that belong to no live scene and run no moments.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace velto {

class Component;
class Engine;
struct ClassInfo;
class Collider;

class GameObject final : public Tracked, public Pooled {
 public:
  using Children = std::vector<std::unique_ptr<GameObject>, PoolAllocator<std::unique_ptr<GameObject>>>;
  using Components = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  /// Collider tag compared by trigger handlers; "Untagged" when none.
  std::string tag = "Untagged";
  /// Layer 0-31; out-of-range values are clamped by setLayer.
  int layer() const { return layer_; }
  void setLayer(int layer);

  // --- Hierarchy -------------------------------------------------------------------------
  GameObject* parent() const { return parent_; }
  const Children& children() const { return children_; }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  /// Room for `n` children without reallocating (objects that gather children, like stacks).
  void reserveChildren(size_t n) { children_.reserve(n); }
  /// First direct child with this name, or nullptr.
  GameObject* findChild(std::string_view name) const;
  /// Moves this object under `newParent` (nullptr: to the root of its scene). With
  /// keepWorld the world position, rotation and (approximately) scale are kept.
  void setParent(GameObject* newParent, bool keepWorld = true);
  bool isChildOf(const GameObject* ancestor) const;

  // --- Transform (world units, degrees at the Euler calls) -------------------------------
  // A non-finite value (an overflowed product, a NaN) is refused with an error log line:
  // the object keeps its transform, so no NaN ever reaches the scene.
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) { setLocal(localPos_, p, "position"); }
  Quat localRotation() const { return localRot_; }
  void setLocalRotation(Quat q) { setLocal(localRot_, q.normalized(), "rotation"); }
  Vec3 localEulerAngles() const { return localRot_.toEuler(); }
  void setLocalEulerAngles(Vec3 deg) { setLocal(localRot_, Quat::euler(deg), "rotation"); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { setLocal(localScale_, s, "scale"); }

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().toEuler(); }
  void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
  /// World scale, ignoring any skew from rotated non-uniform parents.
  Vec3 lossyScale() const;
  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
  Vec3 right() const { return rotation().rotate(Vec3::right()); }
  Vec3 up() const { return rotation().rotate(Vec3::up()); }
  /// A number that grows whenever the world placement of this object may have changed (its
  /// own or an ancestor's transform was set, or it was re-parented); readers that cache a
  /// world transform compare it with the number they read it at.
  uint64_t placementStamp() const {
    uint64_t m = moved_;
    for (const GameObject* o = parent_; o; o = o->parent_) m = o->moved_ > m ? o->moved_ : m;
    return m;
  }
  /// The stamp the next transform change will exceed (read it when caching a placement).
  static uint64_t placementClock() { return clock_; }

  // --- Shown / hidden --------------------------------------------------------------------
  /// The object's own flag.
  bool activeSelf() const { return activeSelf_; }
  /// Shown: its own flag and every ancestor's.
  bool activeInHierarchy() const;
  /// Shows or hides. Hiding runs the disable moment of its components, stops their
  /// routines, and makes its colliders leave their contacts.
  void setActive(bool active);

  // --- Components ------------------------------------------------------------------------
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  /// First component of type T (or derived), enabled or not.
  template <class T>
  T* get() const {
    // A class with a Behaviour of its own is found by its class table: no dynamic cast (the
    // renderer and the interface ask every object for several classes every frame).
    if constexpr (requires { typename T::BehaviourClass; }) {
      if constexpr (std::is_same_v<typename T::BehaviourClass, T>)
        return static_cast<T*>(firstOfClass(T::staticInfo()));
    }
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// First component whose class is `info` or extends it.
  Component* firstOfClass(const ClassInfo& info) const;
  template <class T>
  T* getInChildren(bool includeHidden = false) const;
  template <class T>
  T* getInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  void getAll(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  const Components& components() const { return components_; }
  void attach(std::unique_ptr<Component> c);
  Component* findComponent(std::string_view typeName) const;

  // --- Engine bookkeeping ----------------------------------------------------------------
  /// True once the object is part of a running scene (templates are never live).
  bool live() const { return live_; }
  bool pendingDestroy() const { return pendingDestroy_; }
  /// Marked to survive scene loads (applies to root objects).
  bool dontDestroyOnLoad() const { return dontDestroy_; }
  Engine* engine() const { return engine_; }
  /// Path from the scene root, names joined by "/", repeated sibling names as "Name#k".
  std::string path() const;
  /// The same appended to `out` (no allocation once `out` has room).
  void appendPath(std::string& out) const;
  /// Monotonic creation number within the engine; the engine's search order.
  uint64_t serial() const { return serial_; }

  /// Deep copy of this tree (components with their field values); references inside the
  /// tree are remapped to the copy. The copy is not live.
  std::unique_ptr<GameObject> cloneTree() const;

 private:
  friend class Engine;
  friend class Component;
  std::unique_ptr<GameObject> detach(GameObject* child);
  std::unique_ptr<GameObject> cloneRec(std::vector<std::pair<ObjectId, Tracked*>>& map) const;

  static bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  static bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  }
  void refuseNonFinite(const char* what);

  void moved() { moved_ = ++clock_; }
  // A non-finite value is refused; writing the value it has already, bit for bit, is no move
  // (behaviours that place things every frame).
  template <class V>
  void setLocal(V& field, const V& v, const char* what) {
    if (!finite(v)) return refuseNonFinite(what);
    if (std::memcmp(&field, &v, sizeof v) == 0) return;
    field = v;
    moved();
  }

  static inline uint64_t clock_ = 0;  // main thread only, like every transform write
  uint64_t moved_ = 0;
  int layer_ = 0;
  GameObject* parent_ = nullptr;
  Children children_;
  Components components_;
  Vec3 localPos_{};
  Quat localRot_{};
  Vec3 localScale_{1, 1, 1};
  bool activeSelf_ = true;
  bool live_ = false;
  bool pendingDestroy_ = false;
  bool dontDestroy_ = false;
  bool isSceneRoot_ = false;
  bool refusedNonFinite_ = false;  // logged once per object
  Engine* engine_ = nullptr;
  uint64_t serial_ = 0;
};

struct RemapTable;

/// Base of every component. Game behaviours derive from Behaviour<T> below.
/// Moments are virtual calls; the frame order is documented in docs/architecture.md and
/// implemented in one place, Engine::frame.
class Component : public Tracked, public Pooled {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  GameObject* owner() const { return owner_; }
  bool enabled() const { return enabled_; }
  /// Enables or disables; runs the enable / disable moment when the object is shown.
  void setEnabled(bool e);
  bool isActiveAndEnabled() const;
  virtual const ClassInfo& classInfo() const = 0;
  virtual std::unique_ptr<Component> clone() const = 0;

  // --- Moments (all optional) --------------------------------------------------------------
  virtual void onCreate() {}      ///< once, when first live and shown (after field values are set)
  virtual void onEnable() {}      ///< after onCreate and whenever re-enabled / re-shown
  virtual void onDisable() {}     ///< disabled, hidden or about to be destroyed
  virtual void onStart() {}       ///< once, before the first onUpdate
  virtual void onUpdate() {}      ///< every frame
  virtual void onLateUpdate() {}  ///< every frame, after movement (routines, tweens, agents)
  virtual void onFixedUpdate() {} ///< every physics step, before contacts
  virtual void onDestroy() {}     ///< just before the component is freed (if it was created)
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onPointerDown() {}  ///< a press landed on this object's collider
  virtual void onPointerDrag() {}  ///< every frame the press is held (pointer anywhere)
  virtual void onPointerUp() {}    ///< the press that landed here was released

  /// Engine services of the object's engine (valid while the component is live).
  Engine& engine() const;

  bool created() const { return created_; }
  bool started() const { return started_; }
  /// Marked for destruction (freed at the end of the frame).
  bool pendingDestroy() const { return pendingDestroy_; }

  // --- Routines and calls by name (conveniences over the engine's) -------------------------
  RoutineHandle startRoutine(Routine r);
  /// Starts the registered operation `op` (one that starts a routine) by name.
  void startRoutine(std::string_view op);
  void stopRoutine(RoutineHandle h);
  void stopAllRoutines();
  void invoke(std::string_view op, float delay);
  void invokeRepeating(std::string_view op, float delay, float rate);
  void cancelInvoke(std::string_view op = {});
  bool isInvoking(std::string_view op = {}) const;

 protected:
  Component() = default;
  Component(const Component& o) : Tracked(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool pendingDestroy_ = false;
  uint64_t serial_ = 0;
};

template <class T>
T* GameObject::getInChildren(bool includeHidden) const {
  if (!includeHidden && !activeInHierarchy()) return nullptr;
  if (auto* t = get<T>()) return t;
  for (auto& c : children_)
    if (auto* t = c->getInChildren<T>(includeHidden)) return t;
  return nullptr;
}

}  // namespace velto
