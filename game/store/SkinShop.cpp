/*
 * Sells skins and dresses the avatar in the chosen one. onCreate finds each entry's buttons and
 * writes the prices; onStart, which relies on those lists, removes the buy buttons of owned skins
 * and restores the saved selection. Purchase and Select take the pressed button from the engine's
 * selected object and get the skin number from its parent's name. Ownership is a saved key named
 * by that number, and the chosen skin is saved separately.
 */
#include "game/store/SkinShop.h"

#include <charconv>

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/HexaAudioManager.h"
#include "game/shell/Wallet.h"
#include "game/shell/CoinsManager.h"

namespace velto::game {

namespace {
void play(const char* name) {
  if (auto* audio = HexaAudioManager::current()) audio->Play(name);
}
// Accepts a string only if all of it is a number: "12" passes, while "12a" and an empty string
// fail. On failure out may still have been changed, so check the result first.
bool parseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return !s.empty() && r.ec == std::errc{} && r.ptr == end;
}
}  // namespace

void SkinShop::onCreate() {
  // Both lists get the length of buttons, so one index means the same skin in each; a missing
  // entry leaves empty references.
  const size_t n = buttons.size();
  selectButtons.assign(n, {});
  buyButtons.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    GameObject* entry = buttons[i].get();
    if (!entry) continue;
    selectButtons[i] = entry->child(1);
    buyButtons[i] = entry->child(2);
    if (GameObject* buy = buyButtons[i].get())
      if (Text* price = buy->getInChildren<Text>(true); price && i < prices.size()) price->text = std::to_string(prices[i]);
  }
}

void SkinShop::onStart() {
  Prefs& prefs = engine().prefs();
  const int selected = prefs.getInt(keys::Selected, 0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    GameObject* entry = buttons[i].get();
    if (!entry) continue;
    // A skin priced 0 is free: owned from the start.
    const bool owned = prefs.hasKey(entry->name) || (i < prices.size() && prices[i] == 0);
    if (!owned) continue;
    if (GameObject* buy = buyButtons[i].get()) engine().destroy(buy);
    int skin = 0;
    // Reached only for owned skins, so a saved selection that is not owned is not put on.
    if (parseInt(entry->name, skin) && skin == selected) {
      if (GameObject* sel = selectButtons[i].get()) sel->setActive(false);
      SetPlayerMaterials(skin);
    }
  }
}

bool SkinShop::skinOf(const GameObject* pressed, int& skin) const {
  const GameObject* entry = pressed ? pressed->parent() : nullptr;
  if (entry && parseInt(entry->name, skin)) return true;
  engine().log.warning("skin shop: a pressed button is not under an entry named by a skin number");
  return false;
}

void SkinShop::Purchase() {
  play("Click");
  GameObject* pressed = engine().selectedObject.get();
  int skin = 0;
  if (!skinOf(pressed, skin)) return;
  const Text* label = pressed->parent()->getInChildren<Text>(true);
  int price = 0;
  // The amount charged is the number shown by the first label found under the entry; text that is
  // not a plain integer ends the purchase before any coins are touched.
  if (!label || !parseInt(label->text, price)) {
    engine().log.warning("skin shop: skin " + std::to_string(skin) + " shows no price");
    return;
  }
  {
    // The block ends the purchase before the button is destroyed; too few coins leave it early,
    // with no ownership key written.
    Wallet wallet(engine().prefs());
    auto purchase = wallet.purchase();  // the coins and the skin, one commit
    if (!wallet.trySpend(price)) {
      if (Animator* t = toast.get()) t->setTrigger("Toast");
      return;
    }
    // onStart looks this key up by the entry's name, so the name must be the plain number: a skin
    // named 07 would be saved as 7 and not be found.
    engine().prefs().setString(std::to_string(skin), keys::SkinPurchased);
  }
  engine().destroy(pressed);  // the select button behind it becomes usable
}

void SkinShop::Select() {
  play("Click");
  GameObject* pressed = engine().selectedObject.get();
  int skin = 0;
  if (!skinOf(pressed, skin)) return;
  engine().prefs().setInt(keys::Selected, skin);
  // The selection is already saved here, while the avatar changes only when the routine finishes,
  // one frame per list slot later.
  startRoutine(ActivateSelectButtons(pressed, skin));
  play("Buy");
}

Routine SkinShop::ActivateSelectButtons(Ref<GameObject> clickedBtn, int btnId) {
  for (size_t i = 0; i < selectButtons.size(); ++i) {
    if (GameObject* b = selectButtons[i].get()) b->setActive(true);
    co_await nextFrame();
  }
  // Hidden after the loop, because the loop shows this button too. The reference is looked up
  // again since the button may have gone during the waits.
  if (GameObject* b = clickedBtn.get()) b->setActive(false);
  SetPlayerMaterials(btnId);
}

void SkinShop::SetPlayerMaterials(int btnId) {
  engine().prefs().setInt(keys::Skin, btnId);
  // The skin number itself is the index into playerMaterials, whatever the entry's position. A
  // number without a material is still saved above, but the avatar keeps its present look.
  if (btnId < 0 || static_cast<size_t>(btnId) >= playerMaterials.size() || !playerMaterials[btnId]) return;
  for (Ref<MeshRenderer>& r : playerRenderers)
    if (MeshRenderer* mr = r.get()) mr->setSharedMaterial(playerMaterials[btnId]);
}

void SkinShop::reflect(ClassBuilder<SkinShop>& c) {
  c.field("prices", &SkinShop::prices)
      .field("buttons", &SkinShop::buttons)
      .field("selectButtons", &SkinShop::selectButtons)
      .field("buyButtons", &SkinShop::buyButtons)
      .field("toast", &SkinShop::toast)
      .field("coinsManager", &SkinShop::coinsManager)
      .op("Purchase", &SkinShop::Purchase)
      .op("Select", &SkinShop::Select)
      .op("SetPlayerMaterials", &SkinShop::SetPlayerMaterials);
}

}  // namespace velto::game
