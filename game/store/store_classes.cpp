// The class tables of the store's behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/store/AreaLink.h"
#include "game/store/BuyPoint.h"
#include "game/store/CameraFollow.h"
#include "game/store/DoorSliding.h"
#include "game/store/Joystick.h"
#include "game/store/Player.h"
#include "game/store/PlayerController.h"
#include "game/store/PlayerUpgrade.h"
#include "game/store/PromptPlacer.h"
#include "game/store/Scroll.h"
#include "game/store/SkinShop.h"
#include "game/store/StayOnFloor.h"
#include "game/store/StorageCrew.h"
#include "game/store/StoreGameManager.h"
#include "game/store/StoreSceneLoader.h"
#include "game/store/WallFade.h"

namespace velto::game {

VELTO_REGISTER(AreaLink)
VELTO_REGISTER(BuyPoint)
VELTO_REGISTER(CameraFollow)
VELTO_REGISTER(DoorSliding)
VELTO_REGISTER(Joystick)
VELTO_REGISTER(Player)
VELTO_REGISTER(PlayerController)
VELTO_REGISTER(PlayerUpgrade)
VELTO_REGISTER(PromptPlacer)
VELTO_REGISTER(Scroll)
VELTO_REGISTER(SkinShop)
VELTO_REGISTER(StayOnFloor)
VELTO_REGISTER(StorageCrew)
VELTO_REGISTER(StoreGameManager)
VELTO_REGISTER(StoreSceneLoader)
VELTO_REGISTER(WallFade)

}  // namespace velto::game
