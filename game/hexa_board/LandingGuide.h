// Where a carried stack will land: while the stack being dragged has a target cell, a
// see-through copy of it stands on that cell and a line joins the carried stack to it. The
// stack is carried at height 3 and seen from above at an angle, so without a guide it seems
// to hover over the cell behind the one it will land on.
#pragma once
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class StackDragController;

class LandingGuide : public Behaviour<LandingGuide>, public SingleInstance<LandingGuide> {
  VELTO_CLASS(LandingGuide)
 public:
  /// Child drawn on the target cell: an upright unit-high hex prism, scaled to the stack's height.
  Ref<GameObject> ghost;
  /// Child joining the carried stack to the ghost: an upright unit-long cylinder on its foot.
  Ref<GameObject> line;
  /// Height the ghost has when the stack's own height is not known, world units.
  float minHeight = 0.45f;
  /// The controller whose drag is shown (runtime).
  Ref<StackDragController> carried;

  void onCreate() override;
  void onLateUpdate() override;

  /// Shows the drag of `controller` from now on (the last one handed over wins).
  void follow(StackDragController& controller);
  /// True while the ghost and the line are shown.
  bool shown() const;

  static void reflect(ClassBuilder<LandingGuide>& c);

 private:
  void show(bool on);
};

}  // namespace velto::game
