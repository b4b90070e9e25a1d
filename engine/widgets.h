// Interface widgets. Positions are in canvas pixels of the reference size (540 x 960 unless
// the canvas says otherwise), scaled to the window with the aspect kept by height.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/registry.h"

namespace velto {

/// Screen-space rectangle relative to its parent's rectangle.
class RectTransform : public Behaviour<RectTransform> {
  VELTO_CLASS(RectTransform)
 public:
  /// Anchors as fractions of the parent rectangle, (0, 0) bottom-left to (1, 1) top-right.
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  /// The point of this rectangle that sits at the anchor, as fractions of its size.
  Vec2 pivot{0.5f, 0.5f};
  /// Offset of the pivot from the anchor point, canvas pixels.
  Vec2 anchoredPosition{};
  /// Size beyond the anchors' span, canvas pixels.
  Vec2 sizeDelta{100, 100};

  /// The rectangle in screen pixels (x, y = bottom-left; z, w = width, height); the local
  /// scale of the object and its ancestors scales it about the pivot.
  Vec4 screenRect(Vec2 screen) const;
  /// Whether a screen pixel (origin bottom-left) falls inside screenRect.
  bool contains(Vec2 pixel, Vec2 screen) const;

  static void reflect(auto& c) {
    c.field("anchorMin", &RectTransform::anchorMin).field("anchorMax", &RectTransform::anchorMax)
     .field("pivot", &RectTransform::pivot).field("anchoredPosition", &RectTransform::anchoredPosition)
     .field("sizeDelta", &RectTransform::sizeDelta);
  }
};

/// Root of an interface tree.
class Canvas : public Behaviour<Canvas> {
  VELTO_CLASS(Canvas)
 public:
  /// The canvas size layouts are written for, canvas pixels.
  Vec2 referenceSize{540, 960};
  /// Draw order between canvases (higher on top).
  int sortOrder = 0;
  /// Screen pixels per canvas pixel for a screen size (kept aspect, matched by height).
  float scaleFor(Vec2 screen) const;
  static void reflect(auto& c) { c.field("sortOrder", &Canvas::sortOrder); }
};

enum class TextAlign { Left, Center, Right };

class Text : public Behaviour<Text> {
  VELTO_CLASS(Text)
 public:
  /// UTF-8 text; "\n" breaks lines.
  std::string text;
  /// Canvas pixels (screen-space) or world units x 100 (world-space).
  float fontSize = 32;
  Color color = Color::rgb(40, 40, 60);
  /// Horizontal alignment within the rectangle (always centred vertically).
  TextAlign align = TextAlign::Center;
  bool bold = true;
  /// Drawn in the world at its object's position, facing the camera.
  bool worldSpace = false;
  /// Outline colour; fully transparent draws none.
  Color outline = Color{0, 0, 0, 0};
  static void reflect(auto& c) {
    c.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color);
  }
};

enum class FillMethod { Horizontal, Vertical, Radial };

class Image : public Behaviour<Image> {
  VELTO_CLASS(Image)
 public:
  /// Tint, multiplied with the sprite.
  Color color = Color::white();
  /// Sprite name known to the renderer ("" = plain rectangle, "round" = rounded panel, ...).
  std::string sprite;
  /// Fill amount in [0, 1], drawn by fillMethod.
  float fillAmount = 1;
  /// How fillAmount cuts the image: left to right, bottom to top, or clockwise from the top.
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Takes pointer presses (keeps them from reaching the world).
  bool raycastTarget = false;
  static void reflect(auto& c) {
    c.field("color", &Image::color).field("sprite", &Image::sprite).field("fillAmount", &Image::fillAmount);
  }
};

/// A bound operation: a registered operation of a component, with fixed arguments.
struct OperationBinding {
  /// The component whose operation runs; a gone target does nothing.
  Ref<Component> target;
  /// Registered operation name.
  std::string op;
  /// Its arguments, a JSON array; null for none. Shared, never changed once bound.
  std::shared_ptr<const Json> args;
};

class Button : public Behaviour<Button> {
  VELTO_CLASS(Button)
 public:
  /// Clickable; an unclickable button is drawn greyed and ignores presses.
  bool interactable = true;
  /// Run in order on a click.
  std::vector<OperationBinding> onClick;
  /// Tints of the button's image: idle, pressed, not interactable.
  Color normalColor = Color::white();
  Color pressedColor = Color::rgb(200, 200, 200);
  Color disabledColor = Color::rgb(160, 160, 160, 0.6f);
  /// Pressed by the pointer right now (front-end look).
  bool pressed = false;

  /// Binds an operation by name; the operation must exist when clicked.
  Button& bind(Component* target, std::string op);
  /// The same with arguments (a JSON array).
  Button& bind(Component* target, std::string op, Json args);
  /// Selects this button and runs its bound operations (a press released on it).
  void click();
  static void reflect(auto& c) {
    c.field("interactable", &Button::interactable).op("click", &Button::click);
  }
};

class Slider : public Behaviour<Slider> {
  VELTO_CLASS(Slider)
 public:
  /// Range and current value (value stays within [minValue, maxValue] through setValue).
  float minValue = 0, maxValue = 1, value = 0;
  /// The image whose fill shows the value (optional).
  Ref<Image> fill;
  /// Writes the value clamped to [min, max] and updates the fill image.
  void setValue(float v);
  float normalized() const { return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0; }
  void onLateUpdate() override { if (auto* f = fill.get()) f->fillAmount = clamp01(normalized()); }
  static void reflect(auto& c) {
    c.field("value", &Slider::value).field("minValue", &Slider::minValue).field("maxValue", &Slider::maxValue);
  }
};

}  // namespace velto
