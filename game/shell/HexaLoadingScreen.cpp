#include "game/shell/HexaLoadingScreen.h"

#include <algorithm>

#include "engine/time.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

namespace {
void setShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->setActive(shown);
}
}  // namespace

void HexaLoadingScreen::onStart() {
  setShown(MainMenu, true);
  setShown(Loading, false);
  if (Image* bar = _imaload.get()) bar->fillAmount = 0;
}

void HexaLoadingScreen::StartGame() {
  setShown(MainMenu, false);
  setShown(Loading, true);
  s = true;
}

void HexaLoadingScreen::onUpdate() {
  if (s) invoke("load", 0.00005f);
  // Once past 0.97 every frame schedules one more Play; the first to run changes the scene
  // and the change ends the rest.
  if (Image* bar = _imaload.get(); bar && bar->fillAmount > 0.97f) invoke("Play", 1.0f);
}

void HexaLoadingScreen::load() {
  if (Image* bar = _imaload.get())
    bar->fillAmount = std::clamp(bar->fillAmount + static_cast<float>(engine().time.deltaTime) * kFillRate, 0.0f, 1.0f);
}

void HexaLoadingScreen::Play() {
  s = false;
  engine().loadScene(scenes::HexaGameName);
}

}  // namespace velto::game
