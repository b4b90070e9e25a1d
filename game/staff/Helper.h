// A hired staff helper: a navigation agent with its own carry stack that restocks shelves by
// itself. It picks a shelf less than half full, fetches goods of that kind from a spawn slot,
// stocks the shelf, throws what it cannot place into the trash bin, and starts over.
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class HelperSpawner;
class ItemSpawner;
class CarryPile;

class Helper : public Behaviour<Helper> {
  VELTO_CLASS(Helper)
 public:
  /// The collect point (the carry stack's collect point).
  Ref<GameObject> itemCollectPos;
  /// Local position of the collect point at the first frame: the foot of the pile.
  Vec3 initialItemCollectPos{};
  /// A good was placed during the current contact step.
  bool removedAnyItem = false;
  /// On the way to, or waiting at, a spawn slot.
  bool canCheck = true;
  /// Boolean "Run" while walking.
  Ref<Animator> anim;
  /// On the way to the shelf (and from there, if goods are left, to the trash bin).
  bool checkReachedShelf = false;
  Ref<NavAgent> agent;
  /// Standing point of the shelf being restocked.
  Ref<GameObject> targetShelfPos;
  /// The helper's carry stack.
  Ref<CarryPile> carryPile;
  /// The scene's trash bin, found at the first frame.
  Ref<GameObject> trashBin;
  /// The station window that hired this helper; set before the first frame.
  Ref<HelperSpawner> helperSpawner;
  /// The spawn slot this helper holds: from choosing it until it leaves for the shelf. No
  /// other helper chooses a held slot.
  Ref<ItemSpawner> heldSlot;
  /// The shelf standing point this helper holds: from choosing the shelf until it heads for
  /// the bin or its next job (an idle helper keeps the point it stands on). No other helper
  /// chooses a shelf whose point is held.
  Ref<GameObject> heldStand;

  /// Pile step of the helper's own re-laying, world units.
  static constexpr float kPileStep = 1;
  /// Seconds before looking again when no job is found, and after a finished round.
  static constexpr float kRetryDelay = 2;
  static constexpr float kNextRoundDelay = 0.5f;
  /// A walk whose remaining distance has not shrunk by kProgressStep for this long counts as
  /// arrived (someone stands where the helper wants to be), seconds of game time.
  static constexpr float kNoProgressSeconds = 1.5f;
  static constexpr float kProgressStep = 0.1f;

  /// Its pile picks up only the kind it fetches.
  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
  void onTriggerStay(Collider& other) override;

  /// Chooses the next job, or looks again in 2 s.
  void FindShelf();
  /// Walks to `target`; the helper is then on its way to a slot.
  void Goto(Vec3 target);
  /// Arrived where it was going (or gave up): no path pending, within the stopping distance,
  /// and no path or standing still.
  bool ReachedDestinationOrGaveUp();
  /// Arrived, or the walk has made no progress for kNoProgressSeconds: the helper goes on
  /// rather than pushing against whoever stands in its way.
  bool Arrived();
  /// Called by the window: raises the carry limit and saves it.
  void IncreaseCapacity(int increaseVal);
  /// Called by the window: raises the walking speed and saves it.
  void IncreaseSpeed(int increaseVal);

  static void reflect(ClassBuilder<Helper>& c);

 private:
  /// Starts a walk and its progress watch.
  void walkTo(Vec3 target);
  /// Held by another helper.
  bool heldByOther(const ItemSpawner* slot, const GameObject* stand) const;

  // Reused by the job search, which polls while there is nothing to do.
  std::vector<GameObject*> shelves_;
  std::vector<ItemSpawner*> slots_;
  mutable std::vector<Helper*> helpers_;
  // Progress of the current walk: the shortest remaining distance seen, and when.
  float bestRemaining_ = 0;
  double progressTime_ = 0;
};

}  // namespace velto::game
