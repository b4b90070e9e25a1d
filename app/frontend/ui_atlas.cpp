// The interface atlas: one RGBA texture holding every image and label the interface draws,
// so that a frame's interface changes no texture whatever it shows.
#include <algorithm>
#include <cstring>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {
// Mip levels of the images: a 128-pixel slot down to 1 x 1 (labels are drawn from level 0).
constexpr int kSlotLevels = 8;
}  // namespace

bool UiAtlas::init() {
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  // One allocation of the whole chain: level by level, the driver may guess the chain from the
  // first level and make it again when the rest arrive.
  if (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage")) {
    glTexStorage2D(GL_TEXTURE_2D, kSlotLevels, GL_RGBA8, kSize, kSize);
  } else {
    for (int level = 0; level < kSlotLevels; ++level)
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, kSize >> level, kSize >> level, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kSlotLevels - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex_ != 0;
}

UiAtlas::~UiAtlas() {
  if (tex_) glDeleteTextures(1, &tex_);
}

bool UiAtlas::addImage(const Pixmap& p, AtlasRegion& out) {
  constexpr int perRow = kSize / kSlot;
  if (p.w != kSlot || p.h != kSlot || images_ >= perRow * kImageRows) return false;
  const int x = (images_ % perRow) * kSlot, y = (images_ / perRow) * kSlot;
  ++images_;
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  forEachMipLevel(p.w, p.h, p.rgba.data(), [&](int n, int lw, int lh, const uint8_t* rgba) {
    if (n < kSlotLevels) glTexSubImage2D(GL_TEXTURE_2D, n, x >> n, y >> n, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  });
  const float k = 1.0f / kSize;
  out = {x * k, y * k, (x + kSlot) * k, (y + kSlot) * k, static_cast<float>(kSlotLevels - 1), kSlot, kSlot};
  return true;
}

bool UiAtlas::addLabel(int w, int h, const uint8_t* rgba, AtlasRegion& out) {
  const int pw = w + 2, ph = h + 2;
  if (w <= 0 || h <= 0 || pw > kSize || ph > kSize - kLabelTop) return false;
  if (shelfX_ + pw > kSize) {  // next shelf
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + ph > kSize) return false;
  const int x = shelfX_, y = shelfY_;
  shelfX_ += pw;
  shelfH_ = std::max(shelfH_, ph);
  // A clear border, so filtering at the edges never reads a neighbour.
  padded_.assign(static_cast<size_t>(pw) * ph * 4, 0);
  for (int row = 0; row < h; ++row)
    std::memcpy(&padded_[(static_cast<size_t>(row + 1) * pw + 1) * 4], rgba + static_cast<size_t>(row) * w * 4,
                static_cast<size_t>(w) * 4);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, padded_.data());
  const float k = 1.0f / kSize;
  out = {(x + 1) * k, (y + 1) * k, (x + 1 + w) * k, (y + 1 + h) * k, 0, w, h};
  return true;
}

void UiAtlas::clearLabels() {
  shelfX_ = shelfH_ = 0;
  shelfY_ = kLabelTop;
}

}  // namespace velto::fe
