// The class tables of the goods' behaviours (shelves, carry piles, money), built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/goods/CarryPile.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/ProductionPoint.h"
#include "game/goods/Shelf.h"

namespace velto::game {

VELTO_REGISTER(CarryPile)
VELTO_REGISTER(Item)
VELTO_REGISTER(ItemSpawner)
VELTO_REGISTER(MoneyStack)
VELTO_REGISTER(ProductionPoint)
VELTO_REGISTER(Shelf)

}  // namespace velto::game
