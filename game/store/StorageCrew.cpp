/*
 * Polls the production points each frame and, while canMove is set, starts a trip when one has
 * space. The routine only switches the RouteWalker on and clears canMove; the walker's arrivedHome
 * callback sets it again. Goods are handed over in the trigger handler, when the crew meets a
 * point on its way, so a trip can serve points that were full when it began. The shutter is
 * switched in that same handler.
 */
#include "game/store/StorageCrew.h"

#include "engine/animation.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "game/shell/GameFacts.h"
#include "game/staff/RouteWalker.h"
#include "game/goods/Item.h"
#include "game/goods/ProductionPoint.h"

namespace velto::game {

namespace {
// Asked every frame: the engine's list of production points, not a walk over the scene.
bool anyPointWantsGoods(const Engine& e) {
  for (ProductionPoint* p : e.live<ProductionPoint>())
    if (p->isItemSpaceAvailable && !p->pendingDestroy() && p->gameObject().activeInHierarchy()) return true;
  return false;
}
}  // namespace

// A routine that would only wait a frame and end is not started: idle frames allocate nothing.
void StorageCrew::onUpdate() {
  if (canMove && anyPointWantsGoods(engine())) startRoutine(CorotineMove());
}

Routine StorageCrew::CorotineMove() {
  if (!canMove) {
    co_await nextFrame();
    co_return;
  }
  // Refs, not raw pointers: the loop below waits a frame between points, and a point destroyed
  // meanwhile then reads as null and is skipped.
  std::vector<Ref<ProductionPoint>> points;
  for (ProductionPoint* p : engine().findAll<ProductionPoint>()) points.push_back(p);
  for (Ref<ProductionPoint>& ref : points) {
    ProductionPoint* point = ref.get();
    if (!point || !point->isItemSpaceAvailable) continue;
    // The trip begins: the walker drives the crew out and back.
    if (auto* walker = gameObject().get<RouteWalker>()) {
      walker->setEnabled(true);
      if (Animator* a = walker->crewAnim.get()) a->setEnabled(true);
    }
    canMove = false;
    co_await nextFrame();
  }
  co_await nextFrame();
}

void StorageCrew::onCreate() {
  // The callback holds a Ref instead of this, so a call that comes after the crew is gone does
  // nothing.
  if (auto* walker = gameObject().get<RouteWalker>())
    walker->arrivedHome = [self = Ref<StorageCrew>(this)] {
      if (StorageCrew* crew = self.get()) crew->canMove = true;
    };
}

void StorageCrew::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (ProductionPoint* point = o.get<ProductionPoint>()) {
    productionPoint = point;
    if (point->isItemSpaceAvailable) {
      point->SpawnAllItems();
      throwBoxes(*point);
    }
  }
  if (o.tag == tags::StorageShutterDoor) {
    // A toggle, not a test of direction: from false, the first touch opens and the second closes,
    // so a round trip must touch the door's trigger twice.
    myBool = !myBool;
    if (Animator* shutter = o.get<Animator>()) shutter->setBool("Open", myBool);
  }
}

void StorageCrew::throwBoxes(ProductionPoint& point) {
  Item* first = point.itemPrefabs.empty() ? nullptr : point.itemPrefabs[0].get();
  GameObject* from = itemSpawnPoint.get();
  if (!first) {
    engine().log.warning(point.gameObject().path() + ": a production point has no goods templates");
    return;
  }
  Engine& e = engine();
  const Vec3 start = from ? from->position() : gameObject().position();
  const Vec3 to = point.gameObject().position();
  for (int i = 0; i < kBoxes; ++i) {
    GameObject* box = e.instantiate(first->gameObject(), start, Quat{});
    box->tag = tags::Untagged;
    // Only a look: it can be neither picked up nor counted.
    if (Item* item = box->get<Item>()) {
      // Switched off at once, so the part is already inert should destroy take effect only later.
      item->setEnabled(false);
      e.destroy(item);
    }
    if (Collider* col = box->get<Collider>()) {
      col->setEnabled(false);
      e.destroy(col);
    }
    Ref<GameObject> ref = box;
    // Separate random times make the boxes land one by one; each is destroyed on landing, through
    // its Ref in case it went earlier.
    e.tweens.jump(box, JumpDef{.to = to, .power = kBoxJumpPower, .jumps = 1,
                                  .duration = e.random.range(kBoxMinTime, kBoxMaxTime)}).onComplete([ref] {
      if (GameObject* b = ref.get())
        if (Engine* eng = Engine::current()) eng->destroy(b);
    });
  }
}

}  // namespace velto::game
