#include "game/hexa_board/HexTile.h"

#include "engine/class_builder.h"
#include "engine/rendering.h"
#include "engine/tween.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/HexaAudioManager.h"

namespace velto::game {

namespace {
constexpr float kJumpPower = 3;
constexpr int kJumps = 1;
constexpr float kJumpSeconds = 0.2f;
constexpr float kTurnSeconds = 0.5f;
constexpr float kShrinkSeconds = 0.5f;
}  // namespace

void HexTile::onStart() {
  _Rend = gameObject().get<MeshRenderer>();
  if (auto* r = _Rend.get()) {
    r->material();  // makes the renderer's own copy
    _Mat = r->sharedMaterial;
  }
  applyTexture();
}

// Set again every frame so that a texture chosen in the shop shows on every tile at once.
void HexTile::onUpdate() { applyTexture(); }

void HexTile::applyTexture() {
  auto* manager = HexaLevelManager::current();
  if (!manager || !_Mat) return;
  // A saved choice outside this tile's list keeps the current look instead of reading past it.
  int i = manager->textureCount;
  if (i < 0 || i >= static_cast<int>(TilesTextue.size())) return;
  if (_Mat->texture != TilesTextue[i]) _Mat->texture = TilesTextue[i];
}

void HexTile::Oru_GotoTarget(Ref<TileStack> tilesHolder) {
  TileStack* holder = tilesHolder.get();
  if (!holder) return;
  auto& tw = engine().tweens;
  // The target slot is captured before the spawn point moves up, so tiles landing one
  // after another go to consecutive slots while earlier jumps are still in flight.
  Vec3 slot = holder->spawnPoint ? holder->spawnPoint->localPosition() : Vec3{0, holder->yIncVal, 0};
  tw.jumpLocal(owner(), {.to = slot, .power = kJumpPower, .jumps = kJumps, .duration = kJumpSeconds});
  tw.rotateLocal(owner(), Vec3{0, 0, 0}, kTurnSeconds);
  holder->Oru_IncreaseYSpawnPointYPos();
  holder->tiles.push_back(this);
  if (auto* audio = HexaAudioManager::current()) audio->Play("Click");
}

void HexTile::Oru_PlayDestroyAnim() {
  if (auto* audio = HexaAudioManager::current()) audio->Play("TileDestroy");
  Engine* e = &engine();
  Ref<GameObject> self = owner();
  e->tweens.scale(owner(), Vec3{0, 0, 0}, kShrinkSeconds).onComplete([e, self] {
    if (GameObject* o = self.get()) e->destroy(o);
  });
}

void HexTile::reflect(ClassBuilder<HexTile>& c) {
  c.field("colorId", &HexTile::colorId)
      .field("TilesTextue", &HexTile::TilesTextue)
      .field("_Rend", &HexTile::_Rend)
      .field("_Mat", &HexTile::_Mat)
      .op("Oru_GotoTarget", &HexTile::Oru_GotoTarget)
      .op("Oru_PlayDestroyAnim", &HexTile::Oru_PlayDestroyAnim);
}

}  // namespace velto::game
