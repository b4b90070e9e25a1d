// What the front-end draws: meshes and their materials, cameras and the light, blob
// shadows. Headless runs keep and report them; nothing here needs a window.
#pragma once
#include <memory>
#include <string>

#include "engine/fresh.h"
#include "engine/registry.h"

namespace velto {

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

  static void reflect(auto& c) {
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

  static void reflect(auto& c) {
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
  static void reflect(auto& c) { c.field("intensity", &Light::intensity); }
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
  static void reflect(auto& c) {
    c.field("planeY", &BlobShadow::planeY).field("minHeight", &BlobShadow::minHeight);
  }
};

}  // namespace velto
