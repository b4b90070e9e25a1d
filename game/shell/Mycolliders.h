// The store tutorial's floor markers, in order (trigger objects the avatar walks into).
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class Mycolliders : public Behaviour<Mycolliders> {
  VELTO_CLASS(Mycolliders)
 public:
  static inline Ref<Mycolliders> ins;
  /// The markers, in the tutorial's order.
  std::vector<Ref<GameObject>> colliders;

  void onCreate() override { ins = this; }

  static void reflect(ClassBuilder<Mycolliders>& c) { c.field("colliders", &Mycolliders::colliders); }
};

}  // namespace velto::game
