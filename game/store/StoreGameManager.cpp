/*
 * Ties the store's buttons and panels to the engine, the audio and the ad manager. After claiming
 * the single instance it asks for a video once, then polls the developer keys and the network
 * every frame. The button handlers are exposed under the names registered in reflect, and this
 * class pays coins only in Reward, which it hands to the ad manager as a callback.
 */
#include "game/store/StoreGameManager.h"

#include "engine/class_builder.h"
#include "engine/device.h"
#include "engine/time.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/DeveloperKeys.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
void click() {
  if (auto* audio = AudioManager::current()) audio->Play("Click");
}
}  // namespace

void StoreGameManager::onCreate() {
  claimInstance();
  engine().time.targetFrameRate = 60;
}

void StoreGameManager::onStart() {
  if (auto* ads = AdmobAdsManager::current()) ads->LoadRewardedVideo();
}

void StoreGameManager::onUpdate() {
  Engine& e = engine();
  deleteSavesOnKeyP(e);
  reloadOnKeyR(e);
  if (GameObject* ads = Adbuttons.get()) {
    // Compared first, so setActive runs only when the buttons' state differs from the network's.
    const bool reachable = e.device.network != Reachability::None;
    if (ads->activeSelf() != reachable) ads->setActive(reachable);
  }
}

void StoreGameManager::StartGame() {
  if (isgameStarted) return;
  isgameStarted = true;
  if (GameObject* p = startPanel.get()) p->setActive(false);
  if (GameObject* p = gamePanel.get()) p->setActive(true);
}

void StoreGameManager::Reload() {
  click();
  engine().loadScene(engine().activeSceneIndex());
}

void StoreGameManager::Home() {
  click();
  engine().loadScene(scenes::MainMenuIndex);
}

void StoreGameManager::OpenScene(int index) {
  click();
  engine().loadScene(index);
}

void StoreGameManager::SoundToggle() {
  // The click is requested before the switch, so it falls under the old sound setting.
  click();
  if (auto* audio = AudioManager::current()) audio->SoundToggle();
}

void StoreGameManager::ShowRewardVideo() {
  // Not ready: the service grants nothing and says nothing.
  if (auto* ads = AdmobAdsManager::current()) ads->ShowRewardedVideo(MediationHandler::bindReward(*this, &StoreGameManager::Reward));
}

// Each call pays: a balance of 80 becomes 200, then 320.
void StoreGameManager::Reward() { Wallet(engine().prefs()).add(kVideoReward); }

// Buttons and scene values refer to these members by the quoted names, so a changed string breaks
// such a link though the code still compiles.
void StoreGameManager::reflect(ClassBuilder<StoreGameManager>& c) {
  c.field("startPanel", &StoreGameManager::startPanel)
      .field("gamePanel", &StoreGameManager::gamePanel)
      .field("Adbuttons", &StoreGameManager::Adbuttons)
      .field("isgameStarted", &StoreGameManager::isgameStarted)
      .op("StartGame", &StoreGameManager::StartGame)
      .op("Reload", &StoreGameManager::Reload)
      .op("Home", &StoreGameManager::Home)
      .op("OpenScene", &StoreGameManager::OpenScene)
      .op("SoundToggle", &StoreGameManager::SoundToggle)
      .op("ShowRewardVideo", &StoreGameManager::ShowRewardVideo)
      .op("Reward", &StoreGameManager::Reward);
}

}  // namespace velto::game
