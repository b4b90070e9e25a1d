// The store tutorial's floor markers, in order (trigger objects the avatar walks into).
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class TutorialMarkers : public Behaviour<TutorialMarkers>, public SingleInstance<TutorialMarkers> {
  VELTO_CLASS_NAMED(TutorialMarkers, "Mycolliders")
 public:
  /// The markers, in the tutorial's order.
  std::vector<Ref<GameObject>> colliders;

  // Registered on creation rather than at the first frame: a marker touched in the scene's
  // first physics step (which runs before any first frame) still finds the registry.
  void onCreate() override { claimInstance(); }

  static void reflect(auto& c) { c.field("colliders", &TutorialMarkers::colliders); }
};

}  // namespace velto::game
