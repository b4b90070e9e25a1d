/*
 * Lets the player drag an offered stack onto a ground cell. Pointer events move the stack, while
 * trigger contacts keep targetPos at the cell it would land on. A release without a target returns
 * the stack to its start; with one, the stack is placed, the other controllers are destroyed and
 * the spawner is told. After a short delay the stack goes to the checker and this controller
 * destroys itself.
 */
#include "game/hexa_board/Oru_TileController.h"

#include "game/hexa_board/Oru_TilesHolder.h"
#include "game/hexa_board/Oru_TilesHolderChecker.h"
#include "game/hexa_board/Oru_TilesHolderSpawner.h"
#include "game/hexa_level/Hexa_GameManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Hexa_AudioManager.h"

namespace velto::game {

namespace {
constexpr float kCarryHeight = 3;      // world height of a dragged stack
constexpr float kHandOverDelay = 0.1f;

bool levelStarted() {
  auto* manager = Hexa_GameManager::instance.get();
  return manager && manager->Startgame;
}
}  // namespace

// Without a manager both materials stay unset, and the trigger handlers then leave the cells' look
// alone. The position stored here is where a missed drop returns to.
void Oru_TileController::onStart() {
  if (auto* manager = Hexa_GameManager::instance.get()) {
    selectedGroundMat = manager->selectedGroundMat;
    groundMat = manager->groundMat;
  }
  initialPos = gameObject().position();
}

// --- Pointer ----------------------------------------------------------------------------------

void Oru_TileController::onPointerDown() {
  isMouseDown = true;
  // The depth must be stored before the next line, because Oru_GetMouseAsWorldPoint projects the
  // pointer at mZCoord.
  if (Camera* cam = engine().mainCamera()) mZCoord = cam->worldToScreen(gameObject().position(), engine().screenSize).z;
  // Keeps the grabbed spot under the pointer: with the stack at x = 2 and the pointer at 1.7 the
  // offset is 0.3, so moving the pointer to 2.7 puts the stack at 3.
  mOffset = gameObject().position() - Oru_GetMouseAsWorldPoint();
}

void Oru_TileController::onPointerDrag() {
  if (!levelStarted() || !isMouseDown) return;
  Vec3 p = Oru_GetMouseAsWorldPoint();
  // Only x and z follow the pointer; the height is fixed, so the y part of the offset goes unused.
  gameObject().setPosition({p.x + mOffset.x, kCarryHeight, p.z + mOffset.z});
}

void Oru_TileController::onPointerUp() {
  if (!levelStarted()) {
    engine().log.debug("Not strt");
    return;
  }
  isMouseDown = false;
  GameObject* cell = targetPos.get();
  if (!cell) {
    gameObject().setPosition(initialPos);
    return;
  }
  Engine& e = engine();
  // No other stack can be dragged while this drop is pending; addToOfferedStacks hands out new
  // controllers later. This one stays, as it still has the delayed call to make.
  for (Oru_TileController* other : e.findAll<Oru_TileController>())
    if (other != this) e.destroy(other);
  if (auto* audio = Hexa_AudioManager::Instance.get()) audio->Play("TilePlace");
  // The cell's look stays the highlighted one.
  if (auto* holder = gameObject().get<Oru_TilesHolder>()) holder->placeOn(*cell);
  invoke("Oru_InvokeCallTilesHolder", kHandOverDelay);
  // May spawn the next set at once, before the checker has looked at this drop.
  if (auto* spawner = e.findOne<Oru_TilesHolderSpawner>()) spawner->Oru_DecreaseTileHolderCount();
}

// --- Cells under the dragged stack ------------------------------------------------------------

void Oru_TileController::onTriggerEnter(Collider& other) {
  GameObject& cell = other.gameObject();
  // Contacts count only during a drag, so a stack at rest never picks a target.
  if (cell.tag != tags::GroundTile || !isMouseDown) return;
  // The latest cell entered wins, even if the stack still touches the previous one.
  targetPos = &cell;
  if (auto* r = cell.get<MeshRenderer>(); r && selectedGroundMat) r->setSharedMaterial(selectedGroundMat);
}

// Leaving any free cell clears the target, whichever cell the target was.
void Oru_TileController::onTriggerExit(Collider& other) {
  GameObject& cell = other.gameObject();
  if (cell.tag != tags::GroundTile) return;
  targetPos.reset();
  if (auto* r = cell.get<MeshRenderer>(); r && groundMat) r->setSharedMaterial(groundMat);
}

// --- Operations -------------------------------------------------------------------------------

Vec3 Oru_TileController::Oru_GetMouseAsWorldPoint() {
  Engine& e = engine();
  Camera* cam = e.mainCamera();
  Vec2 p = e.input.pointerPosition();
  // With no camera the raw screen position is returned, unprojected.
  if (!cam) return {p.x, p.y, mZCoord};
  return cam->screenToWorld({p.x, p.y, mZCoord}, e.screenSize);
}

void Oru_TileController::Oru_InvokeCallTilesHolder() {
  if (auto* checker = engine().findOne<Oru_TilesHolderChecker>())
    checker->Oru_CheckOneTilesHolder(gameObject().get<Oru_TilesHolder>());
  // Removes just the controller, not the stack, so a dropped stack can't be picked up again.
  engine().destroy(this);
}

void Oru_TileController::addToOfferedStacks(Engine& e) {
  static thread_local std::vector<Oru_TilesHolder*> stacks;  // reused: the hand-out ends every pass
  e.findAll(stacks);
  // A disabled holder counts as offered. With three of them, one already having a controller, two
  // controllers are added.
  for (Oru_TilesHolder* h : stacks)
    if (!h->enabled() && !h->gameObject().get<Oru_TileController>())  // never two on one stack
      h->gameObject().add<Oru_TileController>();
}

void Oru_TileController::reflect(ClassBuilder<Oru_TileController>& c) {
  c.field("mOffset", &Oru_TileController::mOffset)
      .field("mZCoord", &Oru_TileController::mZCoord)
      .field("targetPos", &Oru_TileController::targetPos)
      .field("initialPos", &Oru_TileController::initialPos)
      .field("isMouseDown", &Oru_TileController::isMouseDown)
      .field("selectedGroundMat", &Oru_TileController::selectedGroundMat)
      .field("groundMat", &Oru_TileController::groundMat)
      .op("Oru_GetMouseAsWorldPoint", &Oru_TileController::Oru_GetMouseAsWorldPoint)
      .op("Oru_InvokeCallTilesHolder", &Oru_TileController::Oru_InvokeCallTilesHolder);
}

}  // namespace velto::game
