// A panel that offers a rewarded video: its watch button loads one and shows it seven
// seconds later; its decline button does nothing.
#pragma once
#include <string>

#include "engine/engine.h"
#include "game/ads/MediationHandler.h"

namespace velto::game {

class RewardedVideoAdz : public Behaviour<RewardedVideoAdz> {
  VELTO_CLASS(RewardedVideoAdz)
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

  static void reflect(ClassBuilder<RewardedVideoAdz>& c) {
    c.field("mediation", &RewardedVideoAdz::mediation)
        .field("Loading", &RewardedVideoAdz::Loading)
        .field("RewardType", &RewardedVideoAdz::RewardType)
        .field("success", &RewardedVideoAdz::success)
        .op("loadingrewarded", &RewardedVideoAdz::loadingrewarded)
        .op("ShowRewarded", &RewardedVideoAdz::ShowRewarded)
        .op("GiveReward", &RewardedVideoAdz::GiveReward)
        .op("nobutton", &RewardedVideoAdz::nobutton);
  }

 private:
  bool canAsk() const;
  void hidePanel();
};

}  // namespace velto::game
