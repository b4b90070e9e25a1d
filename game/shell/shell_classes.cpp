// The class tables of the shell's behaviours, built and registered before main runs.
// A new behaviour in this directory adds its VELTO_REGISTER line here.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/CoinsManager.h"
#include "game/shell/CoinsText.h"
#include "game/shell/ConnectivityWatcher.h"
#include "game/shell/FillLoop.h"
#include "game/shell/HexaAudioManager.h"
#include "game/shell/HexaLoadingScreen.h"
#include "game/shell/MenuController.h"
#include "game/shell/PrivacySettings.h"
#include "game/shell/Tutorial.h"
#include "game/shell/TutorialMarkers.h"

namespace velto::game {

VELTO_REGISTER(AudioManager)
VELTO_REGISTER(CoinsManager)
VELTO_REGISTER(CoinsText)
VELTO_REGISTER(ConnectivityWatcher)
VELTO_REGISTER(FillLoop)
VELTO_REGISTER(HexaAudioManager)
VELTO_REGISTER(HexaLoadingScreen)
VELTO_REGISTER(MenuController)
VELTO_REGISTER(PrivacySettings)
VELTO_REGISTER(Tutorial)
VELTO_REGISTER(TutorialMarkers)

}  // namespace velto::game
