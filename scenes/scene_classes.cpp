// The class tables of the scene builders' own behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "scenes/store_looks.h"
#include "scenes/store_staff_ui.h"

namespace velto::scenes::store {

VELTO_REGISTER(PersonPose)
VELTO_REGISTER(CurtainPose)
VELTO_REGISTER(BoxPose)
VELTO_REGISTER(PanelSwitch)
VELTO_REGISTER(ToastPose)
VELTO_REGISTER(Bob)

}  // namespace velto::scenes::store
