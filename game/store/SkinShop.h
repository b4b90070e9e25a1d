// The skin panel: skins are bought with coins, then selected. Each entry's object name is the
// skin's number; its child 0 is the selected-state image, child 1 the select button and
// child 2 the buy button with its price label. Owned skins and the chosen one are saved.
#pragma once
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class CoinsManager;

class SkinShop : public Behaviour<SkinShop> {
  VELTO_CLASS_NAMED(SkinShop, "ShopManager")
 public:
  /// Price of each skin, coins, in the order of `buttons`; a skin priced 0 is owned from the start.
  std::vector<int> prices;
  /// One entry object per skin.
  std::vector<Ref<GameObject>> buttons;
  /// Child 1 of each entry, built when created.
  std::vector<Ref<GameObject>> selectButtons;
  /// Child 2 of each entry, built when created.
  std::vector<Ref<GameObject>> buyButtons;
  /// The short "not enough coins" message, started by the trigger "Toast".
  Ref<Animator> toast;
  Ref<CoinsManager> coinsManager;
  /// The avatar's look per skin, in the order of `buttons`.
  std::vector<MaterialPtr> playerMaterials;
  /// The avatar's parts that wear the chosen skin.
  std::vector<Ref<MeshRenderer>> playerRenderers;

  void onCreate() override;
  void onStart() override;

  /// A buy button was pressed (the interface's selected object).
  void Purchase();
  /// A select button was pressed (the interface's selected object).
  void Select();
  /// Saves the chosen skin and puts it on the avatar.
  void SetPlayerMaterials(int btnId);
  /// Shows every select button, one a frame, then hides the pressed one.
  Routine ActivateSelectButtons(Ref<GameObject> clickedBtn, int btnId);

  static void reflect(ClassBuilder<SkinShop>& c);

 private:
  /// The skin number of a pressed button (its parent's name); false if it is no number.
  bool skinOf(const GameObject* pressed, int& skin) const;
};

}  // namespace velto::game
