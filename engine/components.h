// Data components the front-end draws and sounds: meshes and materials, cameras and the
// light, interface widgets, animators, particles and audio. Headless runs keep and
// report them; nothing here needs a window.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fresh.h"
#include "engine/registry.h"

namespace velto {

// ---------------------------------------------------------------------------------------------
// Rendering

/// Surface look. Shared between renderers until one asks for its own copy.
struct Material {
  /// Base colour, multiplied with the texture (components in [0, 1]).
  Color color = Color::white();
  /// Texture name known to the renderer ("" = none); textures are generated in code.
  std::string texture;
  /// Main-texture offset in texture units.
  Vec2 textureOffset{};
  /// Light emission added on top (highlights).
  float emission = 0;
};
using MaterialPtr = std::shared_ptr<Material>;
inline MaterialPtr makeMaterial(Color c, std::string texture = "") {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->texture = std::move(texture);
  return m;
}

template <>
struct FieldTraits<MaterialPtr> {
  static Json to(const MaterialPtr& m) {
    if (!m) return nullptr;
    return Json{{"color", FieldTraits<Color>::to(m->color)}, {"texture", m->texture}};
  }
  static MaterialPtr from(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("expected {\"color\": [r, g, b, a], \"texture\": ...}");
    auto m = std::make_shared<Material>();
    if (j.contains("color")) m->color = FieldTraits<Color>::from(j["color"]);
    if (j.contains("texture")) m->texture = FieldTraits<std::string>::from(j["texture"]);
    return m;
  }
};

enum class MeshKind { None, HexPrism, Box, Cylinder, Capsule, Sphere, Quad, Plane };

class MeshRenderer : public Behaviour<MeshRenderer> {
  VELTO_CLASS(MeshRenderer)
 public:
  /// Which generated mesh is drawn (None draws nothing).
  MeshKind mesh = MeshKind::Box;
  /// Mesh size in local units (box: full extents; hex prism: x = corner radius, y = height).
  Vec3 size{1, 1, 1};
  /// Mesh centre in local units.
  Vec3 center{};
  /// Drawn into the light's shadow map.
  bool castShadow = true;
  /// The look, possibly shared with other renderers (see material()).
  MaterialPtr sharedMaterial = makeMaterial(Color::white());

  /// This renderer's own material: copied from the shared one on first use, so changing
  /// it never touches another renderer.
  Material& material() {
    if (!own_.value) {
      sharedMaterial = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material{});
      own_.value = true;
    }
    return *sharedMaterial;
  }
  /// Replaces the material (the renderer shares it again).
  void setSharedMaterial(MaterialPtr m) { sharedMaterial = std::move(m); own_.value = false; }

  static void reflect(ClassBuilder<MeshRenderer>& c) {
    c.field("mesh", &MeshRenderer::mesh).field("size", &MeshRenderer::size).field("material", &MeshRenderer::sharedMaterial);
  }

 private:
  // Whether sharedMaterial is this renderer's own copy; a copied renderer shares again.
  struct Own { bool value = false; };
  Fresh<Own> own_;
};

class Camera : public Behaviour<Camera> {
  VELTO_CLASS(Camera)
 public:
  /// Orthographic projection instead of perspective.
  bool orthographic = false;
  /// Vertical field of view, degrees.
  float fieldOfView = 60;
  /// Half the view height in world units (orthographic).
  float orthographicSize = 5;
  /// Near and far clip distances along the view, world units (0 < near < far); the
  /// pointer's ray reaches as far as farClip.
  float nearClip = 0.3f, farClip = 1000;
  /// The main camera is the first shown, enabled camera with this flag.
  bool isMain = true;
  /// Clear colour behind the scene.
  Color background = Color::rgb(200, 225, 245);

  /// World to view space (from the object's transform).
  Mat4 viewMatrix() const;
  /// View to clip space for a width / height ratio.
  Mat4 projection(float aspect) const;
  /// World point to screen pixels (origin bottom-left); z = depth along the view, world units.
  Vec3 worldToScreen(Vec3 world, Vec2 screen) const;
  /// Screen pixels plus depth back to a world point; exact inverse of worldToScreen.
  Vec3 screenToWorld(Vec3 screenPoint, Vec2 screen) const;
  /// Ray through a screen pixel: origin and unit direction.
  void screenRay(Vec2 pixel, Vec2 screen, Vec3& origin, Vec3& dir) const;

  static void reflect(ClassBuilder<Camera>& c) {
    c.field("orthographic", &Camera::orthographic).field("fieldOfView", &Camera::fieldOfView)
     .field("orthographicSize", &Camera::orthographicSize).field("isMain", &Camera::isMain);
  }
};

/// The scene's directional light (its object's forward is the light direction).
class Light : public Behaviour<Light> {
  VELTO_CLASS(Light)
 public:
  /// Colour of the direct light.
  Color color = Color::white();
  /// Multiplier of the direct light (0 = ambient only).
  float intensity = 1;
  /// Light every surface gets whatever it faces.
  Color ambient = Color::rgb(150, 160, 180);
  static void reflect(ClassBuilder<Light>& c) { c.field("intensity", &Light::intensity); }
};

/// A soft dark disc straight below its parent on a level plane: it shows where a carried
/// thing would come down. Put it, with a flat MeshRenderer, on a child of the carried object;
/// the disc shows only while the parent is more than `minHeight` above the plane.
class BlobShadow : public Behaviour<BlobShadow> {
  VELTO_CLASS(BlobShadow)
 public:
  /// World height of the plane the disc lies on.
  float planeY = 0;
  /// Height of the parent above the plane below which no disc is drawn, world units.
  float minHeight = 0.5f;
  void onLateUpdate() override;
  static void reflect(ClassBuilder<BlobShadow>& c) {
    c.field("planeY", &BlobShadow::planeY).field("minHeight", &BlobShadow::minHeight);
  }
};

// ---------------------------------------------------------------------------------------------
// Interface widgets. Positions are in canvas pixels of the reference size (540 x 960 unless
// the canvas says otherwise), scaled to the window with the aspect kept by height.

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

  static void reflect(ClassBuilder<RectTransform>& c) {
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
  static void reflect(ClassBuilder<Canvas>& c) { c.field("sortOrder", &Canvas::sortOrder); }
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
  static void reflect(ClassBuilder<Text>& c) {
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
  static void reflect(ClassBuilder<Image>& c) {
    c.field("color", &Image::color).field("sprite", &Image::sprite).field("fillAmount", &Image::fillAmount);
  }
};

/// A bound operation: a registered operation of a component, with fixed arguments.
struct OperationBinding {
  /// The component whose operation runs; a gone target does nothing.
  Ref<Component> target;
  /// Registered operation name.
  std::string op;
  /// Its arguments, a JSON array.
  Json args = Json::array();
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
  Button& bind(Component* target, std::string op, Json args = Json::array()) {
    onClick.push_back({Ref<Component>(target), std::move(op), std::move(args)});
    return *this;
  }
  /// Selects this button and runs its bound operations (a press released on it).
  void click();
  static void reflect(ClassBuilder<Button>& c) {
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
  static void reflect(ClassBuilder<Slider>& c) {
    c.field("value", &Slider::value).field("minValue", &Slider::minValue).field("maxValue", &Slider::maxValue);
  }
};

// ---------------------------------------------------------------------------------------------
// Animation, particles, audio

/// Named states with boolean and trigger parameters. A transition moves to its state when
/// its parameter is true (a trigger is consumed by the move). The front-end shows the
/// current state (for example a scale pop or a panel growing in); `stateTime` counts the
/// seconds spent in it. `motions` describe how the object is drawn moving.
class Animator : public Behaviour<Animator> {
  VELTO_CLASS(Animator)
 public:
  struct Transition { std::string from; std::string param; std::string to; };
  /// A movement of the object's picture: the front-end draws every mesh whose nearest
  /// animator this is shifted by the sum of its motions. Transforms, physics and the game
  /// never see it.
  struct Motion {
    enum class Kind : uint8_t {
      Ease,   ///< eases to `offset` while boolean `param` is set and back when not, `rate` of the way a second
      Pulse,  ///< `offset` * sin(pi t / rate) over the first `rate` seconds t of state `param`: out and back
      Bob,    ///< `offset` * |sin(rate * time)| while boolean `param` is set, or always when it is empty
    };
    Kind kind = Kind::Ease;
    std::string param;
    Vec3 offset{};
    float rate = 1;
    float eased = 0;  ///< Ease: how far along, 0 to 1
  };
  std::vector<Motion> motions;
  /// The offset the motions give the picture at game time `time` (zero while disabled).
  Vec3 motionOffset(double time) const;
  /// The named states (the front-end knows how to show each).
  std::vector<std::string> states{"Idle"};
  /// Checked every frame in order; the first whose parameter is set moves (an empty `from`
  /// matches any state).
  std::vector<Transition> transitions;
  /// The current state.
  std::string state = "Idle";
  /// Seconds of game time in the current state.
  float stateTime = 0;

  void play(const std::string& s) { state = s; stateTime = 0; }
  void setBool(const std::string& p, bool v) { setParam(p, v ? 1 : 0, false); }
  /// A parameter's value (false when never set).
  bool getBool(const std::string& p) const;
  void setTrigger(const std::string& p) { setParam(p, 1, true); }
  void resetTrigger(const std::string& p) { setParam(p, 0, true); }
  void onUpdate() override;
  /// Moves the eased motions after the frame's updates set their parameters.
  void onLateUpdate() override;
  static void reflect(ClassBuilder<Animator>& c) {
    c.field("state", &Animator::state).field("stateTime", &Animator::stateTime);
  }

 private:
  struct Param { std::string name; int value; bool trigger; };
  void setParam(const std::string& p, int v, bool trigger);
  std::vector<Param> params_;
};

class ParticleSystem : public Behaviour<ParticleSystem> {
  VELTO_CLASS(ParticleSystem)
 public:
  Color color = Color::rgb(255, 220, 90);
  /// Particles per burst.
  int burstCount = 24;
  /// Seconds one burst lasts.
  float duration = 0.8f;
  /// Initial particle speed, world units/s.
  float speed = 3;
  /// Bursts once when the object is created.
  bool playOnCreate = true;
  /// A burst is running; elapsed counts its seconds.
  bool playing = false;
  float elapsed = 0;

  void play() { playing = true; elapsed = 0; }
  void stop() { playing = false; }
  void onCreate() override { if (playOnCreate) play(); }
  void onUpdate() override;
  static void reflect(ClassBuilder<ParticleSystem>& c) {
    c.field("playing", &ParticleSystem::playing).op("Play", &ParticleSystem::play).op("Stop", &ParticleSystem::stop);
  }
};

/// A named sound. The data is generated or loaded by the audio back-end from the name.
struct AudioClip {
  std::string name;
  bool operator==(const AudioClip&) const = default;
};
template <>
struct FieldTraits<AudioClip> {
  static Json to(const AudioClip& c) { return c.name; }
  static AudioClip from(const Json& j) { return {FieldTraits<std::string>::from(j)}; }
};

class AudioSource : public Behaviour<AudioSource> {
  VELTO_CLASS(AudioSource)
 public:
  /// What play() plays.
  AudioClip clip;
  bool loop = false;
  /// Silences the source without stopping it.
  bool mute = false;
  /// Linear gain in [0, 1].
  float volume = 1;
  bool playOnCreate = false;
  /// Set by play(), cleared by stop() (a one-shot clip does not change it).
  bool isPlaying = false;

  /// Plays `clip` from the start (stopping what this source played before).
  void play();
  /// Stops what play() started.
  void stop();
  /// Plays a clip over whatever the source plays.
  void playOneShot(const AudioClip& c);
  void onCreate() override { if (playOnCreate) play(); }
  void onDisable() override { stop(); }
  static void reflect(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip).field("loop", &AudioSource::loop).field("mute", &AudioSource::mute)
     .field("isPlaying", &AudioSource::isPlaying);
  }
};

/// What the front-end plugs in to make sound; headless runs use none.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const AudioSource& src, const AudioClip& clip, bool oneShot) = 0;
  virtual void stop(const AudioSource& src) = 0;
  /// Called once per frame so the back-end can follow mute and volume changes.
  virtual void update(const std::vector<AudioSource*>& sources) { (void)sources; }
};

}  // namespace velto
