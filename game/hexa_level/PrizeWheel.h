// The prize wheel on the win panel: an arrow sweeps a bar of multiplier bands; Claim pays the
// win prize times (multiplier - 1) after a rewarded video, No thanks pays the plain prize.
// Either way out opens the next level.
#pragma once
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class PrizeWheel : public Behaviour<PrizeWheel>, public SingleInstance<PrizeWheel> {
  VELTO_CLASS_NAMED(PrizeWheel, "Zef_SpinPrize")
 public:

  /// The moving pointer; only its x (anchored position on the band bar) changes.
  Ref<RectTransform> arrow;
  /// Hidden in the scene; shown once the wheel has run for kNoThanksDelay seconds.
  Ref<GameObject> no_thanks_btn;
  /// Arrow speed, bar units per second.
  float speed_arrow = 0;
  /// Ends of the arrow's travel on the bar.
  float min_dist_arrow = 0;
  float max_dist_arrow = 0;
  /// The prize the arrow points at, followed by a space.
  Ref<Text> coin_text;
  /// (1, 0) travelling right, (-1, 0) travelling left.
  Vec2 direction{1, 0};
  /// The arrow moves and the prize follows it while true; No thanks stops it.
  bool active = true;
  /// The base prize, the level manager's win prize copied every frame.
  int total_earning = 0;
  /// The multiplier of the last band the arrow was in.
  int multi = 2;
  /// Decoration objects of the wheel; no operation uses them.
  std::vector<Ref<GameObject>> spinobj;

  /// One band of the bar: arrow positions in [from, to) pay `multiplier`.
  struct Band {
    float from;
    float to;
    int multiplier;
  };
  /// The bar's bands, left to right (bar units); the scene draws its bar from this table.
  static constexpr Band kBands[] = {
      {-250, -160, 2}, {-160, -52, 3}, {-52, 57, 5}, {57, 165, 4}, {165, 250, 2},
  };

  static constexpr float kNoThanksDelay = 1.5f;
  static constexpr int kLowestMultiplier = 2;

  /// Multiplier of the band at bar position `x` (bands closed left, open right), or 0
  /// outside every band.
  static int bandMultiplier(float x);

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  void Zef_arrow_spin();
  void Zef_multi_number_spin();
  void Zef_button_Claim();
  void Zef_button_NoThanks();
  /// Reward call-back of Claim: credits total_earning x (multi - 1) and opens the next level.
  void Reward();
  Routine Zef_no_thanks_wait();

  static void reflect(auto& c) {
    using W = PrizeWheel;
    c.field("arrow", &W::arrow)
        .field("no_thanks_btn", &W::no_thanks_btn)
        .field("speed_arrow", &W::speed_arrow)
        .field("min_dist_arrow", &W::min_dist_arrow)
        .field("max_dist_arrow", &W::max_dist_arrow)
        .field("coin_text", &W::coin_text)
        .field("direction", &W::direction)
        .field("active", &W::active)
        .field("total_earning", &W::total_earning)
        .field("multi", &W::multi)
        .field("spinobj", &W::spinobj)
        .op("Zef_arrow_spin", &W::Zef_arrow_spin)
        .op("Zef_multi_number_spin", &W::Zef_multi_number_spin)
        .op("Zef_button_Claim", &W::Zef_button_Claim)
        .op("Zef_button_NoThanks", &W::Zef_button_NoThanks)
        .op("Reward", &W::Reward)
        .op("Zef_no_thanks_wait", &W::beginNoThanksWait);
  }

 private:
  /// The by-name form of the No thanks delay.
  void beginNoThanksWait();
  /// Adds `amount` to the saved balance and mirrors it in the level manager.
  void credit(long long amount);

  /// A way out has paid: the wheel pays once per won level, whichever way and however
  /// often its buttons or a late reward fire before the reload.
  bool settled_ = false;
};

}  // namespace velto::game
