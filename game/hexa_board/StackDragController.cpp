#include "game/hexa_board/StackDragController.h"

#include <algorithm>
#include <cmath>

#include "engine/class_builder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "game/hexa_board/LandingGuide.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_board/BoardResolver.h"
#include "game/hexa_board/StackOfferSpawner.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/HexaAudioManager.h"

namespace velto::game {

namespace {
constexpr float kCarryHeight = 3;      // world height of a dragged stack
constexpr float kHandOverDelay = 0.1f;
constexpr float kFootProbe = 0.1f;     // half height of the slab probed at the stack's foot
constexpr float kCellReachMax = 0.6f;  // widest cell collider the probe's box takes in

bool levelStarted() {
  auto* manager = HexaLevelManager::current();
  return manager && manager->Startgame;
}

void setLook(GameObject* cell, const MaterialPtr& look) {
  if (!cell || !look) return;
  if (auto* r = cell->get<MeshRenderer>()) r->setSharedMaterial(look);
}
}  // namespace

void StackDragController::onStart() {
  if (auto* manager = HexaLevelManager::current()) {
    selectedGroundMat = manager->selectedGroundMat;
    groundMat = manager->groundMat;
  }
  initialPos = gameObject().position();
}

// --- Pointer ----------------------------------------------------------------------------------

void StackDragController::onPointerDown() {
  isMouseDown = true;
  if (Camera* cam = engine().mainCamera()) mZCoord = cam->worldToScreen(gameObject().position(), engine().screenSize).z;
  mOffset = gameObject().position() - Oru_GetMouseAsWorldPoint();
  if (LandingGuide* guide = LandingGuide::current()) guide->follow(*this);
}

void StackDragController::onPointerDrag() {
  if (!levelStarted() || !isMouseDown) return;
  Vec3 p = Oru_GetMouseAsWorldPoint();
  gameObject().setPosition({p.x + mOffset.x, kCarryHeight, p.z + mOffset.z});
}

void StackDragController::onPointerUp() {
  if (!levelStarted()) {
    engine().log.debug("Not strt");
    return;
  }
  isMouseDown = false;
  refreshTarget();
  GameObject* cell = targetPos.get();
  if (!cell) {
    gameObject().setPosition(initialPos);
    return;
  }
  Engine& e = engine();
  for (StackDragController* other : e.findAll<StackDragController>())
    if (other != this) e.destroy(other);
  if (auto* audio = HexaAudioManager::current()) audio->Play("TilePlace");
  if (auto* holder = gameObject().get<TileStack>()) holder->placeOn(*cell);
  // Only the cell being aimed at glows: an occupied one looks like any other under its stack.
  setLook(cell, groundMat);
  invoke("Oru_InvokeCallTilesHolder", kHandOverDelay);
  // May spawn the next set at once, before the checker has looked at this drop.
  if (auto* spawner = e.findOne<StackOfferSpawner>()) spawner->Oru_DecreaseTileHolderCount();
}

// --- Cells under the dragged stack ------------------------------------------------------------

void StackDragController::onTriggerEnter(Collider& other) {
  GameObject& cell = other.gameObject();
  if (cell.tag != tags::GroundTile || !isMouseDown) return;
  aimAt(&cell);
}

// Only leaving the target clears it: a stack that touched the next cell before it left the
// one it was over keeps the next cell, so a release there lands there.
void StackDragController::onTriggerExit(Collider& other) {
  GameObject& cell = other.gameObject();
  if (cell.tag != tags::GroundTile) return;
  setLook(&cell, groundMat);
  if (targetPos.get() == &cell) targetPos.reset();
}

void StackDragController::aimAt(GameObject* cell) {
  GameObject* old = targetPos.get();
  if (old == cell) return;
  setLook(old, groundMat);  // one lit cell at a time
  targetPos = cell;
  setLook(cell, selectedGroundMat);
}

// The drag moves the stack after the frame's physics step, so the contacts may not have
// seen its last move yet (a frame can pass without a physics step): the release asks where
// the stack is now. The target stays while the stack still reaches it; otherwise the nearest
// free cell it reaches takes over, or none.
void StackDragController::refreshTarget() {
  auto* self = gameObject().get<Collider>();
  if (!self) return;
  Physics& physics = engine().physics();
  physics.syncTransforms();
  const Vec3 p = gameObject().position();
  const Vec3 s = gameObject().lossyScale();
  const float reach = self->radius * std::max(std::abs(s.x), std::abs(s.z));
  const float foot = p.y + (self->center.y - self->height * 0.5f) * std::abs(s.y);
  static thread_local std::vector<Collider*> hits;  // reused: releases allocate nothing once warm
  physics.overlapBox({p.x, foot + kFootProbe, p.z}, {reach + kCellReachMax, kFootProbe, reach + kCellReachMax},
                     Quat::identity(), ~0u, hits);
  GameObject* best = nullptr;
  float bestDistance = 0;
  for (Collider* c : hits) {
    GameObject& cell = c->gameObject();
    if (cell.tag != tags::GroundTile) continue;
    const Vec3 at = cell.position();
    const float d = std::hypot(at.x - p.x, at.z - p.z);
    if (d > reach + c->radius * std::max(std::abs(cell.lossyScale().x), std::abs(cell.lossyScale().z))) continue;
    if (&cell == targetPos.get()) return;  // still over the target
    if (!best || d < bestDistance) best = &cell, bestDistance = d;
  }
  aimAt(best);
}

// --- Operations -------------------------------------------------------------------------------

Vec3 StackDragController::Oru_GetMouseAsWorldPoint() {
  Engine& e = engine();
  Camera* cam = e.mainCamera();
  Vec2 p = e.input.pointerPosition();
  if (!cam) return {p.x, p.y, mZCoord};
  return cam->screenToWorld({p.x, p.y, mZCoord}, e.screenSize);
}

void StackDragController::Oru_InvokeCallTilesHolder() {
  if (auto* checker = engine().findOne<BoardResolver>())
    checker->Oru_CheckOneTilesHolder(gameObject().get<TileStack>());
  engine().destroy(this);
}

void StackDragController::addToOfferedStacks(Engine& e) {
  static thread_local std::vector<TileStack*> stacks;  // reused: the hand-out ends every pass
  e.findAll(stacks);
  for (TileStack* h : stacks)
    if (!h->enabled() && !h->gameObject().get<StackDragController>())  // never two on one stack
      h->gameObject().add<StackDragController>();
}

void StackDragController::reflect(ClassBuilder<StackDragController>& c) {
  c.field("mOffset", &StackDragController::mOffset)
      .field("mZCoord", &StackDragController::mZCoord)
      .field("targetPos", &StackDragController::targetPos)
      .field("initialPos", &StackDragController::initialPos)
      .field("isMouseDown", &StackDragController::isMouseDown)
      .field("selectedGroundMat", &StackDragController::selectedGroundMat)
      .field("groundMat", &StackDragController::groundMat)
      .op("Oru_GetMouseAsWorldPoint", &StackDragController::Oru_GetMouseAsWorldPoint)
      .op("Oru_InvokeCallTilesHolder", &StackDragController::Oru_InvokeCallTilesHolder);
}

}  // namespace velto::game
