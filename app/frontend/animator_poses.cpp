// World animators shown on the objects they move: the storage shutter rolls up while its
// "Open" is set, the delivery truck pulls in and out when it enters "Move", and a walking
// crew (an enabled animator with a "Walk" state) bobs along.
#include <cmath>
#include <unordered_map>

#include "app/frontend/frontend_internal.h"
#include "engine/animation.h"
#include "engine/time.h"

namespace velto::fe {

namespace {
constexpr float kShutterLift = 2.3f;    // world units the leaf rises when open
constexpr float kShutterRate = 2.5f;    // fraction of the lift per second
constexpr float kTruckTrip = 3;         // seconds of the truck's pull in and out
constexpr float kTruckReach = 3;        // world units along x
constexpr float kBobHeight = 0.06f, kBobRate = 14;

struct Blend {
  float value = 0;
  uint64_t frame = 0;
};
std::unordered_map<uint64_t, Blend> blends;  // by object serial; front-end thread only

bool hasState(const Animator& an, const char* s) {
  for (const std::string& st : an.states)
    if (st == s) return true;
  return false;
}
}  // namespace

Mat4 animatorPose(const Engine& e, const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent()) {
    const Animator* an = p->get<Animator>();
    if (!an) continue;
    Vec3 offset{};
    if (hasState(*an, "Open")) {
      Blend& b = blends[p->serial()];
      if (b.frame != e.time.frameCount) {
        b.frame = e.time.frameCount;
        const float target = an->getBool("Open") ? 1.0f : 0.0f;
        const float step = kShutterRate * static_cast<float>(e.time.unscaledDeltaTime);
        b.value = b.value < target ? std::min(target, b.value + step) : std::max(target, b.value - step);
      }
      offset.y = kShutterLift * b.value;
    } else if (an->state == "Move" && an->stateTime < kTruckTrip) {
      offset.x = kTruckReach * std::sin(3.14159265f * an->stateTime / kTruckTrip);
    } else if (an->enabled() && hasState(*an, "Walk")) {
      offset.y = kBobHeight * std::abs(std::sin(static_cast<float>(e.time.time) * kBobRate));
    } else {
      return Mat4{};
    }
    return Mat4::trs(offset, Quat{}, {1, 1, 1});
  }
  return Mat4{};
}

}  // namespace velto::fe
