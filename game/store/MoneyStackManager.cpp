/*
 * Hands out one landing position per call, raising the shared parent once a layer is used up.
 */
#include "game/store/MoneyStackManager.h"

namespace velto::game {

Vec3 MoneyStackManager::TakeNextNotePosition() {
  Vec3 aim = gameObject().position();
  if (moneyPosCount >= 0 && moneyPosCount < static_cast<int>(moneyPos.size()))
    if (GameObject* p = moneyPos[static_cast<size_t>(moneyPosCount)].get()) aim = p->position();
  // At index 11 the aim is already read, so the raise affects later notes only.
  if (moneyPosCount >= kLayerSize - 1) {
    moneyPosCount = 0;
    if (GameObject* parent = moneyPosParent.get()) parent->setPosition(parent->position() + Vec3{0, kLayerHeight, 0});
  } else {
    ++moneyPosCount;
  }
  return aim;
}

}  // namespace velto::game
