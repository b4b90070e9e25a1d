// Fades the walls that stand between the camera and the avatar, so the avatar never walks out
// of sight behind the front wall; a wall clear of the line of sight fades back in.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/rendering.h"

namespace velto::game {

class WallFade : public Behaviour<WallFade> {
  VELTO_CLASS(WallFade)
 public:
  /// The walls that may stand in the way (axis-aligned boxes).
  std::vector<Ref<MeshRenderer>> walls;
  /// The followed avatar; the camera's follow target when unset.
  Ref<GameObject> target;
  /// Opacity of a wall in the way, [0, 1].
  float fadedAlpha = 0.2f;
  /// Seconds from opaque to faded and back.
  float fadeSeconds = 0.2f;
  /// Heights above the target's feet that must stay in sight (feet, chest, head), world units.
  static constexpr float kSightHeights[3] = {0.2f, 1.0f, 1.8f};

  void onStart() override;
  void onLateUpdate() override;

  /// Whether `wall` crosses a line from the camera to the target (its feet, chest or head).
  bool InTheWay(const MeshRenderer& wall) const;

  static void reflect(auto& c) {
    // After the camera has moved.
    c.order(kOrderView)
        .field("walls", &WallFade::walls)
        .field("target", &WallFade::target)
        .field("fadedAlpha", &WallFade::fadedAlpha)
        .field("fadeSeconds", &WallFade::fadeSeconds);
  }
};

}  // namespace velto::game
