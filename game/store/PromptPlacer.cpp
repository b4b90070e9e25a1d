/*
 * Moves interface prompts away from world labels by comparing their rectangles in screen pixels.
 * CollectLabels gathers the candidate labels beforehand; onLateUpdate rebuilds rects_ from those
 * now shown, then tries places for each active prompt. TryPlace really moves the prompt in order
 * to measure it, so the place tried last is where the prompt stands.
 */
#include "game/store/PromptPlacer.h"

#include <algorithm>
#include <cmath>

#include "engine/rendering.h"
#include "engine/widgets.h"

namespace velto::game {

namespace {
constexpr float kDeg2Rad = 3.14159265f / 180.0f;
/// Width of an average glyph of the interface's bold face, in text heights.
constexpr float kGlyphWidth = 0.62f;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
size_t codepoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

float overlap(Vec4 a, Vec4 b) {
  const float w = std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

// The same size the window draws world labels at: fontSize / 100 world units, scaled by
// depth, centred on the label's point.
Vec4 PromptPlacer::LabelRect(const Text& label, const Camera& cam, Vec2 screen) {
  const Vec3 sp = cam.worldToScreen(label.gameObject().position(), screen);
  if (sp.z <= cam.nearClip) return {};
  const float tanHalf = std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
  // Pixels per world unit. An orthographic size of 5 on a screen 1000 high gives 100, so at scale
  // 1 a four-letter label of fontSize 50 gets a box 124 wide and 60 high.
  const float unitsToPx = cam.orthographic ? screen.y / (2 * cam.orthographicSize) : screen.y / (2 * sp.z * tanHalf);
  const float px = label.fontSize / 100.0f * unitsToPx * label.gameObject().lossyScale().y;
  const float w = px * kGlyphWidth * static_cast<float>(codepoints(label.text));
  return {sp.x - w * 0.5f, sp.y - px * 0.6f, w, px * 1.2f};
}

void PromptPlacer::CollectLabels() {
  labels_.clear();
  for (GameObject* o : engine().objects())
    if (Text* t = o->get<Text>(); t && t->worldSpace) labels_.push_back(t);
  rects_.reserve(labels_.size());
}

float PromptPlacer::CoveredArea(Vec4 r) const {
  float sum = 0;
  // Where labels overlap each other, the shared area counts once for each of them.
  for (const Vec4& l : rects_) sum += overlap(r, l);
  return sum;
}

void PromptPlacer::onLateUpdate() {
  Engine& e = engine();
  const Camera* cam = e.mainCamera();
  if (!cam) return;
  const Vec2 screen = e.screenSize;
  rects_.clear();
  for (const Ref<Text>& ref : labels_) {
    const Text* t = ref.get();
    if (!t || !t->enabled() || t->text.empty() || !t->gameObject().activeInHierarchy()) continue;
    Vec4 r = LabelRect(*t, *cam, screen);
    if (r.z <= 0) continue;
    rects_.push_back({r.x - margin, r.y - margin, r.z + 2 * margin, r.w + 2 * margin});
  }
  // Homes are read before the first TryPlace call, which overwrites the anchors they are taken
  // from.
  if (homes_.size() != prompts.size()) {
    homes_.clear();
    for (Ref<RectTransform>& ref : prompts) {
      const RectTransform* rt = ref.get();
      homes_.push_back(rt ? Place{rt->anchorMin, rt->anchoredPosition} : Place{});
    }
    current_.assign(prompts.size(), 0);
  }
  const size_t count = places.size() + 1;
  for (size_t k = 0; k < prompts.size(); ++k) {
    RectTransform* rt = prompts[k].get();
    if (!rt || !rt->gameObject().activeInHierarchy()) continue;
    size_t& at = current_[k];
    if (TryPlace(k, 0) <= 0) {
      at = 0;
      continue;
    }
    if (at != 0 && TryPlace(k, at) <= 0) continue;
    size_t best = 0;
    float bestArea = -1;
    for (size_t i = 0; i < count; ++i) {
      const float a = TryPlace(k, i);
      // The comparison is strict, so the earliest of equally covered places wins; the starting -1
      // lets the first one in.
      if (bestArea < 0 || a < bestArea) {
        best = i;
        bestArea = a;
      }
      if (a <= 0) break;
    }
    at = best;
    // The search leaves the prompt at the last place tried, which need not be the best one.
    TryPlace(k, best);
  }
}

// Needs a live prompt k, with homes_ and this frame's rects_ already filled.
float PromptPlacer::TryPlace(size_t k, size_t i) {
  RectTransform* rt = prompts[k].get();
  const Place& p = i == 0 ? homes_[k] : places[i - 1];
  rt->anchorMin = rt->anchorMax = p.anchor;
  rt->anchoredPosition = p.position;
  return CoveredArea(rt->screenRect(engine().screenSize));
}

}  // namespace velto::game
