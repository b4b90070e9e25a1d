// A staff helper. For now only its presence: goods tell a helper from the avatar by it.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class Helper : public Behaviour<Helper> {
  VELTO_CLASS(Helper)
 public:
  static void reflect(ClassBuilder<Helper>&) {}
};

}  // namespace velto::game
