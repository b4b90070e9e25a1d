// The OpenGL 3.3 renderer: a soft-shadowed lit scene from the main camera, then world-space
// labels, the interface canvases and the ad overlay, all into an off-screen multisampled
// target that is shown in the window and read back for screenshots. The programs' sources
// are in shaders.cpp, the interface drawing in interface_draw.cpp.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/frontend/frontend_internal.h"
#include "app/frontend/hex_cover.h"
#include "engine/ads_sdk.h"
#include "engine/animation.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "engine/widgets.h"

namespace velto::fe {

namespace {

// The engine's point lists go to the GPU as they are.
static_assert(sizeof(Vec3) == 3 * sizeof(float));

Mat4 scaleTranslate(Vec3 t, Vec3 s) {
  Mat4 m;
  m.at(0, 0) = s.x; m.at(1, 1) = s.y; m.at(2, 2) = s.z;
  m.at(0, 3) = t.x; m.at(1, 3) = t.y; m.at(2, 3) = t.z;
  return m;
}

Vec3 meshScale(const MeshRenderer& mr) {
  Vec3 s = mr.size;
  switch (mr.mesh) {
    case MeshKind::HexPrism: return {s.x, s.y, s.x};
    case MeshKind::Capsule: return {s.x, s.y * 0.5f, s.z};
    case MeshKind::Plane: return {s.x, 1, s.z};
    case MeshKind::Quad: return {s.x, s.y, 1};
    default: return s;
  }
}

// World units around the seen casters whose shadows may still fall into view.
constexpr float kShadowMargin = 3.0f;
// Casters larger than this (world radius) do not set the shadow map's extent.
constexpr float kShadowFitRadius = 8.0f;
// Radius on screen, pixels, below which spheres and capsules take each coarser level: a
// software rasteriser pays for every corner and every small triangle, the silhouette stays
// within about half a pixel of the full mesh's.
constexpr float kRoundBelowPx[kRoundLevels] = {32.0f, 14.0f, 6.0f};
// Frames a caster's matrix must stay the same before it joins the cached still shadow map
// (each caster joining or leaving redraws that map).
constexpr uint32_t kStillFrames = 30;
// World grid the shadow box snaps out to: casters moving inside it keep the still map.
constexpr float kShadowGrid = 1.0f;

// Negative for a matrix that mirrors what it maps (its points' winding turns round).
float determinant(const Mat4& m) {
  auto a = [&](int r, int c) { return m.at(r, c); };
  const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1), s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3), s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3), s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3), c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2), c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2), c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

uint32_t hash32(uint32_t x) {
  x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
  return x;
}

}  // namespace

void Renderer::buildMeshPrograms(unsigned needed) {
  for (int v = 0; v < kMeshVariants; ++v) {
    if (!(needed & (1u << v)) || meshProgs_[v] || meshProgFailed_[v]) continue;
    const int look = v % kMeshEdges;
    const std::string head = "#version 330 core\n#define LOOK " + std::to_string(look) + "\n#define EDGES " +
                             (v >= kMeshEdges ? "1" : "0") + "\n#define CENTRE_SHADE (" +
                             std::to_string(static_cast<int>(kCentreShadeLevels)) + ".0 / 255.0)\n";
    std::string error;
    const GLuint p = buildProgram((head + shaders::kMeshVs).c_str(), (head + shaders::kMeshFs).c_str(), error);
    if (!p) {
      // Parts needing it are left out; the rest of the frame is drawn.
      meshProgFailed_[v] = true;
      meshProgError_ = error;
      if (Engine* e = Engine::current()) warnOnce(*e, "renderer: mesh program " + std::to_string(v) + ": " + error);
      continue;
    }
    meshProgs_[v] = p;
    auto L = [&](const char* n) { return glGetUniformLocation(p, n); };
    meshUs_[v] = {L("uViewProj"), L("uLightVP"), L("uLightDir"), L("uLightColor"), L("uAmbient"),
                  L("uCamPos"),   L("uTex"),     L("uShadow"),   L("uShadowOn")};
  }
}

int Renderer::meshVariant(const Batch& b) const {
  const int look = b.tex == white_ ? kMeshPlain
                   : std::find(shadedTex_.begin(), shadedTex_.end(), b.tex) != shadedTex_.end() ? kMeshShaded
                                                                                              : kMeshFetched;
  return look + (b.mesh == static_cast<int>(MeshKind::HexPrism) ? kMeshEdges : 0);
}

bool Renderer::init(std::string& error) {
  // The mesh programs are built as frames need them; the plain one now, so that a driver that
  // cannot build them is found at start.
  buildMeshPrograms(1u << kMeshPlain);
  if (!meshProgs_[kMeshPlain]) {
    error = "mesh program: " + meshProgError_;
    return false;
  }
  shadowProg_ = buildProgram(shaders::kShadowVs, shaders::kShadowFs, error);
  occluderProg_ = shadowProg_ ? buildProgram(shaders::kOccluderVs, shaders::kShadowFs, error) : 0;
  GLuint uiOk = occluderProg_;
  for (int k = 0; k < kUiKinds && uiOk; ++k) {
    const std::string fs = "#version 330 core\n#define KIND " + std::to_string(k) + "\n" + shaders::kUiFs;
    uiOk = uiProgs_[k] = buildProgram(shaders::kUiVs, fs.c_str(), error);
    if (!uiOk) error = "interface program: " + error;
  }
  bgProg_ = uiOk ? buildProgram(shaders::kBgVs, shaders::kBgFs, error) : 0;
  navProg_ = bgProg_ ? buildProgram(shaders::kNavVs, shaders::kNavFs, error) : 0;
  if (!navProg_) return false;
  auto L = [&](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  su_ = {L(shadowProg_, "uLightVP")};
  bu_ = {L(bgProg_, "uTop"), L(bgProg_, "uBottom")};
  occluderScreen_ = L(occluderProg_, "uScreen");
  for (int k = 0; k < kUiKinds; ++k) uu_[k] = {L(uiProgs_[k], "uScreen"), L(uiProgs_[k], "uAtlas")};
  glGenSamplers(1, &labelSampler_);
  glSamplerParameteri(labelSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(labelSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(labelSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(labelSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  nu_ = {L(navProg_, "uViewProj"), L(navProg_, "uOffset"), L(navProg_, "uColor"), L(navProg_, "uPoint")};

  glGenBuffers(1, &instanceVbo_);
  for (int k = 1; k < kMeshSlots; ++k) {
    const int level = k >= kRoundSlot ? (k - kRoundSlot) / 2 + 1 : 0;
    std::vector<Vertex> corners =
        level ? buildCoarseRound((k - kRoundSlot) % 2 ? MeshKind::Capsule : MeshKind::Sphere, level)
              : buildMesh(static_cast<MeshKind>(k));
    // Shared corners drawn by index: a software rasteriser then shades each corner once.
    std::vector<Vertex> v;
    std::vector<uint16_t> index;
    {
      std::unordered_map<std::string, uint16_t> seen;
      for (const Vertex& c : corners) {
        std::string key(reinterpret_cast<const char*>(&c), sizeof c);
        auto [it, fresh] = seen.emplace(key, static_cast<uint16_t>(v.size()));
        if (fresh) v.push_back(c);
        index.push_back(it->second);
      }
    }
    GpuMesh& m = meshes_[k];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index.size() * sizeof(uint16_t)), index.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, edge)));
    // Instance attributes: pointed at each batch's run of the instance buffer when drawn.
    for (GLuint a = 4; a <= 10; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    m.count = static_cast<GLsizei>(index.size());
  }
  // The interface: one instance of five vec4s per rectangle, its corners from the vertex index.
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiInstVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiInstVbo_);
  for (GLuint a = 0; a < 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), reinterpret_cast<void*>(a * 4 * sizeof(float)));
    glVertexAttribDivisor(a, 1);
  }
  glGenVertexArrays(1, &occluderVao_);
  glGenBuffers(1, &occluderVbo_);
  glBindVertexArray(occluderVao_);
  glBindBuffer(GL_ARRAY_BUFFER, occluderVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
  glVertexAttribDivisor(0, 1);
  glGenVertexArrays(1, &emptyVao_);
  GLuint* navBuffers[2][2] = {{&navTriVao_, &navTriVbo_}, {&navPathVao_, &navPathVbo_}};
  for (auto& [vao, vbo] : navBuffers) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  }
  glBindVertexArray(0);

  const uint8_t whitePx[4] = {255, 255, 255, 255};
  white_ = uploadRgba(1, 1, whitePx);

  for (auto [tex, fbo] : {std::pair{&shadowTex_, &shadowFbo_}, std::pair{&stillTex_, &stillFbo_}}) {
    glGenTextures(1, tex);
    glBindTexture(GL_TEXTURE_2D, *tex);
    // 16 bits: a step is far below the lookup's offset, and llvmpipe fetches the half-size map
    // with plain loads instead of gathers that wait on memory (an eighth of a board's frame).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Beyond the map lies the far depth: a lookup there compares lit.
    const float farDepth[4] = {1, 1, 1, 1};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farDepth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shownShadow_ = stillTex_;
  splitShadows_ = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
  if (const char* v = std::getenv("VELTO_SPLIT_SHADOWS")) splitShadows_ = splitShadows_ && std::atoi(v) != 0;
  parts_.reserve(4096);

  if (!atlas_.init()) {
    error = "cannot make the interface atlas";
    return false;
  }
  if (!textCache_.init("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", &atlas_)) {
    error = "cannot open the font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf (package fonts-dejavu-core)";
    return false;
  }
  items_.reserve(4096);
  for (auto* v : {&shadowOrder_, &movingShadowOrder_, &opaqueOrder_, &clearOrder_, &particleOrder_}) v->reserve(4096);
  instances_.reserve(8192);
  for (auto* v : {&itemKey_, &itemTie_}) v->reserve(8192);
  sortBuf_.reserve(8192);
  topSpots_.reserve(8192);
  for (SortMemo& m : sortMemo_) {
    m.in.reserve(8192);
    m.out.reserve(8192);
  }
  seenCopies_.resize(8192);
  bursts_.reserve(64);
  for (auto* b : {&shadowBatches_, &movingShadowBatches_, &opaqueBatches_, &clearBatches_, &particleBatches_}) b->reserve(256);
  uiQuads_.reserve(2048);
  uiSorted_.reserve(2048);
  uiBatchOf_.reserve(2048);
  uiBatches_.reserve(64);
  canvases_.reserve(16);
  worldTexts_.reserve(64);
  navPoints_.reserve(1024);
  navFirsts_.reserve(64);
  navCounts_.reserve(64);
  return true;
}

Renderer::~Renderer() {
  for (auto& m : meshes_) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
  }
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t);
  for (GLuint b : {navTriVbo_, navPathVbo_, instanceVbo_, uiInstVbo_, occluderVbo_, warmVbo_}) if (b) glDeleteBuffers(1, &b);
  for (GLuint a : {navTriVao_, navPathVao_, uiVao_, occluderVao_, emptyVao_, warmMeshVao_, warmUiVao_, warmOccluderVao_})
    if (a) glDeleteVertexArrays(1, &a);
  GLuint progs[] = {shadowProg_, occluderProg_, bgProg_, navProg_};
  for (GLuint p : progs) if (p) glDeleteProgram(p);
  for (GLuint p : meshProgs_) if (p) glDeleteProgram(p);
  for (GLuint p : uiProgs_) if (p) glDeleteProgram(p);
  for (GLuint f : {shadowFbo_, stillFbo_}) if (f) glDeleteFramebuffers(1, &f);
  for (GLuint t : {shadowTex_, stillTex_}) if (t) glDeleteTextures(1, &t);
  if (target_.msFbo) glDeleteFramebuffers(1, &target_.msFbo);
  if (target_.fbo) glDeleteFramebuffers(1, &target_.fbo);
  if (target_.msColor) glDeleteRenderbuffers(1, &target_.msColor);
  if (target_.msDepth) glDeleteRenderbuffers(1, &target_.msDepth);
  if (target_.color) glDeleteTextures(1, &target_.color);
  if (white_) glDeleteTextures(1, &white_);
  if (labelSampler_) glDeleteSamplers(1, &labelSampler_);
}

void Renderer::warnOnce(Engine& e, const std::string& what) {
  if (warned_.insert(what).second) e.log.warning(what);
}

GLuint Renderer::texture(const std::string& name) {
  if (name.empty()) return white_;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  Pixmap p;
  GLuint t = white_;
  bool tinted = true;
  const Pixmap* ahead = pictures ? pictures->get(name, false, tinted) : nullptr;
  if (ahead || makeTexture(name, p)) {
    const Pixmap& px = ahead ? *ahead : p;
    t = uploadRgba(px.w, px.h, px.rgba.data());
    if (centreShade(name) > 0) shadedTex_.push_back(t);
    // Tile looks are also shown as interface previews (picture()); the rest is done with.
    if (ahead && name.rfind("tile/", 0) != 0) pictures->release(name, false);
  } else if (Engine* e = Engine::current()) {
    warnOnce(*e, "renderer: no texture named \"" + name + "\"; drawn plain white");
  }
  textures_.emplace(name, t);
  return t;
}

const AtlasRegion* Renderer::icon(const std::string& key, bool& tinted) {
  auto it = icons_.find(key);
  if (it == icons_.end()) {
    Icon ic;
    Pixmap p;
    if (const Pixmap* ahead = pictures ? pictures->get(key, true, ic.tinted) : nullptr) {
      ic.ok = atlas_.addImage(*ahead, ic.region);
      pictures->release(key, true);
    }
    else if (makeIcon(key, p, ic.tinted))
      ic.ok = atlas_.addImage(p, ic.region);
    it = icons_.emplace(key, ic).first;
  }
  tinted = it->second.tinted;
  return it->second.ok ? &it->second.region : nullptr;
}

const AtlasRegion* Renderer::picture(const std::string& name) {
  auto it = pictures_.find(name);
  if (it == pictures_.end()) {
    Icon pic;
    Pixmap p;
    bool tinted = true;
    if (const Pixmap* ahead = pictures ? pictures->get(name, false, tinted) : nullptr)
      pic.ok = atlas_.addImage(*ahead, pic.region);
    else if (makeTexture(name, p))
      pic.ok = atlas_.addImage(p, pic.region);
    it = pictures_.emplace(name, pic).first;
  }
  return it->second.ok ? &it->second.region : nullptr;
}

void Renderer::ensureTarget(int w, int h) {
  if (target_.w == w && target_.h == h) return;
  if (target_.msFbo) glDeleteFramebuffers(1, &target_.msFbo);
  if (target_.fbo) glDeleteFramebuffers(1, &target_.fbo);
  if (target_.msColor) glDeleteRenderbuffers(1, &target_.msColor);
  if (target_.msDepth) glDeleteRenderbuffers(1, &target_.msDepth);
  if (target_.color) glDeleteTextures(1, &target_.color);
  // Multisampling is cheap on a GPU and halves the frame rate of a software rasteriser, where
  // only pictures (screenshots) get it by default.
  const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = glRenderer && (std::strstr(glRenderer, "llvmpipe") || std::strstr(glRenderer, "softpipe"));
  int samples = software && !pictureQuality ? 0 : 4;
  if (const char* s = std::getenv("VELTO_MSAA")) samples = std::clamp(std::atoi(s), 0, 8);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, static_cast<int>(maxSamples));
  target_ = {};
  target_.w = w;
  target_.h = h;
  target_.samples = samples;
  // Without multisampling a shown window is drawn into directly: an off-screen target would
  // cost a software rasteriser two more full-screen copies a frame (resolve and present).
  if (toWindow && samples == 0) return;
  glGenRenderbuffers(1, &target_.msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, target_.msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &target_.msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, target_.msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &target_.msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, target_.msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_.msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_.msDepth);
  glGenTextures(1, &target_.color);
  glBindTexture(GL_TEXTURE_2D, target_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenFramebuffers(1, &target_.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------------

void Renderer::draw(Engine& e, int w, int h, const AdOverlay* ad) {
  ++frame_;
  drawCalls_ = 0;
  ensureTarget(w, h);
  screen_ = {static_cast<float>(w), static_cast<float>(h)};
  Camera* cam = e.mainCamera();
  float aspect = h > 0 ? static_cast<float>(w) / h : 1;

  // Everything drawn this frame; the lists keep their capacity.
  items_.clear();
  worldTexts_.clear();
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  Mat4 view = cam ? cam->viewMatrix() : Mat4::view({0, 12, -9}, Quat::euler({55, 0, 0}));
  Mat4 proj = cam ? cam->projection(aspect) : Mat4::perspective(50, aspect, 0.3f, 200);
  Mat4 viewProj = proj * view;
  // Sphere test in clip space: a world radius is at most this many clip units per unit of w.
  const float clipScale = std::max(std::fabs(proj.at(0, 0)), std::fabs(proj.at(1, 1))) * 1.1f;
  // Pixels a world unit at w = 1 covers on screen (vertically).
  const float pxPerUnit = std::fabs(proj.at(1, 1)) * screen_.y * 0.5f;
  static const Material kDefault{};
  if (e.componentEpoch() != partsEpoch_ || e.live<MeshRenderer>().size() != partsCount_) matchParts(e);
  const uint64_t epoch = e.componentEpoch();
  // Parts of one figure follow each other and share its animator: its offset is read once.
  const Animator* lastAnim = nullptr;
  Vec3 lastOffset{};
  for (Part& p : parts_) {
    const MeshRenderer* mr = p.mr;
    if (!mr->enabled() || mr->mesh == MeshKind::None || !p.owner->activeInHierarchy()) continue;
    const GameObject* o = p.owner;
    const Material& mat = mr->sharedMaterial ? *mr->sharedMaterial : kDefault;
    if (p.animEpoch != epoch) {
      p.animEpoch = epoch;
      p.anim = poseAnimator(*o);
    }
    Vec3 offset{};
    if (p.anim) {
      if (p.anim != lastAnim) {
        lastAnim = p.anim;
        lastOffset = drawnOffset(p.anim, e.time.time);
      }
      offset = lastOffset;
    }
    const uint64_t stamp = o->placementStamp();
    if (stamp != p.stamp) {
      p.stamp = stamp;
      p.world = o->localToWorld();
      p.valid = false;
    }
    if (!p.valid || std::memcmp(&offset, &p.offset, sizeof offset) != 0 || mr->mesh != p.mesh ||
        std::memcmp(&mr->size, &p.size, sizeof p.size) != 0 ||
        std::memcmp(&mr->center, &p.center, sizeof p.center) != 0) {
      p.valid = true;
      p.offset = offset;
      p.mesh = mr->mesh;
      p.size = mr->size;
      p.center = mr->center;
      const Mat4 m = scaleTranslate(offset, Vec3::one()) * p.world * scaleTranslate(mr->center, meshScale(*mr));
      if (std::memcmp(m.m, p.model.m, sizeof m.m) != 0) {
        p.model = m;
        p.moved = true;
      }
      // A mirrored matrix turns the corners' winding round.
      const Vec3 a{m.at(0, 0), m.at(1, 0), m.at(2, 0)};
      const Vec3 b{m.at(0, 1), m.at(1, 1), m.at(2, 1)};
      const Vec3 c{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
      p.mirrored = dot(a, cross(b, c)) < 0;
      // Bounding sphere of the unit mesh (radius under 1.2 for every kind) after the matrix.
      float r = 0;
      for (int col = 0; col < 3; ++col) r = std::max(r, Vec3{m.at(0, col), m.at(1, col), m.at(2, col)}.length());
      p.radius = r * 1.2f;
      p.across = std::max(a.length(), c.length());
    }
    if (p.mat != &mat || (p.texName ? mat.texture != *p.texName : !mat.texture.empty())) {
      p.mat = &mat;
      p.tex = texture(mat.texture);
      p.texName = mat.texture.empty() ? nullptr : &textures_.find(mat.texture)->first;
    }
    DrawItem& it = items_.emplace_back();
    it.model = p.model;
    it.color = mat.color;
    it.params[0] = mat.textureOffset.x;
    it.params[1] = mat.textureOffset.y;
    it.params[2] = mat.emission;
    it.params[3] = mr->mesh == MeshKind::HexPrism ? 1.0f : 0.0f;
    it.tex = p.tex;
    it.mesh = static_cast<int>(mr->mesh);
    it.transparent = mat.color.a < 0.999f;
    it.mirrored = p.mirrored;
    it.castShadow = mr->castShadow && !it.transparent;
    it.still = it.castShadow && stillFor(p) >= kStillFrames;
    it.order = p.ownerSerial;
    it.top = 0;
    const Vec3 centre{it.model.at(0, 3), it.model.at(1, 3), it.model.at(2, 3)};
    it.depth = view.transformPoint(centre).z;
    const float r = p.radius;
    const Vec4 clip = viewProj * Vec4{centre.x, centre.y, centre.z, 1};
    const float reach = r * clipScale;
    it.visible = clip.w > -r && clip.x >= -clip.w - reach && clip.x <= clip.w + reach &&
                 clip.y >= -clip.w - reach && clip.y <= clip.w + reach;
    // Round parts take fewer corners the smaller they are drawn (far heads, eyes): a crowd's
    // corners and small triangles are what a software rasteriser spends its time on.
    const bool capsule = it.mesh == static_cast<int>(MeshKind::Capsule);
    if ((capsule || it.mesh == static_cast<int>(MeshKind::Sphere)) && clip.w > 0) {
      // The round radius: half the widest of the axes across (a capsule's length aside).
      const float radiusPx = (capsule ? p.across : r / 1.2f) * 0.5f * pxPerUnit / clip.w;
      for (int level = kRoundLevels; level >= 1; --level)
        if (radiusPx < kRoundBelowPx[level - 1]) {
          it.mesh = kRoundSlot + 2 * (level - 1) + (capsule ? 1 : 0);
          break;
        }
    }
    // The box of the casters in view, floor-sized ones aside (they would only stretch it).
    if (it.castShadow && it.visible && r < kShadowFitRadius) {
      lo = {std::min(lo.x, centre.x), std::min(lo.y, centre.y), std::min(lo.z, centre.z)};
      hi = {std::max(hi.x, centre.x), std::max(hi.y, centre.y), std::max(hi.z, centre.z)};
    }
  }
  for (Text* t : e.live<Text>())
    if (t->worldSpace && t->enabled() && t->owner()->activeInHierarchy()) worldTexts_.push_back(t);
  // Drawn in the objects' order, as before the live lists.
  for (size_t i = 1; i < worldTexts_.size(); ++i)
    for (size_t j = i; j > 0 && worldTexts_[j]->owner()->serial() < worldTexts_[j - 1]->owner()->serial(); --j)
      std::swap(worldTexts_[j], worldTexts_[j - 1]);
  const size_t meshItems = items_.size();
  collectParticles(e);
  // The interface first: an opaque rectangle over the whole screen leaves the scene unseen.
  buildUi(e, cam, ad);

  const Light* light = e.findOne<Light>();
  Vec3 lightDir = light && light->enabled() ? light->owner()->forward().normalized() : Vec3{0.35f, -1, 0.45f}.normalized();
  if (lightDir.y > -0.2f) lightDir = (lightDir + Vec3{0, -0.6f, 0}).normalized();  // keep shadows on the ground
  // Shadows fall along the light: casters out of view throw them into it only from the side
  // the light comes from, so the box of the seen casters grows that way alone. Snapped out to a
  // grid, so casters moving inside it leave the light's box and the still casters' map as they are.
  if (lo.x <= hi.x) {
    lo = {std::floor(lo.x / kShadowGrid) * kShadowGrid, std::floor(lo.y / kShadowGrid) * kShadowGrid,
          std::floor(lo.z / kShadowGrid) * kShadowGrid};
    hi = {std::ceil(hi.x / kShadowGrid) * kShadowGrid, std::ceil(hi.y / kShadowGrid) * kShadowGrid,
          std::ceil(hi.z / kShadowGrid) * kShadowGrid};
  }
  {
    Vec3 up{-lightDir.x, 0, -lightDir.z};
    const float len = up.length();
    up = len > 1e-4f ? up * (kShadowMargin / len) : Vec3{};
    lo = {std::min(lo.x, lo.x + up.x), lo.y, std::min(lo.z, lo.z + up.z)};
    hi = {std::max(hi.x, hi.x + up.x), hi.y, std::max(hi.z, hi.z + up.z)};
  }
  // Instance lists: shadow casters by mesh, opaque by mesh and texture, blended far to near.
  shadowOrder_.clear();
  movingShadowOrder_.clear();
  opaqueOrder_.clear();
  clearOrder_.clear();
  particleOrder_.clear();
  for (uint32_t i = 0; i < items_.size(); ++i) {
    const DrawItem& it = items_[i];
    if (i >= meshItems) { particleOrder_.push_back(i); continue; }
    if (it.castShadow) {
      const float x = it.model.at(0, 3), z = it.model.at(2, 3);
      if (it.visible || (x >= lo.x && x <= hi.x && z >= lo.z && z <= hi.z))
        (it.still || !splitShadows_ ? shadowOrder_ : movingShadowOrder_).push_back(i);
    }
    if (!it.visible) continue;
    (it.transparent ? clearOrder_ : opaqueOrder_).push_back(i);
  }
  // Sorted by keys packed into integers, the objects' creation order last (stable without
  // the buffer a stable sort would allocate every frame). Depths as ordered integers: -0 is 0.
  itemKey_.resize(items_.size());
  itemTie_.resize(items_.size());
  bool packable = true;
  for (uint32_t i = 0; i < items_.size(); ++i) {
    itemTie_[i] = items_[i].order << 24 | i;
    packable = packable && items_[i].tex < (1u << 26) && i < (1u << 24);
  }
  auto depthBits = [](float d) {
    const uint32_t b = std::bit_cast<uint32_t>(d + 0.0f);
    return b & 0x80000000u ? ~b : b | 0x80000000u;
  };
  auto meshKey = [](const DrawItem& x) {
    return static_cast<uint64_t>(x.mesh) << 59 | static_cast<uint64_t>(x.mirrored) << 58;
  };
  // Copies on one spot side by side; near first: the depth test spares the shading behind.
  for (uint32_t i : shadowOrder_) itemKey_[i] = meshKey(items_[i]) | depthBits(items_[i].depth);
  sortOrder(shadowOrder_, 0);
  for (uint32_t i : movingShadowOrder_) itemKey_[i] = meshKey(items_[i]) | depthBits(items_[i].depth);
  sortOrder(movingShadowOrder_, 1);
  for (uint32_t i : opaqueOrder_)
    itemKey_[i] = meshKey(items_[i]) | static_cast<uint64_t>(items_[i].tex) << 32 | depthBits(items_[i].depth);
  if (packable) {
    sortOrder(opaqueOrder_, 2);
  } else {
    std::sort(opaqueOrder_.begin(), opaqueOrder_.end(), [this](uint32_t a, uint32_t b) {
      const DrawItem &x = items_[a], &y = items_[b];
      if (x.mesh != y.mesh) return x.mesh < y.mesh;
      if (x.mirrored != y.mirrored) return y.mirrored;
      if (x.tex != y.tex) return x.tex < y.tex;
      if (x.depth != y.depth) return x.depth < y.depth;
      return itemTie_[a] < itemTie_[b];
    });
  }
  for (uint32_t i : clearOrder_) itemKey_[i] = ~static_cast<uint64_t>(depthBits(items_[i].depth)) & 0xffffffffu;
  sortOrder(clearOrder_, 3);
  if (cam && !cam->orthographic) coverTops(*cam);
  instances_.clear();
  batch(shadowOrder_, shadowBatches_, true, true);
  batch(movingShadowOrder_, movingShadowBatches_, true, true);
  batch(opaqueOrder_, opaqueBatches_, false, true);
  // The runs near first by their nearest parts, so that the depth test spares more shading
  // across them too: on a hexa board the tiles cover most of the cells they stand on.
  for (size_t i = 1; i < opaqueBatches_.size(); ++i)
    for (size_t j = i; j > 0 && opaqueBatches_[j].nearest < opaqueBatches_[j - 1].nearest; --j)
      std::swap(opaqueBatches_[j], opaqueBatches_[j - 1]);
  batch(particleOrder_, particleBatches_, false);
  batch(clearOrder_, clearBatches_, false);

  if (!uiCovered_) {
    drawScene(e, cam, viewProj, lightDir, light, lo, hi);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.msFbo);
    glViewport(0, 0, w, h);
    glClearColor(uiCoverColor_.r, uiCoverColor_.g, uiCoverColor_.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Interface: no depth, blended, on top of the scene; one draw from the covering rectangle on.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawUi(uiCover_);
  glDisable(GL_BLEND);
  textCache_.sweep(frame_);

  if (target_.fbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::drawScene(Engine& e, const Camera* cam, const Mat4& viewProj, Vec3 lightDir, const Light* light,
                         Vec3 lo, Vec3 hi) {
  uploadInstances();
  Mat4 lightVP;
  bool haveShadow = lo.x <= hi.x;
  if (haveShadow) {
    Vec3 center = (lo + hi) * 0.5f;
    float radius = std::clamp((hi - lo).length() * 0.5f + 2.0f, 3.0f, 60.0f);
    Mat4 lv = Mat4::view(center - lightDir * (radius * 2), lookRotation(lightDir));
    lightVP = Mat4::ortho(radius, 1, 0.1f, radius * 4) * lv;
    drawShadowMaps(lightVP);
  }
  // Cleared after the shadow pass: the frame's drawing then runs without a break.
  glBindFramebuffer(GL_FRAMEBUFFER, target_.msFbo);
  glViewport(0, 0, target_.w, target_.h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Vec3 camPos = cam ? cam->owner()->position() : Vec3{0, 12, -9};
  glEnable(GL_DEPTH_TEST);
  drawUiOccluders();
  // Strictly nearer: of surfaces at the very same depth (a crowd standing on one spot) only
  // the first drawn is shaded.
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  setMeshLighting(viewProj, lightVP, camPos, lightDir, light, haveShadow);
  drawBatches(opaqueBatches_, true, true, viewProj);
  drawBatches(particleBatches_, true, true, viewProj);
  glDepthFunc(GL_LEQUAL);
  // After the opaque scene, so the depth test leaves only the uncovered sky to shade.
  drawBackground(cam ? cam->background : Color::rgb(200, 225, 245));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawBatches(clearBatches_, true, false, viewProj);
  if (navDebug) drawNavDebug(e, viewProj);
  glDepthMask(GL_TRUE);
}

void Renderer::drawShadowMaps(const Mat4& lightVP) {
  auto pass = [&](GLuint fbo, const std::vector<Batch>& batches, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, shadowSize_, shadowSize_);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glUseProgram(shadowProg_);
    glUniformMatrix4fv(su_.lightVP, 1, GL_FALSE, lightVP.m);
    drawBatches(batches, false, true, lightVP);
    drawnStates_ |= 1u << kWarmShadow;
  };
  // Each map is drawn again only when its casters or the light's box changed.
  const uint64_t stillKey = shadowHash(lightVP, shadowBatches_);
  const bool stillChanged = stillKey != stillKey_;
  if (stillChanged) {
    stillKey_ = stillKey;
    pass(stillFbo_, shadowBatches_, true);
    movingRect_[2] = 0;  // the moving map copies the whole still one again
  }
  shownShadow_ = stillTex_;
  if (movingShadowBatches_.empty()) return;
  const uint64_t key = shadowHash(lightVP, movingShadowBatches_) ^ (stillKey * 0x9e3779b97f4a7c15ull);
  if (key != shadowKey_ || stillChanged) {
    shadowKey_ = key;
    // The moving map differs from the still one only where the last moving casters were
    // drawn: that rectangle alone is copied back (the whole map is megabytes a frame).
    const int* r = stillChanged || !movingRect_[2] ? nullptr : movingRect_;
    glCopyImageSubData(stillTex_, GL_TEXTURE_2D, 0, r ? r[0] : 0, r ? r[1] : 0, 0, shadowTex_, GL_TEXTURE_2D, 0,
                       r ? r[0] : 0, r ? r[1] : 0, 0, r ? r[2] : shadowSize_, r ? r[3] : shadowSize_, 1);
    pass(shadowFbo_, movingShadowBatches_, false);
    // Texels the casters can cover: their bounding spheres through the light's matrix, a
    // texel of margin round them.
    const float rowX = Vec3{lightVP.at(0, 0), lightVP.at(0, 1), lightVP.at(0, 2)}.length();
    const float rowY = Vec3{lightVP.at(1, 0), lightVP.at(1, 1), lightVP.at(1, 2)}.length();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Batch& b : movingShadowBatches_)
      for (GLint i = b.first; i < b.first + b.count; ++i) {
        const float* m = instances_[static_cast<size_t>(i)].m;
        float rad = 0;
        for (int c = 0; c < 3; ++c) rad = std::max(rad, Vec3{m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}.length());
        rad *= 1.2f;
        const Vec4 p = lightVP * Vec4{m[12], m[13], m[14], 1};
        x0 = std::min(x0, p.x - rad * rowX);
        x1 = std::max(x1, p.x + rad * rowX);
        y0 = std::min(y0, p.y - rad * rowY);
        y1 = std::max(y1, p.y + rad * rowY);
      }
    const float half = static_cast<float>(shadowSize_) * 0.5f;
    auto texel = [&](float ndc, int margin) {
      const float t = margin < 0 ? std::floor(ndc * half + half) : std::ceil(ndc * half + half);
      return static_cast<int>(std::clamp(t + static_cast<float>(margin), 0.0f, static_cast<float>(shadowSize_)));
    };
    const int tx0 = texel(x0, -2), ty0 = texel(y0, -2), tx1 = texel(x1, 2), ty1 = texel(y1, 2);
    movingRect_[0] = tx0;
    movingRect_[1] = ty0;
    movingRect_[2] = std::max(0, tx1 - tx0);
    movingRect_[3] = std::max(0, ty1 - ty0);
    if (!movingRect_[2] || !movingRect_[3]) movingRect_[2] = movingRect_[3] = 0;
  }
  shownShadow_ = shadowTex_;
}

void Renderer::matchParts(Engine& e) {
  // The live list keeps its order as renderers come and go, and new ones join at its end:
  // one walk in place carries every kept part over.
  const auto live = e.live<MeshRenderer>();
  size_t kept = 0, j = 0, i = 0;
  for (; i < live.size(); ++i) {
    const MeshRenderer* mr = live[i];
    size_t k = j;
    while (k < parts_.size() && !(parts_[k].mr == mr && parts_[k].id == mr->id())) ++k;
    if (k == parts_.size()) break;  // the first new one: all after it are new too
    if (kept != k) parts_[kept] = parts_[k];
    ++kept;
    j = k + 1;
  }
  parts_.resize(kept);
  for (; i < live.size(); ++i) {
    Part& p = parts_.emplace_back();
    p.mr = live[i];
    p.id = p.mr->id();
    p.owner = p.mr->owner();
    p.ownerSerial = p.owner->serial();
  }
  partsEpoch_ = e.componentEpoch();
  partsCount_ = live.size();
}

uint32_t Renderer::stillFor(Part& p) {
  p.stillFor = p.seen + 1 == frame_ && !p.moved ? p.stillFor + 1 : 0;
  p.seen = frame_;
  p.moved = false;
  return p.stillFor;
}

void Renderer::coverTops(const Camera& cam) {
  // Hex prisms by place on the ground, then height: each is tested against the next above it.
  constexpr float kQuant = 64.0f;
  topSpots_.clear();
  for (uint32_t i : opaqueOrder_) {
    const DrawItem& it = items_[i];
    if (it.mesh != static_cast<int>(MeshKind::HexPrism)) continue;
    const float qx = std::floor(it.model.at(0, 3) * kQuant), qz = std::floor(it.model.at(2, 3) * kQuant);
    if (!(std::fabs(qx) <= 32000) || !(std::fabs(qz) <= 32000)) continue;
    const uint64_t place = static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int>(qx))) << 48 |
                           static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int>(qz))) << 32;
    const uint32_t yb = std::bit_cast<uint32_t>(it.model.at(1, 3) + 0.0f);
    topSpots_.push_back({place | (yb & 0x80000000u ? ~yb : yb | 0x80000000u), i});
  }
  if (topSpots_.size() < 2) return;
  std::sort(topSpots_.begin(), topSpots_.end());
  const Vec3 eye = cam.owner()->position();
  for (size_t k = 0; k + 1 < topSpots_.size(); ++k) {
    if ((topSpots_[k].key ^ topSpots_[k + 1].key) >> 32) continue;  // the next is elsewhere
    DrawItem& low = items_[topSpots_[k].tie];
    const DrawItem& up = items_[topSpots_[k + 1].tie];
    // The one on top must be drawn whole in front of the camera's near plane.
    const float ur = Vec3{up.model.at(0, 0), up.model.at(1, 0), up.model.at(2, 0)}.length();
    if (up.depth - std::sqrt(ur * ur + 0.25f * up.model.at(1, 1) * up.model.at(1, 1)) <= cam.nearClip) continue;
    const float top = hexTopHidden(low.model, up.model, eye);
    // A narrow ring's more triangles cost more than the little inside they would spare.
    if (top >= 0.5f) low.top = top;
  }
}

void Renderer::sortOrder(std::vector<uint32_t>& order, int list) {
  // A still scene lists the same items with the same keys frame after frame: the order sorted
  // last time is taken again.
  SortMemo& memo = sortMemo_[list];
  sortBuf_.clear();
  for (uint32_t i : order) sortBuf_.push_back({itemKey_[i], itemTie_[i]});
  if (sortBuf_.size() == memo.in.size() &&
      std::equal(sortBuf_.begin(), sortBuf_.end(), memo.in.begin(),
                 [](const SortKey& a, const SortKey& b) { return a.key == b.key && a.tie == b.tie; })) {
    std::copy(memo.out.begin(), memo.out.end(), order.begin());
    return;
  }
  memo.in.assign(sortBuf_.begin(), sortBuf_.end());
  std::sort(sortBuf_.begin(), sortBuf_.end());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint32_t>(sortBuf_[k].tie & 0xffffff);
  memo.out.assign(order.begin(), order.end());
}

uint64_t Renderer::shadowHash(const Mat4& lightVP, const std::vector<Batch>& batches) const {
  // Over the casters' matrices (the first instances, in drawing order) and the light, eight
  // bytes a step: thousands of casters are hashed every frame.
  uint64_t h = 1469598103934665603ull;
  auto word = [&h](uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  };
  auto mix = [&word](const float* m, size_t floats) {
    for (size_t i = 0; i + 1 < floats; i += 2) {
      uint64_t w;
      std::memcpy(&w, m + i, sizeof w);
      word(w);
    }
  };
  mix(lightVP.m, 16);
  for (const Batch& b : batches) {
    word(static_cast<uint64_t>(b.mesh) | 1ull << 40);
    for (GLint i = b.first; i < b.first + b.count; ++i) mix(instances_[static_cast<size_t>(i)].m, 16);
  }
  return h ? h : 1;
}

void Renderer::present(int windowW, int windowH) {
  if (!target_.fbo) return;  // drawn into the window itself
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowW, windowH);
  glBlitFramebuffer(0, 0, target_.w, target_.h, 0, 0, windowW, windowH, GL_COLOR_BUFFER_BIT,
                    target_.w == windowW && target_.h == windowH ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::readPixels(std::vector<uint8_t>& rgb, int& w, int& h) {
  w = target_.w;
  h = target_.h;
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
  if (!target_.fbo) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  rgb.resize(raw.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) std::copy_n(&raw[(h - 1 - y) * row], row, &rgb[y * row]);
}

void Renderer::drawBackground(Color bg) {
  // Drawn behind everything already drawn (the depth test), writing no depth.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(bgProg_);
  // A soft vertical gradient around the camera colour: lighter at the top.
  glUniform3f(bu_.top, std::min(1.0f, bg.r * 0.98f + 0.02f), std::min(1.0f, bg.g * 0.98f + 0.02f),
              std::min(1.0f, bg.b * 0.98f + 0.03f));
  glUniform3f(bu_.bottom, bg.r * 0.74f, bg.g * 0.78f, bg.b * 0.88f);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  drawnStates_ |= 1u << kWarmSky;
  glDepthMask(GL_TRUE);
}

void Renderer::batch(const std::vector<uint32_t>& order, std::vector<Batch>& out, bool byMeshOnly, bool hidden) {
  out.clear();
  // A crowd waiting on one spot: copies of one part lie on each other exactly; only the first
  // drawn can be seen (depth and shadow passes draw strictly nearer only), whatever lies
  // between them in the order (a figure's left and right parts share their depths).
  size_t mask = 0;
  if (hidden) {
    size_t size = 1024;
    while (size < order.size() * 2) size *= 2;
    if (seenCopies_.size() < size) seenCopies_.resize(size);
    mask = size - 1;
    std::fill_n(seenCopies_.begin(), size, 0u);
  }
  for (uint32_t i : order) {
    const DrawItem& it = items_[i];
    if (hidden) {
      uint64_t h = static_cast<uint64_t>(it.mesh) * 0x9e3779b97f4a7c15ull;
      for (int k = 0; k < 16; k += 2) {
        uint64_t w;
        std::memcpy(&w, &it.model.m[k], sizeof w);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
      }
      bool copy = false;
      size_t slot = h & mask;
      for (; seenCopies_[slot]; slot = (slot + 1) & mask) {
        const DrawItem& o = items_[seenCopies_[slot] - 1];
        if (o.mesh == it.mesh && std::memcmp(o.model.m, it.model.m, sizeof it.model.m) == 0) {
          copy = true;
          break;
        }
      }
      if (copy) continue;
      seenCopies_[slot] = i + 1;
    }
    const GLuint tex = byMeshOnly ? 0 : it.tex;
    if (out.empty() || out.back().mesh != it.mesh || out.back().tex != tex || out.back().mirrored != it.mirrored)
      out.push_back({it.mesh, tex, static_cast<GLint>(instances_.size()), 0, it.mirrored, it.depth});
    ++out.back().count;
    Instance& in = instances_.emplace_back();
    std::memcpy(in.m, it.model.m, sizeof in.m);
    in.color[0] = it.color.r;
    in.color[1] = it.color.g;
    in.color[2] = it.color.b;
    in.color[3] = it.color.a;
    std::memcpy(in.params, it.params, sizeof in.params);
    in.top = it.top;
  }
}

void Renderer::uploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  streamArray(instanceCapacity_, 1024, instances_);
}

void Renderer::drawBatches(const std::vector<Batch>& batches, bool textured, bool cull, const Mat4& viewProj) {
  // Corners counter-clockwise seen from outside are clockwise on screen through a view that
  // keeps the world's handedness (the engine's is the other one than GL's).
  const bool viewMirrors = determinant(viewProj) < 0;
  GLuint boundTex = 0, boundProg = 0;
  bool culling = false;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (const Batch& b : batches) {
    const GpuMesh& m = meshes_[b.mesh];
    glBindVertexArray(m.vao);
    const size_t base = static_cast<size_t>(b.first) * sizeof(Instance);
    for (GLuint a = 0; a < 4; ++a)
      glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, m) + a * 4 * sizeof(float)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, params)));
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, top)));
    // Back faces of closed meshes lie behind their front faces: leaving them out spares their
    // set-up and, drawn before the front, their shading.
    const bool cullThis = cull && (b.mesh >= kRoundSlot || closedMesh(static_cast<MeshKind>(b.mesh)));
    if (cullThis != culling) {
      culling = cullThis;
      if (culling) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    }
    if (culling) glFrontFace(b.mirrored != viewMirrors ? GL_CCW : GL_CW);
    if (textured) {
      const GLuint prog = meshProgs_[meshVariant(b)];
      if (!prog) continue;
      if (prog != boundProg) glUseProgram(boundProg = prog);
    }
    if (textured && b.tex != boundTex) {
      glBindTexture(GL_TEXTURE_2D, b.tex);
      boundTex = b.tex;
    }
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr, b.count);
    ++drawCalls_;
  }
  if (culling) glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

void Renderer::setMeshLighting(const Mat4& viewProj, const Mat4& lightVP, Vec3 camPos, Vec3 lightDir,
                               const Light* light, bool shadowOn) {
  const Color lc = light ? light->color : Color::white();
  const float li = light ? light->intensity : 1.0f;
  const Color amb = light ? light->ambient : Color::rgb(150, 160, 180);
  unsigned needed = 0;
  for (const std::vector<Batch>* list : {&opaqueBatches_, &particleBatches_, &clearBatches_})
    for (const Batch& b : *list) {
      const int v = meshVariant(b);
      needed |= 1u << v;
      drawnStates_ |= 1u << ((list == &clearBatches_ ? kWarmClear : kWarmOpaque) + v);
    }
  buildMeshPrograms(needed);
  for (int v = 0; v < kMeshVariants; ++v) {
    if (!(needed & (1u << v)) || !meshProgs_[v]) continue;
    const MeshUniforms& u = meshUs_[v];
    glUseProgram(meshProgs_[v]);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj.m);
    glUniformMatrix4fv(u.lightVP, 1, GL_FALSE, lightVP.m);
    glUniform3f(u.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(u.lightColor, lc.r * li * 0.75f, lc.g * li * 0.75f, lc.b * li * 0.75f);
    glUniform3f(u.ambient, amb.r * 0.85f, amb.g * 0.85f, amb.b * 0.85f);
    glUniform3f(u.camPos, camPos.x, camPos.y, camPos.z);
    glUniform1i(u.tex, 0);
    glUniform1i(u.shadow, 1);
    glUniform1i(u.shadowOn, shadowOn ? 1 : 0);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shownShadow_);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::collectParticles(Engine& e) {
  // In the objects' order, the first system of each object, as drawn before the live lists.
  bursts_.clear();
  for (ParticleSystem* ps : e.live<ParticleSystem>())
    if (ps->playing && ps->owner()->activeInHierarchy() && ps->owner()->get<ParticleSystem>() == ps)
      bursts_.push_back(ps);
  for (size_t i = 1; i < bursts_.size(); ++i)
    for (size_t j = i; j > 0 && bursts_[j]->owner()->serial() < bursts_[j - 1]->owner()->serial(); --j)
      std::swap(bursts_[j], bursts_[j - 1]);
  for (const ParticleSystem* ps : bursts_) {
    const GameObject* o = ps->owner();
    float t = ps->elapsed, life = std::max(0.05f, ps->duration), k = clamp01(t / life);
    Vec3 origin = o->position();
    // A deterministic burst: each particle's direction comes from its index.
    for (int i = 0; i < ps->burstCount; ++i) {
      uint32_t hsh = hash32(static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(o->serial()));
      float az = (hsh & 0xffff) / 65535.0f * 2 * kPi, el = ((hsh >> 16) & 0xff) / 255.0f * 0.9f + 0.3f;
      float sp = ps->speed * (0.6f + ((hsh >> 24) & 0xff) / 255.0f * 0.6f);
      Vec3 dir{std::cos(az) * std::cos(el), std::sin(el), std::sin(az) * std::cos(el)};
      Vec3 p = origin + dir * (sp * t * (1 - 0.5f * k)) + Vec3{0, -2.5f * t * t, 0};
      float s = 0.16f * (1 - k) + 0.02f;
      DrawItem it;
      it.model = scaleTranslate(p, {s, s, s});
      it.color = {ps->color.r, ps->color.g, ps->color.b, 1};
      it.params[0] = it.params[1] = it.params[3] = 0;
      it.params[2] = 0.6f;
      it.tex = white_;
      it.mesh = static_cast<int>(MeshKind::Sphere);
      it.depth = 0;
      it.transparent = it.castShadow = it.mirrored = it.still = false;
      it.visible = true;
      it.order = o->serial();
      it.top = 0;
      items_.push_back(it);
    }
  }
}

void Renderer::drawNavDebug(Engine& e, const Mat4& viewProj) {
  // Called blended with depth writes off: the overlay is hidden by what stands in front of it
  // but never hides anything itself.
  Navigation& nav = e.navigation();
  const std::vector<Vec3>& tris = nav.debugTriangles();
  glUseProgram(navProg_);
  glUniformMatrix4fv(nu_.viewProj, 1, GL_FALSE, viewProj.m);
  glUniform1f(nu_.point, 0);
  if (nav.meshVersion() != navMeshVersion_ || tris.data() != navTriData_ ||
      static_cast<GLsizei>(tris.size()) != navTriCount_) {
    navMeshVersion_ = nav.meshVersion();
    navTriData_ = tris.data();
    navTriCount_ = static_cast<GLsizei>(tris.size());
    glBindBuffer(GL_ARRAY_BUFFER, navTriVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris.size() * sizeof(Vec3)), tris.data(), GL_STATIC_DRAW);
  }
  if (navTriCount_ >= 3) {
    // Just above the floor, so the fill does not fight the floor's own surface for depth.
    glUniform3f(nu_.offset, 0, 0.03f, 0);
    glBindVertexArray(navTriVao_);
    glUniform4f(nu_.color, 0.15f, 0.85f, 0.95f, 0.3f);
    glDrawArrays(GL_TRIANGLES, 0, navTriCount_);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glUniform4f(nu_.color, 0.0f, 0.42f, 0.52f, 0.9f);
    glDrawArrays(GL_TRIANGLES, 0, navTriCount_);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawCalls_ += 2;
  }

  navPoints_.clear();
  navFirsts_.clear();
  navCounts_.clear();
  for (GameObject* o : e.objects()) {
    if (!o->activeInHierarchy()) continue;
    auto* agent = o->get<NavAgent>();
    if (!agent || !agent->enabled()) continue;
    const size_t first = navPoints_.size();
    agent->corners(navPoints_);  // appended in place: the lists keep their capacity
    if (navPoints_.size() == first) continue;
    navFirsts_.push_back(static_cast<GLint>(first));
    navCounts_.push_back(static_cast<GLsizei>(navPoints_.size() - first));
  }
  if (navPoints_.empty()) return;
  glBindVertexArray(navPathVao_);
  glBindBuffer(GL_ARRAY_BUFFER, navPathVbo_);
  streamArray(navPathCapacity_, 256, navPoints_, GL_DYNAMIC_DRAW);
  // Paths sit a little above the mesh overlay.
  glUniform3f(nu_.offset, 0, 0.06f, 0);
  glUniform4f(nu_.color, 1.0f, 0.88f, 0.1f, 1.0f);
  glMultiDrawArrays(GL_LINE_STRIP, navFirsts_.data(), navCounts_.data(), static_cast<GLsizei>(navFirsts_.size()));
  glEnable(GL_PROGRAM_POINT_SIZE);
  glUniform1f(nu_.point, std::clamp(screen_.y / 960.0f * 9.0f, 5.0f, 18.0f));
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(navPoints_.size()));
  glDisable(GL_PROGRAM_POINT_SIZE);
  drawCalls_ += 2;
}

}  // namespace velto::fe
