// The class tables of the store staff's behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/DressingRoom.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperSpawner.h"
#include "game/staff/HelperStationPoint.h"
#include "game/staff/RouteWalker.h"

namespace velto::game {

VELTO_REGISTER(BillingDesk)
VELTO_REGISTER(Customer)
VELTO_REGISTER(CustomerPoints)
VELTO_REGISTER(CustomerSpawner)
VELTO_REGISTER(DressingRoom)
VELTO_REGISTER(Helper)
VELTO_REGISTER(HelperSpawner)
VELTO_REGISTER(HelperStationPoint)
VELTO_REGISTER(RouteWalker)

}  // namespace velto::game
