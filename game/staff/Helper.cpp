/*
 * Runs a restocking worker as a small state machine on two flags. FindShelf picks a shelf and a
 * slot with matching goods, marks both as held and starts the walk; onUpdate then moves the job on
 * from slot to shelf, to the bin if goods are left, and back to FindShelf once the pile is empty.
 * Goods go onto shelves in onTriggerStay, on contact, apart from that sequence. Holds are plain
 * references inside each helper, which the others read through heldByOther. The station has to be
 * set before onStart, which loads the saved capacity and speed.
 */
#include "game/staff/Helper.h"

#include <limits>

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"
#include "game/staff/HelperSpawner.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/CarryPile.h"

namespace velto::game {

void Helper::onCreate() {
  if (auto* pile = gameObject().get<CarryPile>()) pile->fetchesOneKind = true;
}

void Helper::onStart() {
  Engine& e = engine();
  if (GameObject* bin = e.findWithTag(tags::TrashBin)) trashBin = bin;
  // The current values serve as defaults, so a station without saved upgrades leaves the
  // template's capacity and speed as they are; without a station nothing is loaded.
  if (HelperSpawner* station = helperSpawner.get()) {
    Prefs& prefs = e.prefs();
    if (CarryPile* pile = carryPile.get())
      pile->maxItemPlayerCarry = prefs.getInt(keys::numbered(station->srNo, keys::CapacityVal), pile->maxItemPlayerCarry);
    if (NavAgent* a = agent.get()) a->speed = prefs.getFloat(keys::numbered(station->srNo, keys::SpeedVal), a->speed);
  }
  if (GameObject* c = itemCollectPos.get()) initialItemCollectPos = c->localPosition();
  if (NavAgent* a = agent.get()) a->updateRotation = true;
  FindShelf();
}

void Helper::FindShelf() {
  Engine& e = engine();
  CarryPile* pile = carryPile.get();
  heldSlot.reset();  // choosing anew; the standing point stays held until a job is found
  e.findAllWithTag(tags::Shelf, shelves_);
  for (GameObject* o : shelves_) {
    Shelf* shelf = o->get<Shelf>();
    if (!shelf || !o->activeInHierarchy()) continue;
    // Integer division: with a capacity of 5 the threshold is 2, so a shelf holding 1 good
    // qualifies and one holding 2 is passed over.
    if (static_cast<int>(shelf->collectedItems.size()) >= shelf->collectFoodCapacity / 2) continue;
    // Another helper at (or on its way to) this shelf: two at one standing point push each
    // other for good.
    if (heldByOther(nullptr, shelf->HelperPos.get())) continue;
    targetShelfPos = shelf->HelperPos;
    e.findAll(slots_);
    for (ItemSpawner* slot : slots_) {
      Item* kind = slot->item.get();
      if (!kind || kind->itemName != shelf->shelfFoodName || !slot->itemObj.get()) continue;
      if (!slot->gameObject().activeInHierarchy() || heldByOther(slot, nullptr)) continue;
      if (pile) pile->currentItemName = shelf->shelfFoodName;
      heldSlot = slot;
      heldStand = shelf->HelperPos;
      Goto(slot->gameObject().position());
      return;
    }
  }
  invoke("FindShelf", kRetryDelay);
}

// A null argument leaves out that half of the check, so callers can test a slot or a standing
// point alone.
bool Helper::heldByOther(const ItemSpawner* slot, const GameObject* stand) const {
  engine().findAll(helpers_);
  for (Helper* h : helpers_) {
    if (h == this) continue;
    if (slot && h->heldSlot.get() == slot) return true;
    if (stand && h->heldStand.get() == stand) return true;
  }
  return false;
}

void Helper::Goto(Vec3 target) {
  walkTo(target);
  canCheck = true;
}

void Helper::walkTo(Vec3 target) {
  if (NavAgent* a = agent.get()) a->setDestination(target);
  // Starting from the maximum makes the first finite distance count as progress; a small best left
  // from the previous walk would make a longer new one look stalled after 1.5 s.
  bestRemaining_ = std::numeric_limits<float>::max();
  progressTime_ = engine().time.time;
}

bool Helper::ReachedDestinationOrGaveUp() {
  NavAgent* a = agent.get();
  if (!a) return true;
  if (a->pathPending()) return false;
  if (a->remainingDistance() > a->stoppingDistance) return false;
  return !a->hasPath() || a->velocity().lengthSq() == 0;
}

bool Helper::Arrived() {
  if (ReachedDestinationOrGaveUp()) return true;
  // A missing agent has already returned true above, so the pointer is not null here.
  NavAgent* a = agent.get();
  const double now = engine().time.time;
  const float left = a->remainingDistance();
  // Comparing with the best distance rather than the last frame's lets slow progress add up: from
  // a best of 10, 9.95 changes nothing, but 9.85 restarts the clock.
  if (left < bestRemaining_ - kProgressStep) {
    bestRemaining_ = left;
    progressTime_ = now;
  }
  return now - progressTime_ >= kNoProgressSeconds;
}

void Helper::onUpdate() {
  CarryPile* pile = carryPile.get();
  const int carried = pile ? static_cast<int>(pile->collectedItem.size()) : 0;
  // A full pile goes to the shelf wherever the helper stands: nothing more fits.
  const bool full = pile && carried > 0 && carried >= pile->maxItemPlayerCarry;
  if (canCheck && (full || Arrived())) {
    // Short of the pile it came for, it keeps standing at the slot: goods of its kind that
    // appear there are picked up as they touch it.
    if (pile && (full || carried >= pile->minimumItemPlayerCarry)) {
      if (GameObject* target = targetShelfPos.get()) Goto(target->position());
      checkReachedShelf = true;
      // Has to follow Goto, which sets canCheck to true; left set, the arrival at the shelf could
      // run this slot branch again.
      canCheck = false;
      heldSlot.reset();
    }
  }
  if (checkReachedShelf && Arrived()) {
    // checkReachedShelf stays set on the way to the bin, so the arrival there comes back to this
    // test, and the round ends once the pile is empty.
    if (carried > 0) {
      // The trash dump of the carry stack empties the pile on contact.
      heldStand.reset();
      if (GameObject* bin = trashBin.get()) walkTo(bin->position());
    } else {
      checkReachedShelf = false;
      invoke("FindShelf", kNextRoundDelay);
    }
  }
  if (Animator* an = anim.get()) {
    NavAgent* a = agent.get();
    an->setBool("Run", a && a->remainingDistance() > a->stoppingDistance);
  }
}

// Stocking: one good per physics step while the helper stays in a shelf's volume.
void Helper::onTriggerStay(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::Shelf) return;
  Shelf* shelf = o.get<Shelf>();
  CarryPile* pile = carryPile.get();
  if (!shelf || !pile) return;
  // The shelf is not compared with targetShelfPos: one touched on the way is stocked too if it
  // takes a good from the pile.
  Item* good = shelf->NextGoodFrom(*pile);
  if (!good) return;
  removedAnyItem = true;
  shelf->Stock(*good, *pile);  // no sound: only the avatar's stocking is heard
  if (removedAnyItem) {
    pile->RebuildPile(kPileStep);
    removedAnyItem = false;
  }
}

// The new total is saved, not the increment, so onStart can load it directly; without a station
// the raise lasts only as long as this helper.
void Helper::IncreaseCapacity(int increaseVal) {
  CarryPile* pile = carryPile.get();
  if (!pile) return;
  pile->maxItemPlayerCarry += increaseVal;
  if (HelperSpawner* station = helperSpawner.get())
    engine().prefs().setInt(keys::numbered(station->srNo, keys::CapacityVal), pile->maxItemPlayerCarry);
}

void Helper::IncreaseSpeed(int increaseVal) {
  NavAgent* a = agent.get();
  if (!a) return;
  a->speed += static_cast<float>(increaseVal);
  if (HelperSpawner* station = helperSpawner.get())
    engine().prefs().setFloat(keys::numbered(station->srNo, keys::SpeedVal), a->speed);
}

void Helper::reflect(ClassBuilder<Helper>& c) {
  c.field("itemCollectPos", &Helper::itemCollectPos)
      .field("initialItemCollectPos", &Helper::initialItemCollectPos)
      .field("removedAnyItem", &Helper::removedAnyItem)
      .field("canCheck", &Helper::canCheck)
      .field("anim", &Helper::anim)
      .field("checkReachedShelf", &Helper::checkReachedShelf)
      .field("agent", &Helper::agent)
      .field("targetShelfPos", &Helper::targetShelfPos)
      .field("_PlayerManager", &Helper::carryPile)
      .field("trashBin", &Helper::trashBin)
      .field("helperSpawner", &Helper::helperSpawner)
      .field("heldSlot", &Helper::heldSlot)
      .field("heldStand", &Helper::heldStand)
      .op("FindShelf", &Helper::FindShelf)
      .op("Goto", &Helper::Goto)
      .op("ReachedDestinationOrGaveUp", &Helper::ReachedDestinationOrGaveUp)
      .op("IncreaseCapacity", &Helper::IncreaseCapacity)
      .op("IncreaseSpeed", &Helper::IncreaseSpeed);
}

}  // namespace velto::game
