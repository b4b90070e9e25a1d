/*
 * Ties a spot in the scene to a station's window and brings a previously hired helper back.
 * onEnable copies the template and spawn point from the window's HelperSpawner and, if the
 * station's hire key is saved, schedules SpawnHelper after a delay. OpenWindow and CloseWindow
 * only switch the window object.
 */
#include "game/staff/HelperBuy_UpgradePoint.h"

#include "game/shell/GameFacts.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperSpawner.h"

namespace velto::game {

void HelperBuy_UpgradePoint::onEnable() {
  GameObject* w = window.get();
  HelperSpawner* station = w ? w->get<HelperSpawner>() : nullptr;
  if (!station) {
    engine().log.warning(gameObject().path() + ": a helper station point has no window");
    return;
  }
  helperSpawner = station;
  helperPrefab = station->helperPrefab;
  helperSpawnPoint = station->helperSpawnPoint;
  // Only the key's presence counts; its value is not read.
  if (engine().prefs().hasKey(keys::numbered(station->srNo, keys::Helper))) invoke("SpawnHelper", kReturnDelay);
}

void HelperBuy_UpgradePoint::OpenWindow() {
  if (GameObject* w = window.get()) w->setActive(true);
}

void HelperBuy_UpgradePoint::CloseWindow() {
  if (GameObject* w = window.get()) w->setActive(false);
}

void HelperBuy_UpgradePoint::SpawnHelper() {
  HelperSpawner* station = helperSpawner.get();
  GameObject* t = helperPrefab.get();
  GameObject* point = helperSpawnPoint.get();
  if (!station || !t || !point) return;
  // This also covers two pending calls: the second finds the helper that the first one stored.
  if (station->helper.get()) return;  // one helper per station
  GameObject* h = engine().instantiate(*t, point->position(), point->rotation());
  if (Helper* back = h->get<Helper>()) {
    station->helper = back;
    // The new helper reads its saved capacity and speed through this link in onStart.
    back->helperSpawner = station;
  }
}

void HelperBuy_UpgradePoint::reflect(ClassBuilder<HelperBuy_UpgradePoint>& c) {
  c.field("window", &HelperBuy_UpgradePoint::window)
      .field("helperSpawner", &HelperBuy_UpgradePoint::helperSpawner)
      .field("helperPrefab", &HelperBuy_UpgradePoint::helperPrefab)
      .field("helperSpawnPoint", &HelperBuy_UpgradePoint::helperSpawnPoint)
      .op("OpenWindow", &HelperBuy_UpgradePoint::OpenWindow)
      .op("CloseWindow", &HelperBuy_UpgradePoint::CloseWindow)
      .op("SpawnHelper", &HelperBuy_UpgradePoint::SpawnHelper);
}

}  // namespace velto::game
