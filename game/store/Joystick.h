// The floating joystick: placed where the primary touch goes down, its knob clamped to a disc
// of `range` x the base's width, the base trailing a finger that leaves the disc. Reports a
// unit direction in screen axes, or zero. A touch that goes down on the interface (a button,
// a blocking panel) is not the joystick's, however far it then moves.
#pragma once
#include "engine/engine.h"
#include "engine/widgets.h"

namespace velto::game {

class Joystick : public Behaviour<Joystick> {
  VELTO_CLASS(Joystick)
 public:
  /// The base image; its pivot is the joystick's centre.
  Ref<RectTransform> center;
  /// The movable knob image.
  Ref<RectTransform> knob;
  /// Knob travel limit as a multiple of the base's width.
  float range = 0.5f;
  /// Unit vector from the base to the knob in screen axes, or (0, 0).
  Vec2 direction{};

  void onStart() override;
  void onUpdate() override;
  /// Shows or hides both the base and the knob.
  void ShowHide(bool state);

  /// Screen position (pixels, bottom-left origin) of a rectangle's pivot.
  Vec2 screenPosition(const RectTransform& rt) const;
  void setScreenPosition(RectTransform& rt, Vec2 p) const;

  static void reflect(auto& c) {
    // Read before anything acts on it: the avatar walks on this frame's direction.
    // Read before anything acts on it: the avatar walks on this frame's direction.
    c.order(kOrderInput)
        .field("center", &Joystick::center)
        .field("knob", &Joystick::knob)
        .field("range", &Joystick::range, Range{0, 100})
        .field("direction", &Joystick::direction, Range{-1, 1})
        .op("ShowHide", &Joystick::ShowHide);
  }

 private:
  bool tracking_ = false;  // the press being held is the joystick's
};

}  // namespace velto::game
