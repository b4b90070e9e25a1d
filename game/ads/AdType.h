// Whether this device shows ads at all.
#pragma once

namespace velto::game {

enum class AdType { NoAds = 0, Ads = 1 };

}  // namespace velto::game
