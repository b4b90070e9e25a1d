// A label that shows the shared coin balance, re-read every frame so that a reward written
// by any screen shows on the next frame.
#pragma once
#include <charconv>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "game/shell/Wallet.h"

namespace velto::game {

class CoinsText : public Behaviour<CoinsText> {
  VELTO_CLASS(CoinsText)
 public:
  /// The label written.
  Ref<Text> label;

  void onUpdate() override {
    Text* t = label.get();
    if (!t) return;
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, Wallet(engine().prefs()).balance());
    // Compared first: a steady balance neither allocates nor re-rasterises.
    if (t->text.compare(0, std::string::npos, buf, static_cast<size_t>(r.ptr - buf)) != 0) t->text.assign(buf, r.ptr);
  }

  static void reflect(auto& c) { c.field("label", &CoinsText::label); }
};

}  // namespace velto::game
