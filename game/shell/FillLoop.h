// Keeps a loading picture moving: the image's fill runs from empty to full over `period`
// seconds of unscaled time and starts again, for as long as its object is shown.
#pragma once
#include <cmath>

#include "engine/engine.h"
#include "engine/time.h"
#include "engine/widgets.h"

namespace velto::game {

class FillLoop : public Behaviour<FillLoop> {
  VELTO_CLASS(FillLoop)
 public:
  /// The image whose fill amount moves.
  Ref<Image> image;
  /// Seconds for one sweep (values below 0.05 count as 0.05).
  float period = 1.0f;

  void onEnable() override { t_ = 0; }
  void onUpdate() override {
    Image* img = image.get();
    if (!img) return;
    const double p = period < 0.05f ? 0.05 : period;
    t_ = std::fmod(t_ + engine().time.unscaledDeltaTime, p);
    img->fillAmount = static_cast<float>(t_ / p);
  }

  static void reflect(auto& c) { c.field("image", &FillLoop::image).field("period", &FillLoop::period); }

 private:
  double t_ = 0;
};

}  // namespace velto::game
