// The store tutorial's prompts, in order; floor markers move it from one prompt to the next.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class Toutorial : public Behaviour<Toutorial> {
  VELTO_CLASS(Toutorial)
 public:
  static inline Ref<Toutorial> ins;
  /// The prompts, in the order the tutorial shows them.
  std::vector<Ref<GameObject>> conversation;

  void onCreate() override { ins = this; }

  static void reflect(ClassBuilder<Toutorial>& c) { c.field("conversation", &Toutorial::conversation); }
};

}  // namespace velto::game
