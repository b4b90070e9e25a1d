// Small helpers the scene builders use to lay out interface widgets.
#pragma once
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/widgets.h"

namespace velto::scenes::ui {

inline const Color kInk = Color::rgb(40, 40, 60);
inline constexpr Vec2 kCentre{0.5f, 0.5f};

/// A rectangle under `parent`: anchored at `anchor`, its pivot `pos` canvas pixels away.
inline GameObject* rect(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject* o = e.create(std::move(name), parent);
  auto* rt = o->add<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return o;
}

/// A rectangle filling its parent.
inline GameObject* stretch(Engine& e, std::string name, GameObject* parent) {
  GameObject* o = e.create(std::move(name), parent);
  auto* rt = o->add<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return o;
}

inline Image* image(GameObject* o, Color color, std::string sprite = "round") {
  auto* img = o->add<Image>();
  img->color = color;
  img->sprite = std::move(sprite);
  return img;
}

inline Text* label(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size, std::string text,
                   float fontSize, Color color = kInk) {
  auto* t = rect(e, std::move(name), parent, anchor, pos, size)->add<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->color = color;
  return t;
}

/// A rounded button with a white caption, calling `op` of `target` by name.
inline Button* button(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                      std::string caption, Color color, Component* target, std::string op,
                      Json args = Json::array()) {
  GameObject* o = rect(e, std::move(name), parent, anchor, pos, size);
  image(o, color);
  auto* b = o->add<Button>();
  b->bind(target, std::move(op), std::move(args));
  if (!caption.empty()) {
    // Long captions shrink to stay inside the button (bold capitals run about 0.8 em wide).
    const float fit = size.x * 0.88f / (0.8f * static_cast<float>(caption.size()));
    const int fontSize = std::clamp(static_cast<int>(fit), 16, 30);
    label(e, "Label", o, kCentre, {0, 0}, size, std::move(caption), fontSize, Color::white());
  }
  return b;
}

}  // namespace velto::scenes::ui
