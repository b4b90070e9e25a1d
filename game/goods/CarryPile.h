// The carry stack of a carrier (the avatar or a staff helper): the goods it carries as a pile
// on its collect point, its carry limit, the "Carry" animation and the trash dump.
#pragma once
#include <string>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class Item;

class CarryPile : public Behaviour<CarryPile> {
  VELTO_CLASS_NAMED(CarryPile, "PlayerManager")
 public:
  /// Carried goods in pick-up order: index 0 at the foot of the pile, the last on top.
  std::vector<Ref<Item>> collectedItem;
  /// Carry limit.
  int maxItemPlayerCarry = 4;
  /// Pile size at which a helper walks to its shelf (helpers only).
  int minimumItemPlayerCarry = 1;
  /// Local position of the collect point at the first frame: the foot of the pile.
  Vec3 initialItemCollectPos{};
  /// Where the next picked-up good lands; a direct child of the carrier.
  Ref<GameObject> itemCollectPos;
  /// The kind a helper is fetching; unset on the avatar.
  std::string currentItemName;
  /// The carrier's animator (boolean "Carry").
  Ref<Animator> anim;
  /// A staff helper's pile: it picks up only goods of currentItemName (set by the Helper).
  bool fetchesOneKind = false;
  /// The avatar's pile: a pick-up gives a haptic pulse and "ItemCollect" (set by the
  /// PlayerController).
  bool pickUpFeedback = false;

  void onStart() override;
  void onUpdate() override;
  void onTriggerEnter(Collider& other) override;

  /// "Carry" follows whether anything is carried; written only when it changes.
  void SetAnimation();
  /// Sets the collect point back to the foot and lays the pile on it again, bottom first,
  /// each good one `step` above the last (its own pile step when `step` is negative).
  void RebuildPile(float step = -1);

  static void reflect(ClassBuilder<CarryPile>& c);
};

}  // namespace velto::game
