// The look the app shell's screens share with the hexa game: its palette, its cards and
// buttons, and a few hex stacks drawn in the world behind the interface.
#pragma once
#include <vector>

#include "engine/rendering.h"
#include "engine/widgets.h"
#include "scenes/ui_kit.h"

namespace velto::scenes::shell {

inline const Color kWhite = Color::white();
inline const Color kDim = Color::rgb(20, 24, 40, 0.72f);
inline const Color kCard = Color::rgb(250, 246, 238);
inline const Color kGreen = Color::rgb(90, 190, 100);
inline const Color kBlue = Color::rgb(80, 150, 230);
inline const Color kOrange = Color::rgb(240, 160, 60);
inline const Color kPurple = Color::rgb(150, 100, 220);
inline const Color kGrey = Color::rgb(150, 154, 170);
inline const Color kBarBack = Color::rgb(60, 64, 90, 0.85f);
inline const Color kBarFill = Color::rgb(250, 200, 60);
inline const Color kTag = Color::rgb(30, 34, 56, 0.55f);
inline const Color kMuted = Color::rgb(90, 94, 120);
/// Colours of the decorative stacks' tiles.
inline constexpr Color kTileRed = Color::rgb(235, 87, 87);
inline constexpr Color kTileYellow = Color::rgb(242, 201, 76);
inline constexpr Color kTileGreen = Color::rgb(46, 184, 110);
inline constexpr Color kTileBlue = Color::rgb(56, 132, 240);
inline constexpr Color kTilePink = Color::rgb(255, 128, 196);
inline constexpr Color kTileViolet = Color::rgb(160, 92, 230);
/// Sky behind the menu, and the deeper night sky of the splash.
inline constexpr Color kMenuSky = Color::rgb(150, 190, 240);
inline constexpr Color kSplashSky = Color::rgb(52, 60, 120);

/// A full-screen panel that keeps presses from reaching what is below it.
inline GameObject* overlay(Engine& e, std::string name, GameObject* parent, Color c = kDim) {
  GameObject* o = ui::stretch(e, std::move(name), parent);
  ui::image(o, c, "")->raycastTarget = true;
  return o;
}

/// A cream card centred in `parent`.
inline GameObject* card(Engine& e, GameObject* parent, Vec2 size, Vec2 pos = {0, 0}) {
  GameObject* c = ui::rect(e, "Card", parent, ui::kCentre, pos, size);
  ui::image(c, kCard);
  return c;
}

/// A canvas root; higher `sortOrder` draws on top.
inline GameObject* canvas(Engine& e, std::string name, int sortOrder = 0, GameObject* parent = nullptr) {
  GameObject* c = ui::stretch(e, std::move(name), parent);
  c->add<Canvas>()->sortOrder = sortOrder;
  return c;
}

/// A camera with the given sky and a light, for screens that draw a few stacks in the world.
inline void camera(Engine& e, Color sky) {
  GameObject* cam = e.create("Main Camera");
  cam->setPosition({0, 9, -9});
  cam->setEulerAngles({45, 0, 0});
  auto* c = cam->add<Camera>();
  c->fieldOfView = 40;
  c->background = sky;
  GameObject* light = e.create("Directional Light");
  light->setEulerAngles({50, -30, 0});
  light->add<Light>();
}

/// One decorative hex stack of `colours.size()` tiles at `pos` (the hexa game's tile shape).
inline GameObject* stack(Engine& e, GameObject* parent, Vec3 pos, const std::vector<Color>& colours) {
  GameObject* s = e.create("Stack", parent);
  s->setPosition(pos);
  float y = 0;
  for (const Color& c : colours) {
    GameObject* t = e.create("Tile", s);
    t->setLocalPosition({0, y, 0});
    auto* mr = t->add<MeshRenderer>();
    mr->mesh = MeshKind::HexPrism;
    mr->size = {0.5f, 0.4f, 0.5f};
    mr->center = {0, 0.2f, 0};
    mr->setSharedMaterial(makeMaterial(c, "tile/gloss"));
    y += 0.45f;
  }
  return s;
}

}  // namespace velto::scenes::shell
