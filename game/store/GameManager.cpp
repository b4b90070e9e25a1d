/*
 * Screen buttons and per-frame checks of the store scene meet here. Each frame handles the
 * developer keys and matches the ad buttons to the network state; the button methods click, then
 * load a scene or toggle the sound. A rewarded video is requested at start, and its reward comes
 * back through Reward, which pays into the saved balance.
 */
#include "game/store/GameManager.h"

#include "game/ads/AdmobAdsManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/DeveloperKeys.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
void click() {
  // Without an audio manager the click is skipped and the caller's action still goes ahead.
  if (auto* audio = AudioManager::Instance.get()) audio->Play("Click");
}
}  // namespace

void GameManager::onCreate() {
  instance = this;
  engine().time.targetFrameRate = 60;
}

void GameManager::onStart() {
  if (auto* ads = AdmobAdsManager::Instance.get()) ads->LoadRewardedVideo();
}

void GameManager::onUpdate() {
  Engine& e = engine();
  deleteSavesOnKeyP(e);
  reloadOnKeyR(e);
  if (GameObject* ads = Adbuttons.get()) {
    const bool reachable = e.device.network != Reachability::None;
    // Compared first, so setActive is called only when the network comes or goes.
    if (ads->activeSelf() != reachable) ads->setActive(reachable);
  }
}

void GameManager::StartGame() {
  // A repeated call leaves the panels as they are.
  if (isgameStarted) return;
  isgameStarted = true;
  if (GameObject* p = startPanel.get()) p->setActive(false);
  if (GameObject* p = gamePanel.get()) p->setActive(true);
}

void GameManager::Reload() {
  click();
  engine().loadScene(engine().activeSceneIndex());
}

void GameManager::Home() {
  click();
  engine().loadScene(scenes::MainMenuIndex);
}

void GameManager::OpenScene(int index) {
  click();
  engine().loadScene(index);
}

void GameManager::SoundToggle() {
  // The click is requested before the toggle, so under the old sound setting.
  click();
  if (auto* audio = AudioManager::Instance.get()) audio->SoundToggle();
}

void GameManager::ShowRewardVideo() {
  // Not ready: the service grants nothing and says nothing.
  if (auto* ads = AdmobAdsManager::Instance.get()) ads->ShowRewardedVideo(MediationHandler::bindReward(*this, &GameManager::Reward));
}

// The coins go straight to the saved balance; CoinsManager re-reads it every frame, so no call to
// it is needed.
void GameManager::Reward() { Wallet(engine().prefs()).add(kVideoReward); }

void GameManager::reflect(ClassBuilder<GameManager>& c) {
  c.field("startPanel", &GameManager::startPanel)
      .field("gamePanel", &GameManager::gamePanel)
      .field("Adbuttons", &GameManager::Adbuttons)
      .field("isgameStarted", &GameManager::isgameStarted)
      .op("StartGame", &GameManager::StartGame)
      .op("Reload", &GameManager::Reload)
      .op("Home", &GameManager::Home)
      .op("OpenScene", &GameManager::OpenScene)
      .op("SoundToggle", &GameManager::SoundToggle)
      .op("ShowRewardVideo", &GameManager::ShowRewardVideo)
      .op("Reward", &GameManager::Reward);
}

}  // namespace velto::game
