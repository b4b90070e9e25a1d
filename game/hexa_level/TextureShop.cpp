#include "game/hexa_level/TextureShop.h"

#include <charconv>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
constexpr int kDoubleCoins = 200;
}  // namespace

Image* TextureShop::image(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= currentimg.size()) return nullptr;
  return currentimg[static_cast<size_t>(i)].get();
}

void TextureShop::paintSelection() {
  for (auto& r : currentimg)
    if (Image* img = r.get()) img->color = kNotSelected;
  if (Image* img = image(textureCount)) img->color = kSelected;
}

int TextureShop::shipcoins() const { return Wallet(engine().prefs()).balance(); }

void TextureShop::showBalance() {
  Text* t = textshipcoins.get();
  if (!t) return;
  // Stack buffer: the label is rewritten every frame.
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, shipcoins());
  t->text.assign(buf, r.ptr);
}

void TextureShop::onStart() {
  showBalance();
  // Open on the choice the tiles show: after a reload the highlight would otherwise sit on
  // the scene's starting choice while the board wears another texture.
  const int saved = engine().prefs().getInt(keys::TextureCount, textureCount);
  if (image(saved)) {
    textureCount = saved;
    paintSelection();
  }
}

void TextureShop::onUpdate() {
  showBalance();
  // Only the current choice is painted here; SelectTextu is what clears the others.
  if (Image* img = image(textureCount)) img->color = kSelected;
}

void TextureShop::SelectTextu(int Texture) {
  // A choice the panel has no image for would save a texture index nothing can show.
  if (Texture < 0 || static_cast<size_t>(Texture) >= currentimg.size()) {
    engine().log.warning("shop: no texture choice " + std::to_string(Texture));
    return;
  }
  Prefs& prefs = engine().prefs();
  textureCount = Texture;
  prefs.setInt(keys::TextureCount, Texture);
  paintSelection();
  engine().log.debug(std::to_string(prefs.getInt(keys::TextureCount, 0)));
}

void TextureShop::DoubleCoins() {
  Wallet(engine().prefs()).add(kDoubleCoins);
}

}  // namespace velto::game
