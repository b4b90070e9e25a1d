// The class tables of the hexa board's behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/hexa_board/BoardResolver.h"
#include "game/hexa_board/HexTile.h"
#include "game/hexa_board/LandingGuide.h"
#include "game/hexa_board/PreplacedStackSpawner.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/StackOfferSpawner.h"
#include "game/hexa_board/TileStack.h"

namespace velto::game {

VELTO_REGISTER(BoardResolver)
VELTO_REGISTER(HexTile)
VELTO_REGISTER(LandingGuide)
VELTO_REGISTER(PreplacedStackSpawner)
VELTO_REGISTER(StackDragController)
VELTO_REGISTER(StackOfferSpawner)
VELTO_REGISTER(TileStack)

}  // namespace velto::game
