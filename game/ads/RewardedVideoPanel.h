// A panel that offers a rewarded video: its watch button loads one and shows it seven
// seconds later; its decline button does nothing.
#pragma once
#include <string>

#include "engine/engine.h"
#include "game/ads/MediationHandler.h"

namespace velto::game {

class RewardedVideoPanel : public Behaviour<RewardedVideoPanel> {
  VELTO_CLASS_NAMED(RewardedVideoPanel, "RewardedVideoAdz")
 public:
  Ref<MediationHandler> mediation;
  Ref<GameObject> Loading;
  std::string RewardType;
  bool success = false;

  void onCreate() override;
  void onStart() override;

  void loadingrewarded();
  void ShowRewarded();
  void GiveReward();
  void nobutton();

  static void reflect(auto& c) {
    c.field("mediation", &RewardedVideoPanel::mediation)
        .field("Loading", &RewardedVideoPanel::Loading)
        .field("RewardType", &RewardedVideoPanel::RewardType)
        .field("success", &RewardedVideoPanel::success)
        .op("loadingrewarded", &RewardedVideoPanel::loadingrewarded)
        .op("ShowRewarded", &RewardedVideoPanel::ShowRewarded)
        .op("GiveReward", &RewardedVideoPanel::GiveReward)
        .op("nobutton", &RewardedVideoPanel::nobutton);
  }

 private:
  bool canAsk() const;
  void hidePanel();
};

}  // namespace velto::game
