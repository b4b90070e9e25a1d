// Animators' motions shown on the meshes they move (a door rising, a vehicle pulling in, a
// walker's stride bob): the nearest animator on a mesh's object or above it decides, and
// carries everything below it along.
#include "app/frontend/frontend_internal.h"
#include "engine/animation.h"
#include "engine/time.h"

namespace velto::fe {

const Animator* poseAnimator(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const Animator* an = p->get<Animator>()) return an;
  return nullptr;
}

Vec3 drawnOffset(const Animator* an, double time) {
  return !an || an->motions.empty() ? Vec3{} : an->motionOffset(time);
}

}  // namespace velto::fe
