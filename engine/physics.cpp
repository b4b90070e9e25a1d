// Placeholder until the collision module lands: no contacts, empty queries.
#include "engine/physics.h"

#include "engine/engine.h"

namespace velto {

struct Physics::Impl {};

Physics::Physics(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;
void Physics::step() {}
void Physics::overlapBox(Vec3, Vec3, Quat, uint32_t, std::vector<Collider*>& out) { out.clear(); }
std::optional<RayHit> Physics::raycast(Vec3, Vec3, float, uint32_t, bool) { return std::nullopt; }
void Physics::pointerEvents(bool) {}
void Physics::reset() {}
void Physics::add(Collider*) {}
void Physics::remove(Collider*) {}

GameObject* Collider::body() const {
  for (GameObject* o = owner(); o; o = o->parent())
    if (o->get<Body>()) return o;
  return owner();
}
void Collider::onEnable() { engine().physics().add(this); }
void Collider::onDisable() { engine().physics().remove(this); }
Collider::~Collider() = default;
void CharacterController::move(Vec3 d) { owner()->setPosition(owner()->position() + d); }

}  // namespace velto
