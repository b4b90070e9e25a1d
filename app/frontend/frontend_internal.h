// Pieces of the windowed front-end: the OpenGL renderer (scene, interface, text), procedural
// textures and sprites, the SDL2_mixer sound back-end and the screenshot writer. Only
// app/frontend/*.cpp include this; the engine stays free of SDL and GL.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <epoxy/gl.h>

#include "engine/ads_sdk.h"
#include "engine/consent_sdk.h"
#include "engine/engine.h"

typedef struct _TTF_Font TTF_Font;
struct Mix_Chunk;

namespace velto::fe {

// ---------------------------------------------------------------------------------------------
// GL helpers

/// Compiles and links a vertex + fragment program; 0 with `error` set on failure.
GLuint buildProgram(const char* vs, const char* fs, std::string& error);

/// An RGBA8 texture with mipmaps, linear filtering, repeat wrap.
GLuint uploadRgba(int w, int h, const uint8_t* pixels, bool repeat = true);

/// The renderer's program sources (shaders.cpp).
namespace shaders {
extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kShadowVs;
extern const char* const kShadowFs;
extern const char* const kUiVs;
extern const char* const kUiFs;
extern const char* const kBgVs;
extern const char* const kBgFs;
extern const char* const kNavVs;
extern const char* const kNavFs;
}  // namespace shaders

// ---------------------------------------------------------------------------------------------
// Meshes made in code

struct Vertex {
  float p[3];
  float n[3];
  float uv[2];
  /// Edge marker: +1 on a tile's upper rim, -1 on its lower rim, 0 inside (drawn as bevel light).
  float edge;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;  ///< indices
};

/// Unit meshes: hex prism (corner radius 1, height 1, corners at 0, 60, ... degrees about y),
/// box 1x1x1, cylinder (diameter 1, height 1), capsule (diameter 1, height 2), sphere
/// (diameter 1), quad (1x1 in the xy plane, facing -z), plane (1x1 in the xz plane, facing +y).
/// All centred on the origin.
std::vector<Vertex> buildMesh(MeshKind kind);
/// A sphere or capsule (`kind`) of few corners, for ones drawn a few pixels across.
std::vector<Vertex> buildCoarseRound(MeshKind kind);
/// Renderer mesh slots past the MeshKind values: the coarse sphere and capsule.
inline constexpr int kCoarseSphere = 8, kCoarseCapsule = 9, kMeshSlots = 10;

// ---------------------------------------------------------------------------------------------
// Procedural textures and sprites

struct Pixmap {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

/// Texture by material texture name ("tile/plain", "tile/gloss", "tile/symbols/<id>", ...);
/// false for a name with no generator.
bool makeTexture(const std::string& name, Pixmap& out);
/// The store scene's textures ("store/floor", "store/storage", "store/sidewalk").
bool makeStoreTexture(const std::string& name, Pixmap& out);
/// World offset of a mesh's object while the walker it belongs to runs (a stride's bob):
/// the nearest Animator on it or above it with the boolean "Run" set; zero otherwise.
Vec3 motionOffset(const GameObject& o, double time);

enum class SpriteShape { Rect, Rounded, Circle, Pill, Texture, Tile };

/// How a sprite name is drawn: a shape drawn by the shader, a generated icon texture, or a
/// tile texture preview ("tile/..." names; `iconKey` is then the texture name).
/// Returns false for an unknown name (drawn as a plain rectangle).
bool classifySprite(const std::string& name, SpriteShape& shape, std::string& iconKey);
/// The icon image for an icon key (white mask or a full-colour picture such as the wheel).
bool makeIcon(const std::string& key, Pixmap& out, bool& tinted);

// ---------------------------------------------------------------------------------------------
// Text

struct TextTexture {
  GLuint tex = 0;
  int w = 0, h = 0;
  uint64_t lastUsed = 0;
  int px = 0;
  int align = 0;  ///< line alignment of multi-line text (TextAlign)
};

/// Rasterised strings keyed by text and pixel size, so steady labels are rasterised once.
class TextCache {
 public:
  bool init(const char* fontPath);
  ~TextCache();
  /// The texture of `text` at `px` pixels with lines aligned by `align` (a TextAlign); white
  /// glyphs, tinted when drawn. nullptr when nothing can be drawn.
  const TextTexture* get(const std::string& text, int px, int align, uint64_t frame);
  /// Drops textures unused for a while (call once a frame).
  void sweep(uint64_t frame);
  size_t size() const;

 private:
  TTF_Font* font(int px);
  std::string path_;
  std::unordered_map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, std::vector<TextTexture>> entries_;
};

// ---------------------------------------------------------------------------------------------
// Renderer

struct AdOverlay {
  bool active = false;
  ads::ShowSession session;
  double remaining = 0;
  double total = 0;
  bool closePressed = false;
  Vec4 closeRect{};  ///< last drawn close button, screen pixels (bottom-left origin)
};

/// The consent SDK's form while it is on screen: the player ends it with one of its buttons.
struct ConsentOverlay {
  bool active = false;
  consent::FormSession session;
  int pressed = 0;     ///< button held down: 0 none, 1 consent, 2 decline
  Vec4 consentRect{};  ///< last drawn buttons, screen pixels (bottom-left origin)
  Vec4 declineRect{};
  /// Lays the buttons out for a screen of `screen` pixels (before drawing and hit tests).
  void layout(Vec2 screen);
  /// The button at `p` (0 none, 1 consent, 2 decline).
  int hit(Vec2 p) const;
};

/// The world offset an animator on `o` or above it gives its meshes (identity for most).
Mat4 animatorPose(const Engine& e, const GameObject& o);

class Renderer {
 public:
  bool init(std::string& error);
  ~Renderer();
  /// Draws the engine's scene and interface into the off-screen target of w x h pixels.
  void draw(Engine& e, int w, int h, const AdOverlay* ad);
  /// Copies the last drawn frame to the window's framebuffer.
  void present(int windowW, int windowH);
  /// Reads the last drawn frame, rows top to bottom, RGB.
  void readPixels(std::vector<uint8_t>& rgb, int& w, int& h);
  /// Draw calls of the last frame (stats for the benchmark).
  int lastDrawCalls() const { return drawCalls_; }
  /// Multisample even on a software rasteriser (screenshot runs); VELTO_MSAA overrides.
  bool pictureQuality = false;
  /// Navigation debug view: the walkable mesh and the agents' paths over the scene (F3).
  bool navDebug = false;
  /// The consent form drawn over everything while active (owned by the front-end).
  const ConsentOverlay* consent = nullptr;

 private:
  struct Target {
    GLuint msFbo = 0, msColor = 0, msDepth = 0, fbo = 0, color = 0;
    int w = 0, h = 0, samples = 0;
  };
  struct DrawItem {
    Mat4 model;  ///< world matrix of the unit mesh, with any animator pose and walker bob
    Color color;
    float params[4];  ///< texture offset x, y; emission; edge light
    float depth;
    GLuint tex;
    int mesh;
    bool transparent, castShadow, visible;
  };
  /// What one instance of a unit mesh gets: its columns, colour and parameters.
  struct Instance {
    float m[16];
    float color[4];
    float params[4];
  };
  /// A run of instances of one mesh with one texture, drawn with one call.
  struct Batch {
    int mesh;
    GLuint tex;
    GLint first;
    GLsizei count;
  };
  struct UiCtx {
    Vec2 screen;
    float canvasScale;
    // Extra mapping of animator pops and button presses: p' = p * scale + center.
    float scale;
    Vec2 center;
  };

  void ensureTarget(int w, int h);
  GLuint texture(const std::string& name);
  GLuint icon(const std::string& key, bool& tinted);
  void collectParticles(Engine& e);
  /// Appends the items of `order` to the instance list as batches of one mesh and texture.
  void batch(const std::vector<uint32_t>& order, std::vector<Batch>& out, bool byMeshOnly);
  void uploadInstances();
  void drawBatches(const std::vector<Batch>& batches, bool textured);
  void setMeshLighting(const Mat4& viewProj, const Mat4& lightVP, Vec3 camPos, Vec3 lightDir, const Light* light);
  void drawNavDebug(Engine& e, const Mat4& viewProj);
  void drawWorldTexts(Engine& e, const Camera* cam, Vec2 screen);
  void drawCanvases(Engine& e, Vec2 screen);
  void drawUiNode(GameObject* o, const UiCtx& ctx);
  void drawAd(const AdOverlay& ad, Vec2 screen);
  void drawConsent(const ConsentOverlay& form, Vec2 screen);
  void drawBackground(Color bg);

  /// One 2D rectangle: mode 0 shape, 1 tinted mask texture, 2 colour texture.
  void rect(Vec4 r, Color c, float radius, int mode = 0, GLuint tex = 0, float softness = 1,
            int fillMethod = -1, float fill = 1);
  void text(const std::string& s, Vec4 r, float px, Color c, TextAlign align, Color outline, bool fit);
  void warnOnce(Engine& e, const std::string& what);

  GLuint meshProg_ = 0, shadowProg_ = 0, uiProg_ = 0, bgProg_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 1024;
  GLuint uiVao_ = 0, uiVbo_ = 0, emptyVao_ = 0;
  GpuMesh meshes_[kMeshSlots];
  GLuint white_ = 0;
  std::unordered_map<std::string, GLuint> textures_;
  std::unordered_map<std::string, std::pair<GLuint, bool>> icons_;
  std::unordered_set<std::string> warned_;
  TextCache textCache_;
  Target target_;
  std::vector<DrawItem> items_;
  std::vector<uint32_t> shadowOrder_, opaqueOrder_, clearOrder_, particleOrder_;
  std::vector<Instance> instances_;
  std::vector<Batch> shadowBatches_, opaqueBatches_, clearBatches_, particleBatches_;
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;  ///< instance buffer size in instances
  std::vector<Canvas*> canvases_;
  std::vector<Text*> worldTexts_;
  Vec2 screen_{};
  uint64_t frame_ = 0;
  int drawCalls_ = 0;
  // Cached uniform locations.
  struct {
    GLint viewProj, lightVP, lightDir, lightColor, ambient, camPos, tex, shadow, shadowOn;
  } mu_{};
  struct { GLint lightVP; } su_{};
  struct UiProgram {
    GLuint prog = 0;
    GLint rect, screen, color, radius, tex, softness, fill;
  };
  /// The interface program for a rectangle's mode and fill (built on first use).
  const UiProgram& uiProgram(int mode, int fillMethod);
  /// Rectangle programs by mode (0, texture, 3) and fill (none, 0, 1, 2).
  UiProgram uiPrograms_[3][4];
  const UiProgram* uiBound_ = nullptr;
  struct { GLint rect, screen, color, radius, tex, softness, fill; } uu_{};
  struct { GLint top, bottom; } bu_{};
  // Navigation debug view. The mesh buffer follows the engine's triangle list and is re-sent
  // only when the mesh changes; the path buffer and its lists keep their capacity.
  GLuint navProg_ = 0, navTriVao_ = 0, navTriVbo_ = 0, navPathVao_ = 0, navPathVbo_ = 0;
  int navMeshVersion_ = -1;
  const void* navTriData_ = nullptr;
  GLsizei navTriCount_ = 0;
  size_t navPathCapacity_ = 0;  ///< path buffer size in points
  std::vector<Vec3> navPoints_;
  std::vector<GLint> navFirsts_;
  std::vector<GLsizei> navCounts_;
  struct { GLint viewProj, offset, color, point; } nu_{};
};

// ---------------------------------------------------------------------------------------------
// Sound

/// Synthesised 16-bit stereo PCM at 44.1 kHz for a clip name; false for an unknown name
/// (the caller then uses the generic blip, "").
bool synthesize(const std::string& name, std::vector<int16_t>& out);

class MixerAudio final : public AudioBackend {
 public:
  /// Opens the audio device; false when there is none (the game then runs silently).
  bool open(Log& log);
  ~MixerAudio() override;
  void play(const AudioSource& src, const AudioClip& clip, bool oneShot) override;
  void stop(const AudioSource& src) override;
  void update(const std::vector<AudioSource*>& sources) override;

 private:
  struct Clip {
    std::vector<int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    const AudioSource* owner = nullptr;
    bool oneShot = false;
    bool loop = false;
  };
  Mix_Chunk* chunk(const std::string& name);
  bool open_ = false;
  Log* log_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Clip>> clips_;
  std::vector<Channel> channels_;
};

// ---------------------------------------------------------------------------------------------
// Screenshots

/// True for the file names screenshots may take (".png", ".ppm").
bool imagePathOk(const std::string& path);
/// Writes RGB rows (top to bottom) as PNG (".png") or binary PPM (".ppm"). Returns "" or an error.
std::string writeImage(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h);

// ---------------------------------------------------------------------------------------------
// Showcase scene

/// Registers "Frontend_Showcase": a full board with the game's look, for the benchmark and
/// for trying the renderer without the game's scenes.
void registerShowcaseScene();

}  // namespace velto::fe
