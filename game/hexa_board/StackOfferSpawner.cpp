/*
 * Keeps stacks on offer: spawning counts the copies up, each reported drop counts one off, and
 * reaching zero spawns the next set.
 */
#include "game/hexa_board/StackOfferSpawner.h"

#include <charconv>

#include "engine/audio.h"
#include "engine/random.h"
#include "engine/time.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"

namespace velto::game {

namespace {
constexpr float kFirstControllersDelay = 0.3f;  // the first set has filled itself by then

// "Name " + time scale (shortest decimal form) + 0..99: only tells copies apart when debugging.
std::string debugName(double timeScale, int n) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, timeScale);
  // to_chars writes no terminator, so r.ptr marks the end; scale 1 with n 42 gives "Name 142".
  return "Name " + std::string(buf, r.ptr) + std::to_string(n);
}
}  // namespace

void StackOfferSpawner::onStart() {
  Oru_SpawnTileHolders();
  // A stack counts as offered only once its own onStart has disabled it, hence the wait.
  invoke("Oru_AddTileControllers", kFirstControllersDelay);
}

void StackOfferSpawner::Oru_SpawnTileHolders() {
  Engine& e = engine();
  GameObject* tmpl = tilesHolderPrefab.get();
  for (const Ref<GameObject>& point : spawnPoints) {
    if (!tmpl || !point) continue;
    GameObject* copy = e.instantiate(*tmpl, point->position(), Quat::identity(), nullptr);
    copy->name = debugName(e.time.timeScale, e.random.range(0, 100));
    // Counts copies made, not points, so a skipped point cannot hold back the next set.
    ++spawTilesHolCount;
  }
  if (auto* src = gameObject().get<AudioSource>()) src->play();
}

void StackOfferSpawner::Oru_AddTileControllers() {
  StackDragController::addToOfferedStacks(engine());
}

void StackOfferSpawner::Oru_DecreaseTileHolderCount() {
  // Three copies take three calls; controllers for the new set are not scheduled here.
  if (--spawTilesHolCount == 0) Oru_SpawnTileHolders();
}

}  // namespace velto::game
