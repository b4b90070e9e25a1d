#include "game/hexa_level/PrizeWheel.h"

#include <algorithm>
#include <charconv>

#include "engine/time.h"
#include "engine/widgets.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {

bool sameDirection(Vec2 a, Vec2 b) {
  const Vec2 d = a - b;
  return d.x * d.x + d.y * d.y < 1e-10f;
}

}  // namespace

int PrizeWheel::bandMultiplier(float x) {
  for (const Band& b : kBands)
    if (x >= b.from && x < b.to) return b.multiplier;
  return 0;
}

void PrizeWheel::onCreate() { claimInstance(); }

void PrizeWheel::onStart() {
  direction = {1, 0};
  beginNoThanksWait();
}

void PrizeWheel::onUpdate() {
  if (!active) return;
  Zef_arrow_spin();
  Zef_multi_number_spin();
}

void PrizeWheel::Zef_arrow_spin() {
  RectTransform* a = arrow.get();
  if (!a) return;
  // Scene values given the wrong way round still make a travel range rather than UB in clamp.
  const float lo = std::min(min_dist_arrow, max_dist_arrow);
  const float hi = std::max(min_dist_arrow, max_dist_arrow);
  const float step = speed_arrow * static_cast<float>(engine().time.deltaTime);
  float x = a->anchoredPosition.x;
  x = sameDirection(direction, {1, 0}) ? x + step : x - step;
  if (x >= hi)
    direction = {-1, 0};
  else if (x <= lo)
    direction = {1, 0};
  a->anchoredPosition.x = std::clamp(x, lo, hi);
}

void PrizeWheel::Zef_multi_number_spin() {
  if (auto* m = HexaLevelManager::current()) total_earning = m->winPrize;
  const RectTransform* a = arrow.get();
  if (!a) return;
  const int band = bandMultiplier(a->anchoredPosition.x);
  if (band == 0) return;  // off the bar: the last label and multiplier stay
  if (Text* t = coin_text.get()) {
    // Stack buffer: this runs every frame and must not allocate.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, static_cast<long long>(total_earning) * band);
    *r.ptr++ = ' ';
    t->text.assign(buf, r.ptr);
  }
  multi = band;
}

void PrizeWheel::Zef_button_Claim() {
  if (settled_) return;  // paid already: no video for nothing
  // The reward may arrive after the scene has gone; the bound call-back then does nothing.
  if (auto* ads = AdmobAdsManager::current())
    ads->ShowRewardedVideo(MediationHandler::bindReward(*this, &PrizeWheel::Reward));
  // With no video shown the wheel keeps running and No thanks stays.
}

void PrizeWheel::Reward() {
  if (settled_) return;
  settled_ = true;
  // A multiplier below the bar's lowest band means no band was seen yet; a watched video
  // must never cost the player coins.
  const int paid = std::max(multi, kLowestMultiplier);
  credit(static_cast<long long>(total_earning) * (paid - 1));
  if (auto* m = HexaLevelManager::current()) m->Oru_Next();
}

void PrizeWheel::Zef_button_NoThanks() {
  if (settled_) return;
  settled_ = true;
  active = false;
  auto* m = HexaLevelManager::current();
  if (m) m->Oru_Next();  // the reload happens at the end of the frame, after the credit
  credit(m ? m->winPrize : total_earning);
}

void PrizeWheel::credit(long long amount) {
  Wallet(engine().prefs()).add(amount);
}

void PrizeWheel::beginNoThanksWait() { startRoutine(Zef_no_thanks_wait()); }

Routine PrizeWheel::Zef_no_thanks_wait() {
  co_await waitSeconds(kNoThanksDelay);
  if (GameObject* b = no_thanks_btn.get()) b->setActive(true);
}

}  // namespace velto::game
