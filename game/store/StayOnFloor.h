// Keeps a walker (the avatar, a helper, a customer) on the walkable floor: whatever ends up
// below the floor (pushed through it, or off an edge) is put back at the nearest walkable
// point, so nobody is lost until the scene reloads.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class StayOnFloor : public Behaviour<StayOnFloor> {
  VELTO_CLASS(StayOnFloor)
 public:
  /// Height below which the walker has fallen, world units (the floor's top is at 0).
  float fallHeight = -0.5f;
  /// How far from the fall the walkable point is searched, world units.
  float searchDistance = 64;

  /// After all movement of the frame: one height test; a fallen walker is brought back.
  void onLateUpdate() override;
  /// Puts the walker at the walkable point nearest below or above where it stands; false
  /// when none is within searchDistance (it is then left where it is, with a warning).
  bool BringBack();

  static void reflect(auto& c) {
    c.field("fallHeight", &StayOnFloor::fallHeight)
        .field("searchDistance", &StayOnFloor::searchDistance)
        .op("BringBack", &StayOnFloor::BringBack);
  }

 private:
  bool warned_ = false;  // one warning per fall, not one a frame
};

}  // namespace velto::game
