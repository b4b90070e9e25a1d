// Interface drawing: rounded rectangles and images, labels (screen and world space), the
// canvases' widget trees and the ad overlay, over the lit scene.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/frontend/frontend_internal.h"
#include "engine/ads_sdk.h"
#include "engine/animation.h"
#include "engine/rendering.h"
#include "engine/widgets.h"

namespace velto::fe {

namespace {

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

float easeOutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

void Renderer::rect(Vec4 r, Color c, float radius, int mode, const AtlasRegion* img, float softness, int fillMethod,
                    float fill) {
  if (c.a <= 0.001f || r.z == 0 || r.w == 0) return;
  if (mode != 0 && !img) return;
  // Negative sizes (a mirrored scale) draw the same rectangle.
  if (r.z < 0) { r.x += r.z; r.z = -r.z; }
  if (r.w < 0) { r.y += r.w; r.w = -r.w; }
  const float rad = std::min(radius, std::min(r.z, r.w) * 0.5f);
  auto push = [&](float u0, float v0, float u1, float v1, bool solid) {
    UiQuad& q = uiQuads_.emplace_back();
    q = {{r.x, r.y, r.z, r.w},
         {c.r, c.g, c.b, c.a},
         {u0, v0, u1, v1},
         {rad, softness, fill, 0},
         {static_cast<float>(mode), static_cast<float>(std::clamp(fillMethod, -1, 2)), img ? img->maxLod : 0,
          solid ? 1.0f : 0.0f}};
  };
  const bool shape = mode == 0 && fillMethod < 0;
  // A sharp-cornered shape whose edges lie off the screen is solid wherever it is seen (dimmers).
  if (shape && rad < 0.5f && r.x <= 0 && r.y <= 0 && r.x + r.z >= screen_.x && r.y + r.w >= screen_.y) {
    push(0, 0, 1, 1, true);
    if (c.a >= 0.999f) {  // opaque: it hides everything drawn before it
      uiCover_ = uiQuads_.size();  // drawn as the frame's clear colour
      uiCovered_ = true;
      uiCoverColor_ = c;
    }
    return;
  }
  // A large shape is drawn as its solid inside, by the flat program, and the border around it
  // by the shape program: the pieces meet on exactly shared edges, so each pixel is drawn once.
  const float m = rad + std::max(1.0f, softness) + 1, insideW = r.z - 2 * m, insideH = r.w - 2 * m;
  if (shape && c.a >= 0.999f && insideW > 0 && insideH > 0 && insideW * insideH >= kOccluderMinArea)
    uiOccluders_.push_back({r.x + m, r.y + m, insideW, insideH});
  if (shape && insideW > 0 && insideH > 0 && insideW * insideH >= kSolidInsideMinArea) {
    const float a = m / r.z, b = m / r.w, a1 = 1 - a, b1 = 1 - b;
    push(a, b, a1, b1, true);
    push(0, 0, 1, b, false);
    push(0, b1, 1, 1, false);
    push(0, b, a, b1, false);
    push(a1, b, 1, b1, false);
  } else if (mode == 0) {
    push(0, 0, 1, 1, false);
  } else {
    push(img->u0, img->v0, img->u1, img->v1, false);
  }
}

void Renderer::text(const std::string& s, Vec4 r, float px, Color c, TextAlign align, Color outline, bool fit,
                    float scale) {
  if (s.empty() || c.a <= 0.001f || px < 2) return;
  const int size = static_cast<int>(std::lround(px));
  const TextTexture* found = textCache_.get(s, size, static_cast<int>(align), frame_, atlasFull_);
  if (!found) return;
  // A copy: asking the cache again may move its entries.
  TextTexture label = *found;
  const TextTexture* t = &label;
  // Shrink long strings to their rectangle rather than spill over it.
  auto fitScale = [&](const TextTexture& l) {
    const float w = static_cast<float>(l.w) * scale, h = static_cast<float>(l.h) * scale;
    float k = 1;
    if (fit && r.z > 4 && w > r.z) k = r.z / w;
    if (fit && r.w > 4 && h * k > r.w * 1.35f) k = r.w * 1.35f / h;
    return k;
  };
  float k = fitScale(*t);
  if (k < 1) {
    // Rasterised at the size drawn: crisper than the large label scaled down.
    if (const TextTexture* small =
            textCache_.get(s, std::max(4, static_cast<int>(static_cast<float>(size) * k)), static_cast<int>(align),
                           frame_, atlasFull_)) {
      label = *small;
      k = fitScale(*t);
    }
  }
  const float w = static_cast<float>(t->w) * scale * k, h = static_cast<float>(t->h) * scale * k;
  px *= scale;
  float x = align == TextAlign::Left ? r.x : align == TextAlign::Right ? r.x + r.z - w : r.x + (r.z - w) * 0.5f;
  float y = r.y + (r.w - h) * 0.5f;
  x = std::round(x);
  y = std::round(y);
  if (outline.a > 0.001f) {
    float o = std::max(1.0f, px * 0.07f);
    static const float dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
    for (auto& d : dirs) rect({x + d[0] * o, y + d[1] * o, w, h}, {outline.r, outline.g, outline.b, outline.a * c.a}, 0, 1, &t->region);
  } else if (c.r + c.g + c.b > 2.1f) {
    // Light text gets a soft drop shadow so it reads on light panels.
    rect({x, y - std::max(1.0f, px * 0.06f), w, h}, {0.1f, 0.12f, 0.25f, 0.3f * c.a}, 0, 1, &t->region);
  }
  rect({x, y, w, h}, c, 0, 1, &t->region);
}

void Renderer::buildUi(Engine& e, const Camera* cam, const AdOverlay* ad) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    uiQuads_.clear();
    uiOccluders_.clear();
    uiCover_ = 0;
    uiCovered_ = false;
    atlasFull_ = false;
    if (cam) drawWorldTexts(e, cam, screen_);
    drawCanvases(e, screen_);
    if (ad && ad->active) drawAd(*ad, screen_);
    if (consent && consent->active) drawConsent(*consent, screen_);
    if (!atlasFull_) return;
    // The labels outgrew the atlas: start it afresh with this frame's labels only.
    atlas_.clearLabels();
    textCache_.clear();
  }
}

void Renderer::drawUiOccluders() {
  if (uiOccluders_.empty()) return;
  glUseProgram(occluderProg_);
  glUniform2f(occluderScreen_, screen_.x, screen_.y);
  glBindVertexArray(occluderVao_);
  glBindBuffer(GL_ARRAY_BUFFER, occluderVbo_);
  streamArray(occluderCapacity_, 64, uiOccluders_);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthFunc(GL_ALWAYS);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(uiOccluders_.size()));
  ++drawCalls_;
  drawnStates_ |= 1u << kWarmOccluder;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindVertexArray(0);
}

void Renderer::drawUi(size_t first) {
  if (first >= uiQuads_.size()) return;
  // Group the rectangles by program. A rectangle may join an earlier group of its kind only
  // past groups it does not overlap: blending then composes the same picture.
  constexpr size_t kLookBack = 8;
  uiBatches_.clear();
  uiBatchOf_.clear();
  for (size_t i = first; i < uiQuads_.size(); ++i) {
    const UiQuad& q = uiQuads_[i];
    const int mode = static_cast<int>(q.mode[0]);
    const bool plainFill = q.mode[1] < 0;
    float x0 = q.rect[0], y0 = q.rect[1], x1 = q.rect[0] + q.rect[2], y1 = q.rect[1] + q.rect[3];
    if (mode == 0) {  // a shape's piece covers only its part of the rectangle
      x0 = q.rect[0] + q.uv[0] * q.rect[2];
      x1 = q.rect[0] + q.uv[2] * q.rect[2];
      y0 = q.rect[1] + q.uv[1] * q.rect[3];
      y1 = q.rect[1] + q.uv[3] * q.rect[3];
    }
    const int kind = plainFill && mode == 0                   ? (q.mode[3] > 0 ? 3 : 0)
                     : plainFill && (mode == 1 || mode == 2) ? (q.mode[2] <= 0 ? 4 : 1)
                                                             : 2;
    size_t target = uiBatches_.size();
    for (size_t j = uiBatches_.size(); j > 0 && uiBatches_.size() - j < kLookBack; --j) {
      const UiBatch& b = uiBatches_[j - 1];
      if (b.kind == kind) { target = j - 1; break; }
      if (x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1) break;
    }
    if (target == uiBatches_.size()) {
      uiBatches_.push_back({kind, x0, y0, x1, y1, 0, 0});
    } else {
      UiBatch& b = uiBatches_[target];
      b.x0 = std::min(b.x0, x0); b.y0 = std::min(b.y0, y0);
      b.x1 = std::max(b.x1, x1); b.y1 = std::max(b.y1, y1);
    }
    ++uiBatches_[target].count;
    uiBatchOf_.push_back(static_cast<uint32_t>(target));
  }
  size_t at = 0;
  for (UiBatch& b : uiBatches_) { b.first = at; at += b.count; b.count = 0; }
  uiSorted_.resize(at);
  for (size_t i = first; i < uiQuads_.size(); ++i) {
    UiBatch& b = uiBatches_[uiBatchOf_[i - first]];
    uiSorted_[b.first + b.count++] = uiQuads_[i];
  }

  bindUiTextures(true);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiInstVbo_);
  streamArray(uiCapacity_, 512, sizeof(UiQuad), uiSorted_.data(), at);
  bool set[kUiKinds] = {};
  int bound = -1;
  for (const UiBatch& b : uiBatches_) {
    if (b.kind != bound) {
      bound = b.kind;
      glUseProgram(uiProgs_[bound]);
      drawnStates_ |= 1u << (kWarmUi + bound);
      if (!set[bound]) {
        set[bound] = true;
        glUniform2f(uu_[bound].screen, screen_.x, screen_.y);
        glUniform1i(uu_[bound].atlas, bound == 4 ? 1 : 0);
      }
    }
    const size_t base = b.first * sizeof(UiQuad);
    for (GLuint a = 0; a < 5; ++a)
      glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
    ++drawCalls_;
  }
  glBindVertexArray(0);
  bindUiTextures(false);
}

void Renderer::bindUiTextures(bool on) {
  // The atlas on both units: unit 1 samples it with the labels' own filter.
  const GLuint atlas = on ? atlas_.texture() : 0;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glBindSampler(1, on ? labelSampler_ : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
}

void Renderer::drawWorldTexts(Engine& e, const Camera* cam, Vec2 screen) {
  (void)e;
  float tanHalf = std::tan(cam->fieldOfView * kDeg2Rad * 0.5f);
  for (Text* t : worldTexts_) {
    Vec3 sp = cam->worldToScreen(t->owner()->position(), screen);
    if (sp.z <= cam->nearClip) continue;
    float unitsToPx = cam->orthographic ? screen.y / (2 * cam->orthographicSize) : screen.y / (2 * sp.z * tanHalf);
    float px = t->fontSize / 100.0f * unitsToPx * t->owner()->lossyScale().y;
    text(t->text, {sp.x - 2000, sp.y - px, 4000, px * 2}, px, t->color, TextAlign::Center, t->outline, false);
  }
}

void Renderer::drawCanvases(Engine& e, Vec2 screen) {
  // The first canvas of each shown object, by sort order, then in the objects' order
  // (an insertion sort: a stable sort would allocate every frame).
  canvases_.clear();
  for (Canvas* c : e.live<Canvas>())
    if (c->enabled() && c->owner()->activeInHierarchy() && c->owner()->get<Canvas>() == c) canvases_.push_back(c);
  auto before = [](const Canvas* a, const Canvas* b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->owner()->serial() < b->owner()->serial();
  };
  for (size_t i = 1; i < canvases_.size(); ++i)
    for (size_t j = i; j > 0 && before(canvases_[j], canvases_[j - 1]); --j) std::swap(canvases_[j], canvases_[j - 1]);
  for (Canvas* c : canvases_) {
    // A canvas nested in another is drawn with its parent's tree.
    if (c->owner()->parent() && c->owner()->parent()->getInParent<Canvas>()) continue;
    UiCtx ctx{screen, c->scaleFor(screen), 1, {}};
    drawUiNode(c->owner(), ctx);
  }
}

void Renderer::drawUiNode(GameObject* o, const UiCtx& parentCtx) {
  if (!o->activeSelf()) return;
  UiCtx ctx = parentCtx;
  auto* rt = o->get<RectTransform>();
  Vec4 r = rt ? rt->screenRect(ctx.screen) : Vec4{0, 0, ctx.screen.x, ctx.screen.y};
  // Animator states show as a short pop when entered; buttons sink a little while pressed.
  float pop = 1;
  if (auto* an = o->get<Animator>(); an && an->enabled() && an->stateTime < 0.3f && !an->state.empty() &&
                                     an->state != "Idle" && an->state != "idle")
    pop = 0.75f + 0.25f * easeOutBack(an->stateTime / 0.3f);
  auto* btn = o->get<Button>();
  if (btn && btn->enabled() && btn->pressed && btn->interactable) pop *= 0.94f;
  if (pop != 1) {
    // Scale about this node's centre, composed with what the ancestors apply.
    Vec2 cm{(r.x + r.z * 0.5f) * ctx.scale + ctx.center.x, (r.y + r.w * 0.5f) * ctx.scale + ctx.center.y};
    ctx.scale *= pop;
    ctx.center = ctx.center * pop + cm * (1 - pop);
  }
  Vec4 dr = ctx.scale == 1 && ctx.center == Vec2{} ? r
      : Vec4{r.x * ctx.scale + ctx.center.x, r.y * ctx.scale + ctx.center.y, r.z * ctx.scale, r.w * ctx.scale};
  float s = ctx.canvasScale * ctx.scale;

  if (auto* img = o->get<Image>(); img && img->enabled()) {
    Color c = img->color;
    if (btn && btn->enabled())
      c = mul(c, !btn->interactable ? btn->disabledColor : btn->pressed ? btn->pressedColor : btn->normalColor);
    auto look = spriteLooks_.find(img->sprite);
    if (look == spriteLooks_.end()) {
      SpriteLook l;
      if (!classifySprite(img->sprite, l.shape, l.key))
        if (Engine* e = Engine::current()) warnOnce(*e, "renderer: no sprite named \"" + img->sprite + "\"; drawn as a rectangle");
      look = spriteLooks_.emplace(img->sprite, std::move(l)).first;
    }
    const SpriteShape shape = look->second.shape;
    const std::string& key = look->second.key;
    int fm = img->fillAmount < 0.999f ? static_cast<int>(img->fillMethod) : -1;
    float fill = clamp01(img->fillAmount);
    float minSide = std::min(std::fabs(dr.z), std::fabs(dr.w));
    switch (shape) {
      case SpriteShape::Rect: rect(dr, c, 0, 0, 0, 1, fm, fill); break;
      case SpriteShape::Rounded: {
        float rad = std::min(minSide * 0.3f, 26 * s);
        if (c.a > 0.9f && minSide > 50) rect({dr.x, dr.y - 5 * s, dr.z, dr.w}, {0.1f, 0.1f, 0.3f, 0.18f * c.a}, rad, 0, 0, 8 * s, fm, fill);
        rect(dr, c, rad, 0, 0, 1, fm, fill);
        break;
      }
      case SpriteShape::Pill: rect(dr, c, minSide * 0.5f, 0, 0, 1, fm, fill); break;
      case SpriteShape::Circle: {
        Vec4 sq{dr.x + (dr.z - minSide) * 0.5f, dr.y + (dr.w - minSide) * 0.5f, minSide, minSide};
        rect(sq, c, minSide * 0.5f, 0, 0, 1, fm, fill);
        break;
      }
      case SpriteShape::Tile: {
        // A texture choice shown on a sample tile colour.
        if (const AtlasRegion* pic = picture(key))
          rect(dr, mul(c, Color::rgb(56, 132, 240)), std::min(minSide * 0.3f, 26 * s), 3, pic, 1, fm, fill);
        else
          rect(dr, mul(c, Color::rgb(56, 132, 240)), std::min(minSide * 0.3f, 26 * s), 0, nullptr, 1, fm, fill);
        break;
      }
      case SpriteShape::Texture: {
        bool tinted = true;
        const AtlasRegion* t = icon(key, tinted);
        Vec4 sq{dr.x + (dr.z - minSide) * 0.5f, dr.y + (dr.w - minSide) * 0.5f, minSide, minSide};
        // Light icons get the same soft shadow as light text, so they read on a light sky.
        if (t && tinted && c.r + c.g + c.b > 2.1f)
          rect({sq.x, sq.y - std::max(1.0f, sq.w * 0.05f), sq.z, sq.w}, {0.1f, 0.12f, 0.25f, 0.35f * c.a}, 0, 1, t, 1, fm, fill);
        if (t) rect(sq, tinted ? c : Color{1, 1, 1, c.a}, 0, tinted ? 1 : 2, t, 1, fm, fill);
        else rect(dr, c, 0, 0, 0, 1, fm, fill);
        break;
      }
    }
  }
  if (auto* t = o->get<Text>(); t && t->enabled() && !t->worldSpace) {
    Color c = t->color;
    if (btn && btn->enabled() && !btn->interactable) c.a *= 0.6f;
    // Rasterised at the canvas's size; a pop scales the label rather than rasterising each step.
    text(t->text, dr, t->fontSize * ctx.canvasScale, c, t->align, t->outline, true, ctx.scale);
  }
  for (auto& ch : o->children()) drawUiNode(ch.get(), ctx);
}

void Renderer::drawAd(const AdOverlay& ad, Vec2 screen) {
  float s = screen.y / 960.0f;
  rect({0, 0, screen.x, screen.y}, {0.04f, 0.05f, 0.1f, 0.94f}, 0);
  float cw = std::min(screen.x * 0.86f, 470 * s), ch = 300 * s;
  Vec4 card{(screen.x - cw) * 0.5f, screen.y * 0.5f - ch * 0.5f, cw, ch};
  rect(card, Color::rgb(66, 92, 200), 24 * s);
  rect({card.x, card.y, card.z, card.w * 0.5f}, Color::rgb(90, 70, 190, 0.6f), 24 * s);
  bool tinted = true;
  if (const AtlasRegion* t = icon("play", tinted)) rect({screen.x * 0.5f - 50 * s, card.y + ch * 0.5f - 30 * s, 100 * s, 100 * s}, Color::white(), 0, 1, t);
  text("Rewarded video", {card.x, card.y + ch - 70 * s, cw, 50 * s}, 34 * s, Color::white(), TextAlign::Center, {}, true);
  int secs = static_cast<int>(std::ceil(std::max(0.0, ad.remaining)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "Reward in %d", secs);
  text(buf, {card.x, card.y + 14 * s, cw, 50 * s}, 30 * s, Color::rgb(255, 226, 120), TextAlign::Center, {}, true);
  // Progress of the video along the card's foot.
  float k = ad.total > 0 ? static_cast<float>(1 - ad.remaining / ad.total) : 1;
  rect({card.x + 24 * s, card.y - 30 * s, cw - 48 * s, 10 * s}, {1, 1, 1, 0.2f}, 5 * s);
  rect({card.x + 24 * s, card.y - 30 * s, (cw - 48 * s) * clamp01(k), 10 * s}, Color::rgb(255, 210, 70), 5 * s);
  Vec4 cr = ad.closeRect;
  rect(cr, ad.closePressed ? Color::rgb(200, 200, 210) : Color::white(), cr.z * 0.5f);
  if (const AtlasRegion* t = icon("close", tinted)) rect({cr.x + cr.z * 0.2f, cr.y + cr.w * 0.2f, cr.z * 0.6f, cr.w * 0.6f}, Color::rgb(40, 40, 60), 0, 1, t);
}

}  // namespace velto::fe
