#include "game/goods/CarryPile.h"

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/goods/Item.h"

namespace velto::game {

void CarryPile::onStart() {
  if (GameObject* c = itemCollectPos.get()) initialItemCollectPos = c->localPosition();
}

// The check is one comparison a frame, made at once: no routine needs starting for it.
void CarryPile::onUpdate() { SetAnimation(); }

void CarryPile::SetAnimation() {
  Animator* a = anim.get();
  if (!a) return;
  const bool carrying = !collectedItem.empty();
  if (a->getBool("Carry") != carrying) a->setBool("Carry", carrying);
}

// Trash dump: every carried kind goes to the bin, top first.
void CarryPile::onTriggerEnter(Collider& other) {
  GameObject& bin = other.gameObject();
  if (bin.tag != tags::TrashBin) return;
  for (size_t i = collectedItem.size(); i-- > 0;) {
    if (auto* audio = AudioManager::current()) audio->Play("ItemPlace");
    if (Item* item = collectedItem[i].get()) item->GotoTrashBin(&bin);
    collectedItem.erase(collectedItem.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (GameObject* c = itemCollectPos.get()) c->setLocalPosition(initialItemCollectPos);
}

void CarryPile::RebuildPile(float step) {
  GameObject* c = itemCollectPos.get();
  if (!c) return;
  c->setLocalPosition(initialItemCollectPos);
  for (Ref<Item>& ref : collectedItem) {
    Item* item = ref.get();
    if (!item) continue;
    GameObject& o = item->gameObject();
    // A good still in the air would land on top of the rebuilt pile: it takes its place now.
    engine().tweens.kill(&o);
    o.setLocalPosition(c->localPosition());
    o.setLocalEulerAngles({0, 0, 0});
    c->setLocalPosition(c->localPosition() + Vec3{0, step < 0 ? item->itemCollectPlayerYVal : step, 0});
  }
}

void CarryPile::reflect(ClassBuilder<CarryPile>& c) {
  c.field("collectedItem", &CarryPile::collectedItem)
      .field("maxItemPlayerCarry", &CarryPile::maxItemPlayerCarry)
      .field("minimumItemPlayerCarry", &CarryPile::minimumItemPlayerCarry)
      .field("initialItemCollectPos", &CarryPile::initialItemCollectPos)
      .field("itemCollectPos", &CarryPile::itemCollectPos)
      .field("currentItemName", &CarryPile::currentItemName)
      .field("anim", &CarryPile::anim)
      .op("SetAnimation", &CarryPile::SetAnimation)
      .op("RebuildPile", &CarryPile::RebuildPile);
}

}  // namespace velto::game
