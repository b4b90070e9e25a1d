// The texture shop panel: one button and one selection image per tile texture. The choice is
// saved as "textureCount"; the level manager copies it every frame and the tiles follow.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/widgets.h"

namespace velto::game {

class TextureShop : public Behaviour<TextureShop> {
  VELTO_CLASS_NAMED(TextureShop, "shop")
 public:
  /// The balance: the saved key, read now (the shop keeps no copy).
  int shipcoins() const;
  /// The choice the shop highlights: the saved choice when the shop opens, then each selection.
  int textureCount = 0;
  Ref<Text> textshipcoins;
  /// One selection image per texture choice, in texture-index order.
  std::vector<Ref<Image>> currentimg;

  static constexpr Color kSelected{0, 1, 0, 1};
  static constexpr Color kNotSelected{1, 1, 1, 1};

  void onStart() override;
  void onUpdate() override;

  /// Bound to texture button `Texture`; indices outside the choices are refused.
  void SelectTextu(int Texture);
  /// +200 coins with no condition (a reward path; the scene's button goes through a video).
  void DoubleCoins();

  static void reflect(auto& c) {
    c.readout("shipcoins", [](const TextureShop& s) { return s.shipcoins(); })
        .field("textureCount", &TextureShop::textureCount)
        .field("textshipcoins", &TextureShop::textshipcoins)
        .field("currentimg", &TextureShop::currentimg)
        .op("SelectTextu", &TextureShop::SelectTextu)
        .op("DoubleCoins", &TextureShop::DoubleCoins);
  }

 private:
  void showBalance();
  void paintSelection();
  Image* image(int i) const;
};

}  // namespace velto::game
