// The class tables of the hexa level's behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/hexa_level/Lock.h"
#include "game/hexa_level/PrizeWheel.h"
#include "game/hexa_level/TextureShop.h"

namespace velto::game {

VELTO_REGISTER(HexaLevelManager)
VELTO_REGISTER(Lock)
VELTO_REGISTER(PrizeWheel)
VELTO_REGISTER(TextureShop)

}  // namespace velto::game
