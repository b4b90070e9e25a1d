#include "game/hexa_level/HexaLevelManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/shell/DeveloperKeys.h"
#include "game/shell/GameFacts.h"
#include "game/shell/HexaAudioManager.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {

constexpr int kWinPrize = 150;
constexpr int kGoalStep = 10;
constexpr float kPanelGrowTime = 0.5f;

constexpr int kPriceStep = 50;          // each coin purchase of a booster raises its price
constexpr int kDoubleCoinsReward = 200;
constexpr float kRewardDelay = 0.1f;    // hammer and reserve-tile rewards land this long after the video
constexpr Vec3 kRevealPunch{0.25f, 0.25f, 0.25f};
constexpr float kRevealPunchTime = 0.35f;

// Label writes go through a stack buffer so the every-frame refresh never allocates.
void showInt(const Ref<Text>& label, int v) {
  Text* t = label.get();
  if (!t) return;
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  t->text.assign(buf, r.ptr);
}

void showFloat(const Ref<Text>& label, float v) {
  Text* t = label.get();
  if (!t) return;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form: 10 reads "10"
  t->text.assign(buf, r.ptr);
}

void setShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->setActive(shown);
}

}  // namespace

void HexaLevelManager::onCreate() {
  Engine& e = engine();
  e.time.targetFrameRate = 60;
  claimInstance();
  Startgame = false;
  showInt(Coinstxt, Coins());
  levelNo = e.prefs().getInt(keys::Level, 1);
  if (Text* t = levelText.get()) t->text = "Level " + std::to_string(levelNo);
  setShown(shoppanel, false);
  setShown(Hit, false);
  isHammer = false;
  is_change = false;
  is_tiles = false;
}

void HexaLevelManager::onStart() {
  Prefs& prefs = engine().prefs();
  // The start panel waits for its button only on level 1 (or a first launch).
  if (prefs.getInt(keys::Level, 0) >= 2) Oru_StartGame();
  maxSliderValue = prefs.getInt(keys::MaxSliderValue, 10);
  if (Slider* s = slider.get()) {
    s->maxValue = static_cast<float>(maxSliderValue);
    showFloat(maxValueText, s->maxValue);
  } else {
    showFloat(maxValueText, static_cast<float>(maxSliderValue));
  }
}

void HexaLevelManager::onUpdate() {
  Engine& e = engine();
  // The store is the one source of the balance and the texture: re-read every frame.
  showInt(Coinstxt, Coins());
  textureCount = e.prefs().getInt(keys::TextureCount, 0);

  // Developer keys.
  if (e.input.keyDown("T")) e.time.timeScale = 1;
  deleteSavesOnKeyP(e);
  reloadOnKeyR(e);
  if (e.input.keyDown("L")) {
    levelNo += 1;
    e.prefs().setInt(keys::Level, levelNo);  // label and goal follow at the next load
  }

  refreshBoosterButtons();
}

void HexaLevelManager::refreshBoosterButtons() {
  // A reserve tile removed from the scene cannot be offered any more.
  std::erase_if(tiles, [](const Ref<GameObject>& t) { return !t.get(); });
  if (isHammer) {
    setShown(hammerCoins, false);
    setShown(hammerAd, false);
    setShown(TilesPrice, false);
    setShown(TilesaAD, false);
    return;
  }
  const int coins = Coins();
  const bool hammerAffordable = coins >= hammer;
  setShown(hammerCoins, hammerAffordable);
  setShown(hammerAd, !hammerAffordable);
  if (tiles.empty()) {
    setShown(TilesPrice, false);
    setShown(TilesaAD, false);
  } else {
    const bool tileAffordable = coins >= tiler;
    setShown(TilesPrice, tileAffordable);
    setShown(TilesaAD, !tileAffordable);
  }
}

void HexaLevelManager::Oru_StartGame() {
  setShown(startPanel, false);
  setShown(gamePanel, true);
  Startgame = true;
}

// --- Progress bar ----------------------------------------------------------------------------

void HexaLevelManager::Oru_IncreaseLevelSlider() {
  Slider* s = slider.get();
  if (!s) return;
  // A fill cut short hands its whole target on, so no cleared tile is lost from the bar;
  // the new fill starts from the value shown now, so the bar never jumps.
  float base = s->value;
  if (smoothIncreaseCoroutine) {
    if (engine().isRunning(smoothIncreaseCoroutine)) base = fillTarget_;
    stopRoutine(smoothIncreaseCoroutine);
    smoothIncreaseCoroutine = {};
  }
  beginFill(std::min(base + incrementAmount, s->maxValue));
}

void HexaLevelManager::beginFill(float targetValue) {
  fillTarget_ = targetValue;
  RoutineHandle h = startRoutine(Oru_SmoothIncreaseSlider(targetValue));
  // A fill with no duration ends inside startRoutine and has already cleared the handle.
  smoothIncreaseCoroutine = engine().isRunning(h) ? h : RoutineHandle{};
}

Routine HexaLevelManager::Oru_SmoothIncreaseSlider(float targetValue) {
  if (!slider.get()) co_return;
  float timer = 0;
  const float start = slider.get()->value;
  while (timer < sliderIncreaseTime) {
    timer += static_cast<float>(engine().time.deltaTime);
    const float t = std::clamp(timer / sliderIncreaseTime, 0.0f, 1.0f);
    Slider* s = slider.get();
    if (!s) co_return;
    s->setValue(start + t * (targetValue - start));
    showInt(sliderValueText, static_cast<int>(std::trunc(s->value)));
    co_await nextFrame();
  }
  Slider* s = slider.get();
  if (!s) co_return;
  s->setValue(targetValue);
  showInt(sliderValueText, static_cast<int>(std::trunc(s->value)));
  if (s->value == s->maxValue) Oru_Win();
  smoothIncreaseCoroutine = {};
}

// --- Win and defeat --------------------------------------------------------------------------

void HexaLevelManager::Oru_Win() {
  if (win) return;
  win = true;
  Startgame = false;
  winPrize += kWinPrize;
  invoke("Oru_InvokeWinGame", 1);
}

void HexaLevelManager::Oru_InvokeWinGame() {
  engine().log.debug("Win");
  playSound("Win");
  growIn(winPanel);
}

void HexaLevelManager::Oru_Retry() {
  if (win) return;  // a won level cannot be lost afterwards
  playSound("Click");
  invoke("Oru_InvokeRetryGame", 1);
}

void HexaLevelManager::Oru_InvokeRetryGame() {
  engine().log.debug("Retry");
  playSound("Retry");
  growIn(retryPanel);
}

void HexaLevelManager::growIn(const Ref<GameObject>& panel) {
  GameObject* p = panel.get();
  if (!p) return;
  p->setActive(true);
  engine().tweens.scale(p, {1, 1, 1}, kPanelGrowTime);
}

// --- Leaving the level -----------------------------------------------------------------------

void HexaLevelManager::Oru_Next() {
  // The scene reloads at the end of the frame; a second call before then would advance
  // the level twice but the goal once.
  if (advanced_) return;
  advanced_ = true;
  playSound("Click");
  Engine& e = engine();
  e.log.debug("next");
  levelNo += 1;
  e.prefs().setInt(keys::Level, levelNo);
  e.prefs().setInt(keys::MaxSliderValue, maxSliderValue + kGoalStep);
  e.loadScene(e.activeSceneIndex());
}

void HexaLevelManager::Oru_Reload() {
  playSound("Click");
  engine().loadScene(engine().activeSceneIndex());
}

void HexaLevelManager::Oru_Home() {
  playSound("Click");
  engine().loadScene(scenes::MainMenuIndex);
}

void HexaLevelManager::Oru_OpenScene(int index) {
  playSound("Click");
  engine().loadScene(index);
}

void HexaLevelManager::Oru_SoundToggle() {
  playSound("Click");
  if (auto* a = HexaAudioManager::current()) a->SoundToggle();
}

void HexaLevelManager::Shop(bool a) { setShown(shoppanel, a); }

void HexaLevelManager::Show_Scene() {
  playSound("Click");
  // No service or no video: nothing happens and the player stays in the level.
  requestVideo(&HexaLevelManager::By_invok);
}

void HexaLevelManager::By_invok() { invoke("First_play", 0.1f); }

void HexaLevelManager::First_play() { engine().loadScene(scenes::StoreName); }

// --- Boosters --------------------------------------------------------------------------------

int HexaLevelManager::Coins() const { return Wallet(engine().prefs()).balance(); }

void HexaLevelManager::Hammer() {
  // One armed hammer removes one stack; buying a second meanwhile would pay for nothing.
  if (isHammer) return;
  // Judged against the balance as saved now and spent in the same step: a writer earlier in
  // this frame must not let the price be paid twice.
  Wallet wallet(engine().prefs());
  if (!wallet.trySpend(hammer)) {
    requestVideo(&HexaLevelManager::HammerReward);
    return;
  }
  isHammer = true;
  showInt(Coinstxt, wallet.balance());
  hammer += kPriceStep;
  showInt(Hammers, hammer);
  armHammer();
  playSound("Buy");
}

void HexaLevelManager::HammerReward() { invoke("Reward_1", kRewardDelay); }

void HexaLevelManager::Reward_1() {
  isHammer = true;
  armHammer();
}

void HexaLevelManager::armHammer() {
  setShown(Alltool, false);
  setShown(Hit, true);
}

void HexaLevelManager::addTile() {
  // Nothing left to reveal: neither coins nor a video are asked for.
  std::erase_if(tiles, [](const Ref<GameObject>& t) { return !t.get(); });
  if (tiles.empty()) return;
  Wallet wallet(engine().prefs());
  if (!wallet.trySpend(tiler)) {
    requestVideo(&HexaLevelManager::TilesReward);
    return;
  }
  revealReserveTile();
  showInt(Coinstxt, wallet.balance());
  tiler += kPriceStep;
  showInt(til, tiler);
  playSound("Buy");
}

void HexaLevelManager::TilesReward() { invoke("Reward_2", kRewardDelay); }

void HexaLevelManager::Reward_2() { revealReserveTile(); }

bool HexaLevelManager::revealReserveTile() {
  std::erase_if(tiles, [](const Ref<GameObject>& t) { return !t.get(); });
  if (tiles.empty()) return false;
  const int i = engine().random.range(0, static_cast<int>(tiles.size()));
  GameObject* tile = tiles[static_cast<size_t>(i)].get();
  tiles.erase(tiles.begin() + i);
  tile->setActive(true);
  engine().tweens.punchScale(tile, {.punch = kRevealPunch, .duration = kRevealPunchTime});  // the new cell pops in
  return true;
}

void HexaLevelManager::DoubleCoins_Ad() { requestVideo(&HexaLevelManager::DoubleCoins); }

void HexaLevelManager::DoubleCoins() {
  showInt(Coinstxt, Wallet(engine().prefs()).add(kDoubleCoinsReward));
}

void HexaLevelManager::skiplev() { requestVideo(&HexaLevelManager::Oru_Next); }

void HexaLevelManager::requestVideo(void (HexaLevelManager::*reward)()) {
  // The reward is granted only when the service runs the call-back; no video, no change.
  if (auto* ads = AdmobAdsManager::current()) ads->ShowRewardedVideo(MediationHandler::bindReward(*this, reward));
}

void HexaLevelManager::playSound(const char* name) {
  if (auto* a = HexaAudioManager::current()) a->Play(name);
}

}  // namespace velto::game
