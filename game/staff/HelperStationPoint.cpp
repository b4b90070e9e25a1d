/*
 * Connects a station point with the HelperSpawner on its window and restores a helper hired in an
 * earlier visit. The station reference, template and spawn point are read in onEnable, and the
 * delayed SpawnHelper works from these copies. It then links helper and station both ways, so that
 * the window can upgrade the helper and the helper can find its saved values.
 */
#include "game/staff/HelperStationPoint.h"

#include "engine/class_builder.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/shell/GameFacts.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperSpawner.h"

namespace velto::game {

void HelperStationPoint::onEnable() {
  GameObject* w = window.get();
  HelperSpawner* station = w ? w->get<HelperSpawner>() : nullptr;
  if (!station) {
    engine().log.warning(gameObject().path() + ": a helper station point has no window");
    return;
  }
  helperSpawner = station;
  helperPrefab = station->helperPrefab;
  helperSpawnPoint = station->helperSpawnPoint;
  // The string has to match the op registered in reflect.
  if (engine().prefs().hasKey(keys::numbered(station->srNo, keys::Helper))) invoke("SpawnHelper", kReturnDelay);
}

void HelperStationPoint::OpenWindow() {
  if (GameObject* w = window.get()) w->setActive(true);
}

void HelperStationPoint::CloseWindow() {
  if (GameObject* w = window.get()) w->setActive(false);
}

void HelperStationPoint::SpawnHelper() {
  HelperSpawner* station = helperSpawner.get();
  GameObject* t = helperPrefab.get();
  GameObject* point = helperSpawnPoint.get();
  // A missing reference cancels the return without a message; the saved hire key is untouched, so
  // the next onEnable schedules it again.
  if (!station || !t || !point) return;
  if (station->helper.get()) return;  // one helper per station
  GameObject* h = engine().instantiate(*t, point->position(), point->rotation());
  if (Helper* back = h->get<Helper>()) {
    station->helper = back;
    back->helperSpawner = station;
  }
}

void HelperStationPoint::reflect(ClassBuilder<HelperStationPoint>& c) {
  c.field("window", &HelperStationPoint::window)
      .field("helperSpawner", &HelperStationPoint::helperSpawner)
      .field("helperPrefab", &HelperStationPoint::helperPrefab)
      .field("helperSpawnPoint", &HelperStationPoint::helperSpawnPoint)
      .op("OpenWindow", &HelperStationPoint::OpenWindow)
      .op("CloseWindow", &HelperStationPoint::CloseWindow)
      .op("SpawnHelper", &HelperStationPoint::SpawnHelper);
}

}  // namespace velto::game
