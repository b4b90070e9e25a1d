// Every engine component is registered at start-up, whether or not the program uses it.
#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"

namespace velto {

// A null pointer becomes JSON null; otherwise both keys are written, even when the texture is
// empty. FieldText<MaterialPtr>::write must give the same text as this value dumped, so a key
// added here has to be added there too.
Json FieldTraits<MaterialPtr>::to(const MaterialPtr& m) {
  if (!m) return nullptr;
  return Json{{"color", FieldTraits<Color>::to(m->color)}, {"texture", m->texture}};
}

// Builds a new Material on each call, so the result shares nothing with materials read earlier.
// Input that is not an object, null included, throws before anything is made.
MaterialPtr FieldTraits<MaterialPtr>::from(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("expected {\"color\": [r, g, b, a], \"texture\": ...}");
  auto m = std::make_shared<Material>();
  // Each key is optional: {"texture": "wood"} alone leaves the colour as Material's constructor
  // set it.
  if (j.contains("color")) m->color = FieldTraits<Color>::from(j["color"]);
  if (j.contains("texture")) m->texture = FieldTraits<std::string>::from(j["texture"]);
  return m;
}

Json FieldTraits<AudioClip>::to(const AudioClip& c) { return c.name; }
AudioClip FieldTraits<AudioClip>::from(const Json& j) { return {FieldTraits<std::string>::from(j)}; }

// The library's default object sorts its keys, so "color" precedes "texture" whatever order to()
// lists them in. An opaque red with texture wood gives
// {"color":[1.0,0.0,0.0,1.0],"texture":"wood"}, with no spaces.
void FieldText<MaterialPtr>::write(const MaterialPtr& m, TextSink& out) {  // keys in the JSON object's order
  if (!m) return out.put("null");
  out.put("{\"color\":");
  FieldText<Color>::write(m->color, out);
  out.put(",\"texture\":");
  field_text::string(m->texture, out);
  out.put('}');
}

// Only the name reaches the text, as in to(), so clips with equal names hash alike.
void FieldText<AudioClip>::write(const AudioClip& c, TextSink& out) { field_text::string(c.name, out); }

VELTO_REGISTER(MeshRenderer)
VELTO_REGISTER(Camera)
VELTO_REGISTER(Light)
VELTO_REGISTER(BlobShadow)
VELTO_REGISTER(RectTransform)
VELTO_REGISTER(Canvas)
VELTO_REGISTER(Text)
VELTO_REGISTER(Image)
VELTO_REGISTER(Button)
VELTO_REGISTER(Slider)
VELTO_REGISTER(Animator)
VELTO_REGISTER(ParticleSystem)
VELTO_REGISTER(AudioSource)
VELTO_REGISTER(Body)
VELTO_REGISTER(Collider)
VELTO_REGISTER(CharacterController)
VELTO_REGISTER(NavFloor)
VELTO_REGISTER(NavObstacle)
VELTO_REGISTER(NavAgent)

}  // namespace velto
