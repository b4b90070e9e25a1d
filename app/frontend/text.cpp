// Strings rasterised with SDL2_ttf into textures, cached by text and pixel size.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {
// Textures unused for this many frames are freed; labels on screen are touched every frame.
constexpr uint64_t kKeepFrames = 240;
}  // namespace

bool TextCache::init(const char* fontPath, UiAtlas* atlas) {
  if (!TTF_WasInit() && TTF_Init() != 0) return false;
  path_ = fontPath;
  atlas_ = atlas;
  TTF_Font* f = font(24);
  return f != nullptr;
}

TextCache::~TextCache() {
  if (face_) TTF_CloseFont(face_);
  if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* TextCache::font(int px) {
  if (face_ && px == facePx_) return face_;
  if (face_ && TTF_SetFontSize(face_, px) == 0) {
    facePx_ = px;
    return face_;
  }
  if (face_) TTF_CloseFont(face_);
  face_ = TTF_OpenFont(path_.c_str(), px);
  facePx_ = face_ ? px : 0;
  if (face_) TTF_SetFontHinting(face_, TTF_HINTING_LIGHT);
  return face_;
}

const TextTexture* TextCache::get(const std::string& text, int px, int align, uint64_t frame, bool& full) {
  if (text.empty() || px < 4) return nullptr;
  px = std::min(px, 400);
  auto it = entries_.find(text);
  if (it != entries_.end())
    for (auto& t : it->second)
      if (t.px == px && t.align == align) { t.lastUsed = frame; return t.drawn ? &t : nullptr; }
  TextTexture t;
  t.px = px;
  t.align = align;
  t.lastUsed = frame;
  if (TTF_Font* f = font(px)) {
    SDL_Color white{255, 255, 255, 255};
    TTF_SetFontWrappedAlign(f, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER);
    // Wrapped rendering with no width breaks lines at '\n' only.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, 0);
    if (s) {
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
      SDL_FreeSurface(s);
      if (c) {
        // Rows are contiguous only when pitch == 4 * w; copy row by row otherwise.
        pixels_.resize(static_cast<size_t>(c->w) * c->h * 4);
        for (int y = 0; y < c->h; ++y)
          std::memcpy(&pixels_[static_cast<size_t>(y) * c->w * 4], static_cast<uint8_t*>(c->pixels) + y * c->pitch,
                      static_cast<size_t>(c->w) * 4);
        t.w = c->w;
        t.h = c->h;
        SDL_FreeSurface(c);
        if (!atlas_->addLabel(t.w, t.h, pixels_.data(), t.region)) {
          // No room: the caller clears the atlas's labels and draws them again; a label larger
          // than a whole layer is remembered as undrawable.
          if (t.w + 2 <= UiAtlas::kSize && t.h + 2 <= UiAtlas::kSize - UiAtlas::kLabelTop) { full = true; return nullptr; }
        } else {
          t.drawn = true;
        }
      }
    }
  }
  auto& list = entries_[text];
  list.push_back(t);
  return list.back().drawn ? &list.back() : nullptr;
}

void TextCache::sweep(uint64_t frame) {
  if (frame % 60 != 0) return;
  // Regions of dropped labels come back when the atlas's labels are next cleared.
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& list = it->second;
    for (size_t i = 0; i < list.size();) {
      if (frame - list[i].lastUsed > kKeepFrames) {
        list[i] = list.back();
        list.pop_back();
      } else {
        ++i;
      }
    }
    it = list.empty() ? entries_.erase(it) : std::next(it);
  }
}

size_t TextCache::size() const {
  size_t n = 0;
  for (auto& [k, v] : entries_) n += v.size();
  return n;
}

}  // namespace velto::fe
