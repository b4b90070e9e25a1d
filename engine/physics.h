// Collision queries and trigger contacts (Bullet's collision module).
//
// Contacts are computed once per physics step for every overlapping pair of enabled
// colliders on shown objects of which at least one is a trigger: "enter" on the step the
// overlap begins, "stay" on every step it lasts, "exit" on the step it ends (also when a
// collider is disabled, hidden or destroyed). Each call-back reaches the components on
// the collider's object and, when different, on its body's object, with the other
// collider as argument.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/registry.h"

namespace velto {

class Engine;
class Input;
class Camera;

enum class ColliderShape { Box, Sphere, Capsule };

/// Marks the object whose child colliders act as one body (like a rigid body).
class Body : public Behaviour<Body> {};

class Collider : public Behaviour<Collider> {
 public:
  ColliderShape shape = ColliderShape::Box;
  /// Centre in the object's local space.
  Vec3 center{};
  /// Box: full size in local units. Scaled by the object's world scale.
  Vec3 size{1, 1, 1};
  /// Sphere and capsule radius; capsule height along local y (end to end).
  float radius = 0.5f;
  float height = 2.0f;
  bool isTrigger = false;

  /// The object that contact call-backs report to besides this collider's own: the nearest
  /// ancestor (or self) with a Body, else this collider's object.
  GameObject* body() const;

  void onEnable() override;
  void onDisable() override;
  static void reflect(ClassBuilder<Collider>& c) {
    c.field("shape", &Collider::shape).field("center", &Collider::center).field("size", &Collider::size)
     .field("radius", &Collider::radius).field("height", &Collider::height).field("isTrigger", &Collider::isTrigger);
  }

  Collider() = default;
  Collider(const Collider& o)
      : Behaviour(o), shape(o.shape), center(o.center), size(o.size), radius(o.radius), height(o.height),
        isTrigger(o.isTrigger) {}
  ~Collider() override;

  // Physics bookkeeping.
  void* impl = nullptr;
  uint32_t registration = 0;
};

struct RayHit {
  Collider* collider = nullptr;
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
};

/// A capsule moved by displacement with collide-and-slide against solid colliders.
class CharacterController : public Behaviour<CharacterController> {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  Vec3 center{0, 1, 0};
  float skinWidth = 0.02f;
  /// Moves by `delta` (world units), sliding along walls; triggers do not stop it.
  void move(Vec3 delta);
  bool isGrounded = true;
  static void reflect(ClassBuilder<CharacterController>& c) {
    c.field("radius", &CharacterController::radius).field("height", &CharacterController::height);
  }
};

class Physics {
 public:
  explicit Physics(Engine& e);
  ~Physics();

  /// One physics step: follows moved objects and dispatches the step's contacts.
  void step();
  /// Colliders touching the oriented box. Order: by the colliders' creation order.
  void overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask, std::vector<Collider*>& out);
  std::vector<Collider*> overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask) {
    std::vector<Collider*> v;
    overlapBox(center, halfExtents, rotation, layerMask, v);
    return v;
  }
  /// Nearest collider hit along the ray within maxDistance.
  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e6f, uint32_t layerMask = ~0u,
                                bool hitTriggers = true);
  /// Pointer events on colliders for this frame (press, drag, release); skipped for a
  /// press the interface took.
  void pointerEvents(bool interfaceTookPress);
  /// Drops every contact without call-backs (scene unload).
  void reset();

  void add(Collider* c);
  void remove(Collider* c);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

/// Layer mask with only `layer` set.
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

}  // namespace velto
