#include "game/goods/MoneyStack.h"

#include "engine/tween.h"
#include "game/shell/AudioManager.h"
#include "game/shell/Wallet.h"

namespace velto::game {

Vec3 MoneyStack::TakeNextNotePosition() {
  Vec3 aim = gameObject().position();
  if (moneyPosCount >= 0 && moneyPosCount < static_cast<int>(moneyPos.size()))
    if (GameObject* p = moneyPos[static_cast<size_t>(moneyPosCount)].get()) aim = p->position();
  if (moneyPosCount >= kLayerSize - 1) {
    moneyPosCount = 0;
    // The pile stops growing at its top shown layer: later notes land there and are counted.
    if (layer_ < kShownLayers - 1) {
      ++layer_;
      if (GameObject* parent = moneyPosParent.get()) parent->setPosition(parent->position() + Vec3{0, kLayerHeight, 0});
    }
  } else {
    ++moneyPosCount;
  }
  return aim;
}

void MoneyStack::NoteLanded(Ref<GameObject> note) {
  GameObject* n = note.get();
  if (!n) return;
  if (static_cast<int>(money.size()) < kShownNotes) {
    money.push_back(note);
    return;
  }
  ++moneyOffPile;
  engine().destroy(n);
}

int MoneyStack::Collect(Vec3 to, const std::function<void(int coins)>& landed, int& inFlight) {
  inFlight = 0;
  const int notes = NoteCount();
  if (notes <= 0) return 0;
  Engine& e = engine();
  const int64_t worth = static_cast<int64_t>(notes) * kNoteValue;
  const int credited = worth > INT32_MAX ? INT32_MAX : static_cast<int>(worth);
  int flying = 0;
  for (const Ref<GameObject>& ref : money) flying += ref.get() != nullptr;
  // The whole stack is money the player has, from this moment: one write, before any flight.
  Wallet(e.prefs()).add(credited);
  if (flying) inFlight = credited;

  // Each shown note carries its share of the coins to the label; the first also the rest.
  const int share = flying ? credited / flying : 0;
  int rest = credited - share * flying;
  for (Ref<GameObject>& ref : money) {
    GameObject* note = ref.get();
    if (!note) continue;
    const int carried = share + rest;
    rest = 0;
    Ref<GameObject> noteRef = note;
    e.tweens.jump(note, JumpDef{.to = to, .power = kCollectPower, .jumps = 1, .duration = kCollectSeconds})
        .onComplete([landed, noteRef, carried] {
          if (landed) landed(carried);
          if (auto* audio = AudioManager::current()) audio->Play("MoneyCollect");
          if (GameObject* n = noteRef.get())
            if (Engine* eng = Engine::current()) eng->destroy(n);
        });
  }
  money.clear();
  moneyOffPile = 0;
  moneyPosCount = 0;
  layer_ = 0;
  if (GameObject* parent = moneyPosParent.get()) {
    Vec3 p = parent->position();
    parent->setPosition({p.x, 0, p.z});
  }
  return credited;
}

}  // namespace velto::game
