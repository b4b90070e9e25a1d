// Keeps the shown tutorial prompts off the world's labels (a table's name, a buy point's
// price, a marker's arrow): every frame a shown prompt stands where the scene put it if that
// covers no label, else stays where it is if that covers none, else takes the first of the
// other places that covers none, or the place that covers the least.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/rendering.h"
#include "engine/widgets.h"

namespace velto::game {

class PromptPlacer : public Behaviour<PromptPlacer> {
  VELTO_CLASS(PromptPlacer)
 public:
  /// A place for a prompt: the anchor (fractions of the screen) and the offset from it,
  /// canvas pixels.
  struct Place {
    Vec2 anchor;
    Vec2 position;
  };
  /// The prompts that move.
  std::vector<Ref<RectTransform>> prompts;
  /// Where a prompt may stand besides its own place, in order of preference (set by the scene).
  std::vector<Place> places;
  /// Room kept around a label, screen pixels.
  float margin = 6;

  void onStart() override { CollectLabels(); }
  void onLateUpdate() override;

  /// Gathers the scene's world labels, shown or not (at the first frame; again when labels
  /// are added later).
  void CollectLabels();

  /// A world label's rectangle on the screen (x, y bottom-left; z, w size), as the window
  /// draws it; zero size when it is behind the camera.
  static Vec4 LabelRect(const Text& label, const Camera& cam, Vec2 screen);
  /// Area of `r` covered by the shown world labels, screen pixels squared.
  float CoveredArea(Vec4 r) const;
  /// Puts prompt `k` at place `i` (0 = its own, then `places`) and returns the label area it
  /// then covers.
  float TryPlace(size_t k, size_t i);

  static void reflect(auto& c) {
    // After the camera has moved: the labels are measured where this frame draws them.
    c.order(kOrderView)
        .field("prompts", &PromptPlacer::prompts)
        .field("margin", &PromptPlacer::margin)
        .op("CollectLabels", &PromptPlacer::CollectLabels);
  }

 private:
  std::vector<Ref<Text>> labels_;
  std::vector<Vec4> rects_;
  std::vector<size_t> current_;  ///< each prompt's place (0 = its own)
  std::vector<Place> homes_;     ///< each prompt's own place, taken at the first frame
};

}  // namespace velto::game
