// Small scene-side pieces of the store's interface: a button target that shows or hides a
// panel, and the toast's look (its message is shown while its animator is in "Toast").
// Visual and navigation only: no game rule reads these.
#pragma once
#include <cmath>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/time.h"

namespace velto::scenes::store {

/// Shows or hides `panel`; bound to open and close buttons.
class PanelSwitch : public Behaviour<PanelSwitch> {
  VELTO_CLASS(PanelSwitch)
 public:
  Ref<GameObject> panel;
  void Show() {
    if (GameObject* p = panel.get()) p->setActive(true);
  }
  void Hide() {
    if (GameObject* p = panel.get()) p->setActive(false);
  }
  static void reflect(auto& c) {
    c.field("panel", &PanelSwitch::panel).op("Show", &PanelSwitch::Show).op("Hide", &PanelSwitch::Hide);
  }
};

/// Shows the child "Message" for `seconds` each time the animator enters "Toast".
class ToastPose : public Behaviour<ToastPose> {
  VELTO_CLASS(ToastPose)
 public:
  float seconds = 1.6f;
  void onLateUpdate() override {
    Animator* a = owner()->get<Animator>();
    GameObject* msg = owner()->findChild("Message");
    if (!a || !msg) return;
    const bool showing = a->state == "Toast";
    if (showing && a->stateTime >= seconds) a->play("Idle");
    const bool shown = a->state == "Toast";
    if (msg->activeSelf() != shown) msg->setActive(shown);
  }
  static void reflect(auto& c) { c.field("seconds", &ToastPose::seconds); }
};

/// Bobs the object up and down (a tutorial marker's arrow).
class Bob : public Behaviour<Bob> {
  VELTO_CLASS(Bob)
 public:
  float height = 0.25f;
  float rate = 2;
  Vec3 base{};
  void onStart() override { base = owner()->localPosition(); }
  void onLateUpdate() override {
    const float t = static_cast<float>(engine().time.time);
    owner()->setLocalPosition(base + Vec3{0, height * 0.5f * (1 + std::sin(t * rate * 6.2831853f)), 0});
  }
  static void reflect(auto& c) { c.field("base", &Bob::base); }
};

}  // namespace velto::scenes::store
