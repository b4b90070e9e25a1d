// One hexagonal tile of a stack: a colour id for matching and one texture per shop choice.
#pragma once
#include <string>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class TileStack;

class HexTile : public Behaviour<HexTile> {
  VELTO_CLASS_NAMED(HexTile, "Oru_Tile")
 public:
  /// The tile's colour; two tiles match exactly when their colour ids are equal.
  int colorId = 0;
  /// One texture name per texture choice of the shop; entry `textureCount` of the level
  /// manager is shown.
  std::vector<std::string> TilesTextue;
  /// The tile's renderer (first frame).
  Ref<MeshRenderer> _Rend;
  /// The renderer's own material instance (first frame); shared materials are never changed.
  MaterialPtr _Mat;

  void onStart() override;
  void onUpdate() override;

  /// Jumps this tile onto the top of `tilesHolder` and lists it there.
  void Oru_GotoTarget(Ref<TileStack> tilesHolder);
  /// Plays the clear sound, shrinks the tile away and destroys it.
  void Oru_PlayDestroyAnim();

  static void reflect(ClassBuilder<HexTile>& c);

 private:
  void applyTexture();
};

}  // namespace velto::game
