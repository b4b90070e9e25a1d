// Collision queries, trigger contacts, pointer events on colliders and the character
// controller, on Bullet's collision module (no rigid-body dynamics).
//
// Contacts are computed once per physics step for every touching pair of enabled colliders
// on shown objects of which at least one is a trigger (two colliders of one body never
// pair), on layers that touch (setLayersTouch), where at least one side has a behaviour
// that handles contacts (on its object or its body's object; a pair begins when one
// appears). Each pair gets exactly one call-back per step: "enter" on the step the overlap
// begins, "stay" on every later step it lasts, "exit" on the step it ends. A collider that
// is disabled, hidden or destroyed leaves its contacts at once, from inside that call:
// both sides get "exit" (components that are being destroyed are skipped).
//
// Order within a step: all exits, then all enters, then all stays; within each group pairs
// go by the registration numbers of their two colliders (lower first; a collider's number
// is given when it is first enabled). For one pair, the lower-numbered side is called
// first: its object's components in order, then its body object's, then the other side.
//
// Call-backs (contacts and pointer) reach every created component of the object that is not
// being destroyed, enabled or not, so that a handler can enable its own behaviour.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/fresh.h"
#include "engine/class_builder.h"

namespace velto {

class Engine;
class Input;
class Camera;

enum class ColliderShape { Box, Sphere, Capsule };

/// Colliders on this layer take no pointer presses (helpers such as tall contact volumes
/// that must not catch touches meant for what stands on them).
inline constexpr int kIgnorePointerLayer = 2;

/// Layer mask with only `layer` set.
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

/// Marks the object whose child colliders act as one body (like a rigid body).
class Body final : public Behaviour<Body> {
  VELTO_CLASS(Body)
 public:
  Body() { ++live_; }
  Body(const Body& o) : Behaviour(o) { ++live_; }
  ~Body() override { --live_; }
  /// Bodies in existence (templates included); none lets contacts skip the ancestor walk.
  static int liveCount() { return live_; }

 private:
  static inline int live_ = 0;
};

/// What `set` accepts for a collider's dimensions and offset (world units): shapes far beyond
/// any scene would overflow the broadphase.
inline constexpr Range kColliderSizeRange{0, 1000};
inline constexpr Range kColliderCenterRange{-10000, 10000};

/// A collider's shape and placement. Pass one to `add<Collider>(ColliderDef{...})`; the
/// collider keeps the values as its own public fields (scene values, reflected by name).
struct ColliderDef {
  ColliderShape shape = ColliderShape::Box;
  /// Centre in the object's local space, local units.
  Vec3 center{};
  /// Box: full size in local units, scaled per axis by the object's world scale.
  Vec3 size{1, 1, 1};
  /// Sphere and capsule radius, local units (sphere: scaled by the largest axis; capsule: by
  /// the larger of x and z).
  float radius = 0.5f;
  /// Capsule length end to end along local y, local units (scaled by y); at least 2 x radius.
  float height = 2.0f;
  /// Reports contacts and never blocks a character controller.
  bool isTrigger = false;
};

class Collider : public Behaviour<Collider>, public ColliderDef {
  VELTO_CLASS(Collider)
 public:
  Collider() = default;
  explicit Collider(const ColliderDef& def) : ColliderDef(def) {}
  Collider(const Collider&) = default;
  ~Collider() override;

  /// The object that contact call-backs report to besides this collider's own: the nearest
  /// ancestor (or self) with a Body, else this collider's object.
  GameObject* body() const;
  /// Number given when the collider is first enabled (0 before); never changes after. Every
  /// contact and query order uses it.
  uint32_t registration() const { return slot_.registration; }

  void onEnable() override;
  void onDisable() override;
  static void reflect(ClassBuilder<Collider>& c) {
    c.field("shape", &Collider::shape).field("center", &Collider::center, kColliderCenterRange)
     .field("size", &Collider::size, kColliderSizeRange).field("radius", &Collider::radius, kColliderSizeRange)
     .field("height", &Collider::height, kColliderSizeRange).field("isTrigger", &Collider::isTrigger);
  }

 private:
  friend class Physics;
  struct Slot {
    void* entry = nullptr;  // the physics world's record while registered
    uint32_t registration = 0;
  };
  Fresh<Slot> slot_;
};

/// What a ray cast looks for.
struct RayDef {
  /// Length of the ray, world units; capped at kMaxRayDistance.
  float maxDistance = 1e6f;
  /// Layers the ray can hit (layerBit(n) for one).
  uint32_t layerMask = ~0u;
  /// Whether trigger colliders stop the ray too.
  bool hitTriggers = true;
};
/// The longest ray a cast follows, world units: far beyond any scene, near enough that
/// hit fractions keep their precision.
inline constexpr float kMaxRayDistance = 1e5f;

struct RayHit {
  Collider* collider = nullptr;
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
};

/// An upright capsule moved by displacement with collide-and-slide against solid colliders.
/// It is itself a solid capsule collider (found by get<Collider>(), hit by queries and
/// the pointer, and reported to triggers it walks through), as in common game engines.
class CharacterController : public Behaviour<CharacterController, Collider> {
  VELTO_CLASS(CharacterController)
 public:
  float skinWidth = 0.02f;
  /// Touched ground (a surface facing up) during the last move.
  bool isGrounded = false;

  CharacterController() {
    shape = ColliderShape::Capsule;
    center = {0, 1, 0};
  }
  CharacterController(const CharacterController&) = default;

  /// Moves by `delta` (world units), sliding along solid colliders; triggers do not stop it.
  /// A disabled or hidden controller moves without collisions.
  void move(Vec3 delta);

  static void reflect(ClassBuilder<CharacterController>& c);
};

class Physics {
 public:
  explicit Physics(Engine& e);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// One physics step: follows moved objects and dispatches the step's contacts.
  void step();
  /// Colliders (triggers included) on the masked layers touching the oriented box (world
  /// centre, half sizes in world units), in registration order. Faces that just meet (gap up
  /// to 1e-4) touch. `out` is cleared first; its capacity is reused.
  void overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask, std::vector<Collider*>& out);
  /// The same into a new list (allocates; the form above does not once `out` has room).
  std::vector<Collider*> overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask) {
    std::vector<Collider*> v;
    overlapBox(center, halfExtents, rotation, layerMask, v);
    return v;
  }
  /// Nearest collider hit along the ray from `origin` along `direction` (need not be unit
  /// length; a zero one hits nothing). Ties go to the lower registration.
  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, const RayDef& def = {});
  /// Pointer events on colliders for this frame (press, drag, release); skipped for a
  /// press the interface took.
  void pointerEvents(bool interfaceTookPress);
  /// Layers the pointer's ray can hit: every layer but kIgnorePointerLayer.
  uint32_t pointerLayerMask = ~layerBit(kIgnorePointerLayer);
  /// Drops every contact and the held press without call-backs (scene unload).
  void reset();
  /// Reads every collider's transform now (queries do this once per frame by themselves).
  void syncTransforms();

  /// Whether colliders on layers `a` and `b` (0-31) can touch: pairs of layers that cannot
  /// make no contacts (queries and character controllers are not affected; they use masks).
  /// Every pair of layers touches when a scene loads; the scene's builder sets the rest.
  void setLayersTouch(int a, int b, bool touch);
  bool layersTouch(int a, int b) const;
  /// Every pair of layers touches again (scene load).
  void resetLayers();

  /// A collider joins (its onEnable) or leaves (its onDisable, or its destruction).
  void add(Collider* c);
  void remove(Collider* c);

  /// Collide-and-slide move of a controller (CharacterController::move).
  void moveController(CharacterController& cc, Vec3 delta);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto
