// The store tutorial's prompts, in order; floor markers move it from one prompt to the next.
// The last prompt is the walking hint: it shows alone until the avatar has walked, then
// gives way to the first step's prompt, so one prompt shows at a time.
#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/shell/SingleInstance.h"
#include "game/shell/TutorialMarkers.h"

namespace velto::game {

class Tutorial : public Behaviour<Tutorial>, public SingleInstance<Tutorial> {
  VELTO_CLASS_NAMED(Tutorial, "Toutorial")
 public:
  /// The prompts, in the order the tutorial shows them; the last is the walking hint.
  std::vector<Ref<GameObject>> conversation;
  /// The goods kind the tutorial has the player fetch, stock and sell.
  std::string goodsKind;
  /// The avatar; unset = no walking hint to retire.
  Ref<GameObject> walker;
  /// The avatar has walked at least kWalkedDistance since the tutorial's first frame.
  bool walked = false;
  /// World units the avatar walks before the walking hint goes.
  static constexpr float kWalkedDistance = 1.5f;

  void onCreate() override { claimInstance(); }
  void onStart() override {
    if (GameObject* w = walker.get()) walkStart_ = w->position();
  }
  void onUpdate() override {
    GameObject* w = walker.get();
    if (walked || !w) return;
    const Vec3 d = w->position() - walkStart_;
    if (d.x * d.x + d.z * d.z < kWalkedDistance * kWalkedDistance) return;
    walked = true;
    if (conversation.empty()) return;
    if (GameObject* hint = conversation.back().get()) hint->setActive(false);
    // The first step's prompt, unless that step is already behind the player.
    TutorialMarkers* m = TutorialMarkers::current();
    const bool firstStepOpen = m && !m->colliders.empty() && m->colliders[0].get();
    if (GameObject* first = conversation[0].get(); first && firstStepOpen) first->setActive(true);
  }

  static void reflect(auto& c) {
    c.field("conversation", &Tutorial::conversation)
        .field("goodsKind", &Tutorial::goodsKind)
        .field("walker", &Tutorial::walker)
        .field("walked", &Tutorial::walked);
  }

 private:
  Vec3 walkStart_{};
};

}  // namespace velto::game
