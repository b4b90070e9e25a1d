// Load state of one ad format.
#pragma once

namespace velto::game {

enum class AdLoadingStatus { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };

}  // namespace velto::game
