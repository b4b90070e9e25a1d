// A behaviour the scenes carry that does nothing.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class showad : public Behaviour<showad> {
  VELTO_CLASS(showad)
};

}  // namespace velto::game
