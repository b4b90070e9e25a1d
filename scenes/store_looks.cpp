#include "scenes/store_looks.h"

#include <algorithm>
#include <cmath>

#include "engine/animation.h"
#include "engine/rendering.h"
#include "engine/textures.h"
#include "engine/time.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

namespace {
constexpr float kLegSwing = 26, kArmSwing = 24, kCarryArms = -75;
constexpr float kBlendRate = 12;  // per second: about a sixth of a second to settle
const std::string kRun = "Run", kCarry = "Carry", kDressing = "Dressing";

void pitch(GameObject* o, float deg) {
  if (o) o->setLocalRotation(Quat::euler({deg, 0, 0}));
}

using Motion = Animator::Motion;

// The floors' tiles: one texture over each floor box's top face; a tile is 2 x 2 world units
// inside, 1 x 1 on the sidewalk.
const TextureRegistrar kShopFloor{kFloorTexture, {.cols = 20, .rows = 15, .tilePx = 32, .grout = 1.0f, .variation = 0.06f}};
const TextureRegistrar kStorageFloor{kStorageTexture,  // large concrete slabs
                                     {.cols = 10, .rows = 2, .tilePx = 48, .grout = 0.8f, .variation = 0.10f}};
const TextureRegistrar kSidewalk{kSidewalkTexture, {.cols = 40, .rows = 6, .tilePx = 16, .grout = 0.8f, .variation = 0.12f}};
}  // namespace

Motion shutterRoll() { return {.kind = Motion::Kind::Ease, .param = "Open", .offset = {0, 2.3f, 0}, .rate = 2.5f}; }
Motion truckPull() { return {.kind = Motion::Kind::Pulse, .param = "Move", .offset = {3, 0, 0}, .rate = 3}; }
Motion crewBob() { return {.kind = Motion::Kind::Bob, .offset = {0, 0.06f, 0}, .rate = 14}; }

void PersonPose::onStart() {
  GameObject& o = gameObject();
  anim_ = o.get<Animator>();
  if (Animator* a = anim_.get(); a && a->motions.empty())
    a->motions.push_back({.kind = Motion::Kind::Bob, .param = kRun, .offset = {0, 0.07f, 0}, .rate = 13});
  legL_ = o.findChild("LegL");
  legR_ = o.findChild("LegR");
  armL_ = o.findChild("ArmL");
  armR_ = o.findChild("ArmR");
}

void PersonPose::onLateUpdate() {
  Animator* a = anim_.get();
  if (!a) return;
  const float dt = static_cast<float>(engine().time.deltaTime);
  // Each pose eases in and out over a few frames: a walker slows into standing, arms rise to
  // carry, instead of snapping between poses.
  const float k = std::min(1.0f, dt * kBlendRate);
  auto ease = [k](float& w, bool on) { w += ((on ? 1.0f : 0.0f) - w) * k; };
  ease(run_, a->getBool(kRun));
  ease(carry_, a->getBool(kCarry));
  ease(dressing_, a->getBool(kDressing));
  if (run_ > 0.01f) phase = std::fmod(phase + dt * strideRate, 1.0f);
  else phase = 0;
  const float s = std::sin(phase * 2 * kPi) * run_;
  pitch(legL_.get(), kLegSwing * s);
  pitch(legR_.get(), -kLegSwing * s);
  // Hands up over the head while dressing, holding the good in front while carrying.
  const float held = std::max(carry_, dressing_);
  const float arms = -160.0f * dressing_ + kCarryArms * carry_ * (1 - dressing_);
  const float swing = kArmSwing * s * (1 - held);
  pitch(armL_.get(), arms - swing);
  pitch(armR_.get(), arms + swing);
}

void CurtainPose::onLateUpdate() {
  auto* a = gameObject().get<Animator>();
  GameObject* cloth = gameObject().findChild("Cloth");
  if (!a || !cloth) return;
  const float want = a->state == "CurtainClose" ? 0.0f : 1.0f;
  const float step = static_cast<float>(engine().time.deltaTime) * 4;
  openness = want > openness ? std::min(want, openness + step) : std::max(want, openness - step);
  // Open: gathered at the left post.
  const float width = 1 - 0.8f * openness;
  Vec3 p = cloth->localPosition();
  cloth->setLocalScale({width, 1, 1});
  if (auto* mr = cloth->get<MeshRenderer>()) cloth->setLocalPosition({-mr->size.x * 0.5f * (1 - width), p.y, p.z});
}

void BoxPose::onLateUpdate() {
  auto* a = gameObject().get<Animator>();
  if (GameObject* lid = gameObject().findChild("Lid"); a && lid) {
    const bool packed = a->state == "Packed";
    if (lid->activeSelf() != packed) lid->setActive(packed);
  }
}

}  // namespace velto::scenes::store
