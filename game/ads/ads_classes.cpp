// The class tables of the ad and consent behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/ads/ConsentFormFlow.h"
#include "game/ads/RewardedVideoPanel.h"
#include "game/ads/SplashController.h"

namespace velto::game {

VELTO_REGISTER(AdmobAdsManager)
VELTO_REGISTER(ConsentFormFlow)
VELTO_REGISTER(RewardedVideoPanel)
VELTO_REGISTER(SplashController)

}  // namespace velto::game
