// The engine's component classes by name only, for headers that just refer to them
// (Ref<Text>, Camera*, a parameter): such a header does not need what defines them.
#pragma once
#include <memory>

namespace velto {

// rendering.h
struct Material;
using MaterialPtr = std::shared_ptr<Material>;
class MeshRenderer;
class Camera;
class Light;
class BlobShadow;
// widgets.h
class RectTransform;
class Canvas;
class Text;
class Image;
class Button;
class Slider;
// animation.h
class Animator;
class ParticleSystem;
// audio.h
struct AudioClip;
class AudioSource;
class AudioBackend;
// physics.h, navigation.h
class Body;
class Collider;
class CharacterController;
class NavFloor;
class NavObstacle;
class NavAgent;

}  // namespace velto
