// Pieces of the windowed front-end: the OpenGL renderer (scene, interface, text), procedural
// textures and sprites, the SDL2_mixer sound back-end and the screenshot writer. Only
// app/frontend/*.cpp include this; the engine stays free of SDL and GL.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <epoxy/gl.h>

#include "engine/ads_sdk.h"
#include "engine/audio.h"
#include "engine/consent_sdk.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rendering.h"
#include "engine/textures.h"
#include "engine/widgets.h"

typedef struct _TTF_Font TTF_Font;
struct Mix_Chunk;

namespace velto {
class Animator;
class ParticleSystem;
}

namespace velto::fe {

// ---------------------------------------------------------------------------------------------
// GL helpers

/// Compiles and links a vertex + fragment program; 0 with `error` set on failure.
GLuint buildProgram(const char* vs, const char* fs, std::string& error);

/// An RGBA8 texture with mipmaps, linear filtering, repeat wrap.
GLuint uploadRgba(int w, int h, const uint8_t* pixels, bool repeat = true);
/// Writes `count` items of `itemBytes` to the start of the bound array buffer, first growing it
/// (to twice the count, at least `minItems`) when it holds fewer: steady frames reallocate nothing.
void streamArray(size_t& capacity, size_t minItems, size_t itemBytes, const void* data, size_t count,
                 GLenum usage = GL_STREAM_DRAW);
template <class T>
void streamArray(size_t& capacity, size_t minItems, const std::vector<T>& items, GLenum usage = GL_STREAM_DRAW) {
  streamArray(capacity, minItems, sizeof(T), items.data(), items.size(), usage);
}
/// Calls `level(n, w, h, rgba)` for level 0 (the pixels) and each box-filtered smaller level
/// down to 1 x 1: the mip chain every generated texture gets.
void forEachMipLevel(int w, int h, const uint8_t* pixels,
                     const std::function<void(int n, int w, int h, const uint8_t* rgba)>& level);

/// The renderer's program sources (shaders.cpp).
namespace shaders {
extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kOccluderVs;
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
  /// Edge marker: +1 on a tile's upper rim, -1 on its lower rim, 0 inside (drawn as bevel light);
  /// kHexInnerCorner on the inner corners of a hex top's ring.
  float edge;
};

/// The edge marker of a hex top's inner ring corners: each lies at its rim corner's place in the
/// mesh and is moved towards the centre by the instance's top fraction when drawn (0: the centre).
inline constexpr float kHexInnerCorner = 2.0f;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;  ///< indices
};

/// Unit meshes: hex prism (corner radius 1, height 1, corners at 0, 60, ... degrees about y),
/// box 1x1x1, cylinder (diameter 1, height 1), capsule (diameter 1, height 2), sphere
/// (diameter 1), quad (1x1 in the xy plane, facing -z), plane (1x1 in the xz plane, facing +y).
/// All centred on the origin. The closed ones (all but quad and plane) wind every triangle
/// counter-clockwise seen from outside, so their back faces can be culled.
std::vector<Vertex> buildMesh(MeshKind kind);
/// A sphere or capsule (`kind`) of fewer corners (`level` 1 to kRoundLevels), for ones drawn
/// smaller on screen; the same winding as buildMesh.
std::vector<Vertex> buildCoarseRound(MeshKind kind, int level);
/// True for the meshes that enclose a volume (their back faces are never seen from outside).
bool closedMesh(MeshKind kind);
/// Coarser levels of the sphere and capsule, and the renderer's mesh slots past the MeshKind
/// values: slot kRoundSlot + 2 * (level - 1) is the sphere of that level, the next the capsule.
inline constexpr int kRoundLevels = 3, kRoundSlot = 8, kMeshSlots = kRoundSlot + 2 * kRoundLevels;

// ---------------------------------------------------------------------------------------------
// Procedural textures and sprites

struct Pixmap {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

/// Texture by material texture name ("tile/plain", "tile/gloss", "tile/symbols/<id>", ...);
/// false for a name with no generator.
bool makeTexture(const std::string& name, Pixmap& out);
/// Levels (of 255) the plain tile look darkens from its centre to its rim.
inline constexpr float kCentreShadeLevels = 22;
/// For a texture that is only that falloff ("tile/plain"), how much it darkens (0..1): the mesh
/// program computes it instead of fetching it. 0 for every other texture.
float centreShade(const std::string& name);
/// The pixels of a pattern a scene described; false for one too large or empty.
bool makePattern(const TilePattern& p, Pixmap& out);
/// The animator whose motions a mesh's object is drawn with: the nearest on it or above it.
const Animator* poseAnimator(const GameObject& o);
/// World offset the motions of `an` give at game time `time` (zero without an animator).
Vec3 drawnOffset(const Animator* an, double time);

/// Makes the textures and icons the game's scenes use on a worker thread (at the lowest
/// priority), started before the window opens; the renderer takes each when it first needs it,
/// making it itself if the worker has not begun it, waiting only for one being made.
class PictureWorker {
 public:
  void start();
  ~PictureWorker();
  /// The picture made ahead for a texture name or (icon) an icon key; nullptr when it is not
  /// one of them or has no generator. Main thread only.
  const Pixmap* get(const std::string& name, bool icon, bool& tinted);
  /// Frees a picture once it is uploaded and will not be asked for again.
  void release(const std::string& name, bool icon);
  /// The pictures it makes, in their order (fixed once started): a key and whether it is an icon.
  size_t count() const { return items_.size(); }
  const std::string& name(size_t i) const { return items_[i].name; }
  bool isIcon(size_t i) const { return items_[i].icon; }
  /// Whether picture `i` is made (get() then returns at once). Main thread only.
  bool made(size_t i);

 private:
  enum class State { Waiting, Making, Made };
  struct Item {
    std::string name;
    bool icon = false;
    Pixmap pixels;
    bool tinted = true, ok = false;
    State state = State::Waiting;  ///< guarded by mutex_
  };
  static void make(Item& it);
  std::vector<Item> items_;  ///< fixed before the worker starts
  std::mutex mutex_;
  std::condition_variable ready_;
  std::thread worker_;
};

enum class SpriteShape { Rect, Rounded, Circle, Pill, Texture, Tile };

/// How a sprite name is drawn: a shape drawn by the shader, a generated icon texture, or a
/// tile texture preview ("tile/..." names; `iconKey` is then the texture name).
/// Returns false for an unknown name (drawn as a plain rectangle).
bool classifySprite(const std::string& name, SpriteShape& shape, std::string& iconKey);
/// The icon image for an icon key (white mask or a full-colour picture such as the wheel).
bool makeIcon(const std::string& key, Pixmap& out, bool& tinted);

// ---------------------------------------------------------------------------------------------
// Interface atlas and text

/// Where an image or a label lies in the interface atlas.
struct AtlasRegion {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< texture coordinates; v0 is the image's top row
  float maxLod = 0;  ///< mip levels the region has (0: drawn from the top level only)
  int w = 0, h = 0;  ///< pixels
};

/// Every image and label the interface draws, in one texture, so the whole interface needs no
/// texture change: the top rows hold the 128 x 128 images (icons, tile previews) with their mip
/// chains, the rest the rasterised labels, packed in shelves and cleared when full.
class UiAtlas {
 public:
  static constexpr int kSize = 1024, kSlot = 128, kImageRows = 3, kLabelTop = kImageRows * kSlot;
  bool init();
  ~UiAtlas();
  GLuint texture() const { return tex_; }
  /// Adds a kSlot x kSlot image with its mip chain; false for another size or a full layer.
  bool addImage(const Pixmap& p, AtlasRegion& out);
  /// Places w x h RGBA pixels (with a clear border of one pixel) in the label rows; false when
  /// they are full (clearLabels, then try again) or the label is larger than all of them.
  bool addLabel(int w, int h, const uint8_t* rgba, AtlasRegion& out);
  /// Forgets every label (their regions are reused).
  void clearLabels();

 private:
  GLuint tex_ = 0;
  int images_ = 0;
  int shelfX_ = 0, shelfY_ = kLabelTop, shelfH_ = 0;
  std::vector<uint8_t> padded_;
};

struct TextTexture {
  AtlasRegion region;
  int w = 0, h = 0;
  uint64_t lastUsed = 0;
  int px = 0;
  int align = 0;  ///< line alignment of multi-line text (TextAlign)
  bool drawn = false;  ///< false for a string that rasterised to nothing
};

/// Rasterised strings keyed by text and pixel size, so steady labels are rasterised once;
/// their pixels live in the interface atlas.
class TextCache {
 public:
  bool init(const char* fontPath, UiAtlas* atlas);
  ~TextCache();
  /// The label of `text` at `px` pixels with lines aligned by `align` (a TextAlign); white
  /// glyphs, tinted when drawn. nullptr when nothing can be drawn; `full` is set when the
  /// atlas had no room (the caller clears it and draws the frame's labels again).
  const TextTexture* get(const std::string& text, int px, int align, uint64_t frame, bool& full);
  /// Drops labels unused for a while (call once a frame).
  void sweep(uint64_t frame);
  /// Forgets every label (after the atlas's labels were cleared).
  void clear() { entries_.clear(); }
  size_t size() const;

 private:
  TTF_Font* font(int px);
  std::string path_;
  UiAtlas* atlas_ = nullptr;
  /// One face set to each size in turn: a face of its own per size would make FreeType's
  /// hinter study the font again for every size (a third of the first frame's labels).
  TTF_Font* face_ = nullptr;
  int facePx_ = 0;
  std::unordered_map<std::string, std::vector<TextTexture>> entries_;
  std::vector<uint8_t> pixels_;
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

class Renderer {
 public:
  bool init(std::string& error);
  ~Renderer();
  /// Draws the engine's scene and interface into the frame of w x h pixels: the window's own
  /// back buffer when drawing to the window, an off-screen target otherwise.
  void draw(Engine& e, int w, int h, const AdOverlay* ad);
  /// Copies the last drawn frame to the window's framebuffer (nothing to do when it was drawn there).
  void present(int windowW, int windowH);
  /// Reads the last drawn frame, rows top to bottom, RGB (before the swap when drawn to the window).
  void readPixels(std::vector<uint8_t>& rgb, int& w, int& h);
  /// True when frames are drawn straight into the window's back buffer.
  bool drawsToWindow() const { return target_.w > 0 && target_.fbo == 0; }
  /// Draw calls of the last frame (stats for the benchmark).
  int lastDrawCalls() const { return drawCalls_; }
  /// Prepares one piece of what a scene not shown yet would otherwise stop its first frame
  /// for: a mesh program, the driver's own routines for a program in one pass's state (llvmpipe
  /// compiles a triangle set-up routine per context for each, which no cache keeps), or a
  /// texture the worker made (uploaded). The pass states are prepared by a draw that covers no
  /// pixel. Call after a frame is shown, before the next is drawn (the next frame clears the
  /// window); a shown window only. False once nothing is left.
  bool warmStep();
  /// Multisample even on a software rasteriser (screenshot runs); VELTO_MSAA overrides.
  bool pictureQuality = false;
  /// The window is shown: a frame without multisampling is drawn straight into its back buffer
  /// (no off-screen target to fill, resolve and copy).
  bool toWindow = false;
  /// Navigation debug view: the walkable mesh and the agents' paths over the scene (F3).
  bool navDebug = false;
  /// The consent form drawn over everything while active (owned by the front-end).
  const ConsentOverlay* consent = nullptr;
  /// Pictures made ahead (owned by the front-end); nullptr: each is made when first drawn.
  PictureWorker* pictures = nullptr;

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
    bool mirrored;  ///< the matrix turns the winding round
    bool still;     ///< a shadow caster whose matrix has not changed for a while
    uint64_t order;  ///< creation number of its object: ties are drawn in the objects' order
    /// Hex prisms: how far out the top's ring begins (0: the whole top; more where the prism
    /// lying on it hides the inside, see coverTops).
    float top;
  };
  /// What the renderer keeps of one mesh renderer between frames, in the order of the
  /// engine's live list: the world matrix is read again only when the object's placement
  /// stamp, its animator's offset or the renderer's own values change.
  struct Part {
    const MeshRenderer* mr = nullptr;
    ObjectId id;  ///< the renderer's identity (addresses are reused)
    const GameObject* owner = nullptr;
    uint64_t ownerSerial = 0;
    uint64_t stamp = ~0ull;        ///< placement stamp `world` was read at
    uint64_t animEpoch = ~0ull;    ///< component epoch `anim` was found at
    const Animator* anim = nullptr;  ///< nearest animator on the object or above it
    Mat4 world;                    ///< the object's local-to-world matrix
    // The inputs `model` was made from.
    Vec3 offset{}, size{}, center{};
    MeshKind mesh = MeshKind::None;
    bool valid = false;
    bool mirrored = false;
    float radius = 0, across = 0;  ///< bounding radius (x 1.2) and round radius across, world units
    Mat4 model;
    const Material* mat = nullptr;
    const std::string* texName = nullptr;  ///< key in textures_ (nullptr: no texture)
    GLuint tex = 0;
    bool moved = true;      ///< `model` changed since the last frame it was drawn as a caster
    uint64_t seen = 0;      ///< last frame drawn as a shadow caster
    uint32_t stillFor = 0;  ///< frames its matrix stayed the same as a caster
  };
  /// One sort entry: the order's keys packed, then the creation order of the owner and the item.
  struct SortKey {
    uint64_t key, tie;
    bool operator<(const SortKey& o) const { return key != o.key ? key < o.key : tie < o.tie; }
  };
  /// What one instance of a unit mesh gets: its columns, colour and parameters.
  struct Instance {
    float m[16];
    float color[4];
    float params[4];
    float top;  ///< a hex top's ring inner corners, as a fraction of the way to the rim
  };
  /// A run of instances of one mesh with one texture, drawn with one call.
  struct Batch {
    int mesh;
    GLuint tex;
    GLint first;
    GLsizei count;
    bool mirrored;
    /// The view depth of its first (in the opaque pass: its nearest) part.
    float nearest;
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
  /// The atlas region of an icon (nullptr for an unknown key) and whether it is a tinted mask.
  const AtlasRegion* icon(const std::string& key, bool& tinted);
  /// The atlas region of a texture's picture, for interface previews (nullptr when none).
  const AtlasRegion* picture(const std::string& name);
  /// Generates and uploads every texture and icon the game's scenes use, and runs each
  /// program once in every state it is drawn with, so no scene's first frame waits for them.
  void prepare();
  void collectParticles(Engine& e);
  /// Appends the items of `order` to the instance list as batches of one mesh and texture.
  /// `hidden`: an item of the same mesh and matrix as the one before it is left out (drawn
  /// with the strict depth test it would change no pixel).
  void batch(const std::vector<uint32_t>& order, std::vector<Batch>& out, bool byMeshOnly, bool hidden = false);
  void uploadInstances();
  /// Draws batches; `cull` leaves out the back faces of closed meshes, seen through `viewProj`.
  void drawBatches(const std::vector<Batch>& batches, bool textured, bool cull, const Mat4& viewProj);
  /// The lit scene: shadow map (when its casters changed), opaque meshes, sky, blended meshes.
  void drawScene(Engine& e, const Camera* cam, const Mat4& viewProj, Vec3 lightDir, const Light* light, Vec3 lo,
                 Vec3 hi);
  uint64_t shadowHash(const Mat4& lightVP, const std::vector<Batch>& batches) const;
  /// Lines parts_ up with the engine's live mesh renderers (after components came or went).
  void matchParts(Engine& e);
  /// Frames the part has kept its matrix as a shadow caster (0 when it changed or is new).
  uint32_t stillFor(Part& p);
  /// Sets the top fraction of the opaque hex prisms in view whose top's inside is hidden from
  /// the camera by the prism lying on it (a tile on a tile or on a cell): no ray through the
  /// seam between them reaches it. The inside is then not drawn at all, where the depth test
  /// would have thrown every pixel of it away after rasterising it.
  void coverTops(const Camera& cam);
  /// Sorts `order` by itemKey_ and itemTie_ (filled by the caller); `list` names the order
  /// (0 to 3), whose last input and result are kept.
  void sortOrder(std::vector<uint32_t>& order, int list);
  /// Draws the shadow maps whose casters changed: the still casters' (kept between frames) and,
  /// while casters move, a copy of it with them drawn over; sets the map the frame samples.
  void drawShadowMaps(const Mat4& lightVP);
  void setMeshLighting(const Mat4& viewProj, const Mat4& lightVP, Vec3 camPos, Vec3 lightDir, const Light* light,
                       bool shadowOn);
  void drawNavDebug(Engine& e, const Mat4& viewProj);
  void drawWorldTexts(Engine& e, const Camera* cam, Vec2 screen);
  void drawCanvases(Engine& e, Vec2 screen);
  /// Builds the frame's interface quads (labels rasterised into the atlas as needed).
  void buildUi(Engine& e, const Camera* cam, const AdOverlay* ad);
  /// Draws the interface quads from `first` on with one call.
  void drawUi(size_t first);
  /// Binds the interface atlas to texture units 0 and 1 (false: unbinds both).
  void bindUiTextures(bool on);
  void drawUiNode(GameObject* o, const UiCtx& ctx);
  void drawAd(const AdOverlay& ad, Vec2 screen);
  void drawConsent(const ConsentOverlay& form, Vec2 screen);
  void drawBackground(Color bg);
  /// Pass states warmStep prepares: bits of drawnStates_.
  enum WarmState : int {
    kWarmShadow = 0, kWarmSky, kWarmOccluder, kWarmUi,              // kWarmUi + interface kind
    kWarmOpaque = kWarmUi + 5, kWarmClear = kWarmOpaque + 6,        // + mesh variant
    kWarmBuild = kWarmClear + 6, kWarmStates = kWarmBuild + 6       // building a mesh program
  };
  /// Draws in pass state `s` what covers no pixel; false when its program is missing.
  bool warmDraw(int s);
  /// Pass states some frame has drawn in (or warmStep prepared), a bit each.
  uint32_t drawnStates_ = 0;
  int warmNext_ = 0;       ///< the next entry of warmStep's order
  size_t warmPicture_ = 0;  ///< the next of the picture worker's pictures to upload
  /// Corners for the warm draws: all at one point, so no triangle has an area.
  GLuint warmVbo_ = 0, warmMeshVao_ = 0, warmUiVao_ = 0, warmOccluderVao_ = 0;

  /// One 2D rectangle: mode 0 shape, 1 tinted mask image, 2 colour image, 3 shape over an image.
  void rect(Vec4 r, Color c, float radius, int mode = 0, const AtlasRegion* img = nullptr, float softness = 1,
            int fillMethod = -1, float fill = 1);
  /// A label rasterised at `px` pixels, drawn `scale` times that size in `r`.
  void text(const std::string& s, Vec4 r, float px, Color c, TextAlign align, Color outline, bool fit,
            float scale = 1);
  void warnOnce(Engine& e, const std::string& what);

  /// The mesh programs by variant: the material's look (kMeshPlain: none, kMeshFetched: its
  /// texture, kMeshShaded: the plain tile falloff computed), plus kMeshEdges for the tile rims
  /// (hex prisms only). Built when a frame first needs them.
  static constexpr int kMeshPlain = 0, kMeshFetched = 1, kMeshShaded = 2, kMeshEdges = 3, kMeshVariants = 6;
  GLuint meshProgs_[kMeshVariants] = {};
  bool meshProgFailed_[kMeshVariants] = {};
  std::string meshProgError_;
  /// Textures drawn by the kMeshShaded programs (centreShade above 0).
  std::vector<GLuint> shadedTex_;
  int meshVariant(const Batch& b) const;
  /// Builds the programs `needed` (a bit per variant) that are not built yet.
  void buildMeshPrograms(unsigned needed);
  GLuint shadowProg_ = 0, bgProg_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 1024;
  /// What the shadow map holds: a hash of its casters and the light's box (redrawn on change).
  uint64_t shadowKey_ = 0;
  /// Still casters' shadow map, kept while they and the light's box stay; the map above is then
  /// a copy of it with the moving casters drawn over (copied in memory: no pass).
  GLuint stillFbo_ = 0, stillTex_ = 0;
  uint64_t stillKey_ = 0;
  GLuint shownShadow_ = 0;  ///< the map the frame samples
  /// Texels of the moving map the last moving casters may have drawn over the still map's
  /// copy: x, y, width, height (width 0: none).
  int movingRect_[4] = {};
  bool splitShadows_ = false;  ///< the driver copies textures (ARB_copy_image)
  std::vector<Part> parts_;
  uint64_t partsEpoch_ = ~0ull;  ///< component epoch parts_ was matched at
  size_t partsCount_ = 0;        ///< live renderers parts_ was matched with
  std::vector<uint64_t> itemKey_, itemTie_;  ///< the current sort's keys by item
  std::vector<SortKey> sortBuf_;
  std::vector<SortKey> topSpots_;  ///< coverTops: hex prisms by place on the ground, then height
  struct SortMemo {
    std::vector<SortKey> in;
    std::vector<uint32_t> out;
  };
  SortMemo sortMemo_[4];
  /// Items already drawn in a pass, by mesh and matrix (open addressing, item index + 1).
  std::vector<uint32_t> seenCopies_;
  GLuint uiVao_ = 0, uiVbo_ = 0, emptyVao_ = 0;
  GpuMesh meshes_[kMeshSlots];
  GLuint white_ = 0;
  std::unordered_map<std::string, GLuint> textures_;
  struct Icon {
    AtlasRegion region;
    bool tinted = true, ok = false;
  };
  std::unordered_map<std::string, Icon> icons_;
  std::unordered_map<std::string, Icon> pictures_;
  std::unordered_set<std::string> warned_;
  /// How each sprite name is drawn, classified once (the names are few and steady).
  struct SpriteLook {
    SpriteShape shape = SpriteShape::Rect;
    std::string key;
  };
  std::unordered_map<std::string, SpriteLook> spriteLooks_;
  UiAtlas atlas_;
  TextCache textCache_;
  /// One interface rectangle as the interface program takes it (one instance each).
  struct UiQuad {
    float rect[4];    ///< screen pixels: x, y (bottom-left), width, height
    float color[4];
    float uv[4];      ///< atlas region: u0, v0 (top), u1, v1; for shapes, the piece drawn (0..1 of the rect)
    float shape[4];   ///< corner radius, edge softness, fill amount, unused
    float mode[4];    ///< mode, fill method (-1 none), highest mip level, 1 for a shape's solid inside
  };
  std::vector<UiQuad> uiQuads_;
  /// Solid insides of opaque interface shapes (x, y, width, height): the scene under them is hidden.
  std::vector<Vec4> uiOccluders_;
  GLuint occluderProg_ = 0, occluderVao_ = 0, occluderVbo_ = 0;
  GLint occluderScreen_ = -1;
  size_t occluderCapacity_ = 0;
  /// Occluders smaller than this (pixels) are not worth a place in the depth pass.
  static constexpr float kOccluderMinArea = 32 * 32;
  void drawUiOccluders();
  size_t uiCover_ = 0;     ///< first quad drawn: the one after the last opaque one covering the screen, or 0
  bool uiCovered_ = false; ///< an opaque quad hides the scene; the frame is cleared to its colour
  Color uiCoverColor_{};
  bool atlasFull_ = false; ///< a label found no room this build
  GLuint uiInstVbo_ = 0;
  size_t uiCapacity_ = 0;  ///< interface instance buffer size in quads
  /// Interface programs by kind: plain shapes, plain images, everything else (fills, shape
  /// over image), flat colour, plain labels (images without mip levels).
  static constexpr int kUiKinds = 5;
  /// Shapes whose solid inside is at least this many pixels are drawn in pieces (see rect()).
  static constexpr float kSolidInsideMinArea = 200 * 200;
  /// Samples the atlas's top level alone (labels), bound beside the atlas on unit 1.
  GLuint labelSampler_ = 0;
  GLuint uiProgs_[kUiKinds] = {};
  struct { GLint screen, atlas; } uu_[kUiKinds]{};
  /// The frame's rectangles regrouped by program, in an order that draws the same picture.
  struct UiBatch {
    int kind;
    float x0, y0, x1, y1;  ///< bounds of its rectangles
    size_t first, count;
  };
  std::vector<UiBatch> uiBatches_;
  std::vector<uint32_t> uiBatchOf_;
  std::vector<UiQuad> uiSorted_;
  Target target_;
  std::vector<DrawItem> items_;
  std::vector<uint32_t> shadowOrder_, opaqueOrder_, clearOrder_, particleOrder_, movingShadowOrder_;
  std::vector<Instance> instances_;
  std::vector<Batch> shadowBatches_, opaqueBatches_, clearBatches_, particleBatches_, movingShadowBatches_;
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;  ///< instance buffer size in instances
  std::vector<Canvas*> canvases_;
  std::vector<const ParticleSystem*> bursts_;
  std::vector<Text*> worldTexts_;
  Vec2 screen_{};
  uint64_t frame_ = 0;
  int drawCalls_ = 0;
  // Cached uniform locations.
  struct MeshUniforms {
    GLint viewProj, lightVP, lightDir, lightColor, ambient, camPos, tex, shadow, shadowOn;
  } meshUs_[kMeshVariants]{};
  struct { GLint lightVP; } su_{};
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
  /// Starts making the music loops on a worker (once the first frame is on screen: a loop
  /// asked for before then starts when it is made).
  void startMusic();
  ~MixerAudio() override;
  void play(const AudioSource& src, const AudioClip& clip, bool oneShot) override;
  void stop(const AudioSource& src) override;
  void update(const std::vector<AudioSource*>& sources) override;

 private:
  struct Clip {
    std::shared_ptr<const std::vector<int16_t>> pcm;  ///< shared by names of one piece
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    const AudioSource* owner = nullptr;
    bool oneShot = false;
    bool loop = false;
  };
  /// A loop asked for while its clip was still being made; started when the clip is ready.
  struct Pending {
    const AudioSource* src;
    std::string name;
  };
  Mix_Chunk* chunk(const std::string& name);
  /// Moves the music the worker has made into clips_; true when all of it is in.
  bool collectMusic();
  void start(const AudioSource& src, Mix_Chunk* c, bool oneShot);
  bool open_ = false;
  Log* log_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Clip>> clips_;
  std::vector<Channel> channels_;
  // The music loops take long to synthesise: a worker makes them once the first frame is on
  // screen, so no scene's first frame waits for its music nor shares the cores with it.
  std::thread musicWorker_;
  std::mutex musicMutex_;
  std::vector<std::pair<std::string, std::shared_ptr<const std::vector<int16_t>>>> musicMade_;  ///< guarded by musicMutex_
  bool musicDone_ = false;                                               ///< guarded by musicMutex_
  bool musicCollected_ = false;
  std::vector<Pending> pending_;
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
