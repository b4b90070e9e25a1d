// The OpenGL 3.3 renderer: a soft-shadowed lit scene from the main camera, then world-space
// labels, the interface canvases and the ad overlay, all into an off-screen multisampled
// target that is shown in the window and read back for screenshots. The programs' sources
// are in shaders.cpp, the interface drawing in interface_draw.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/frontend/frontend_internal.h"
#include "engine/ads_sdk.h"
#include "engine/navigation.h"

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

/// Inverse transpose of the upper 3x3 (normals under non-uniform scale).
void normalMatrix(const Mat4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
  // Cofactor matrix / det is the inverse transpose; store column-major.
  float cof[3][3] = {{A, B, C},
                     {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                     {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[col * 3 + r] = cof[r][col] * inv;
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

uint32_t hash32(uint32_t x) {
  x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
  return x;
}

}  // namespace

bool Renderer::init(std::string& error) {
  meshProg_ = buildProgram(shaders::kMeshVs, shaders::kMeshFs, error);
  shadowProg_ = meshProg_ ? buildProgram(shaders::kShadowVs, shaders::kShadowFs, error) : 0;
  uiProg_ = shadowProg_ ? buildProgram(shaders::kUiVs, shaders::kUiFs, error) : 0;
  bgProg_ = uiProg_ ? buildProgram(shaders::kBgVs, shaders::kBgFs, error) : 0;
  navProg_ = bgProg_ ? buildProgram(shaders::kNavVs, shaders::kNavFs, error) : 0;
  if (!navProg_) return false;
  auto L = [&](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  mu_ = {L(meshProg_, "uModel"), L(meshProg_, "uViewProj"), L(meshProg_, "uLightVP"), L(meshProg_, "uNormalMat"),
         L(meshProg_, "uColor"), L(meshProg_, "uTexOffset"), L(meshProg_, "uEmission"), L(meshProg_, "uLightDir"),
         L(meshProg_, "uLightColor"), L(meshProg_, "uAmbient"), L(meshProg_, "uEdgeAmount"), L(meshProg_, "uCamPos"),
         L(meshProg_, "uTex"), L(meshProg_, "uShadow"), L(meshProg_, "uShadowOn")};
  su_ = {L(shadowProg_, "uModel"), L(shadowProg_, "uLightVP")};
  uu_ = {L(uiProg_, "uRect"), L(uiProg_, "uScreen"), L(uiProg_, "uColor"), L(uiProg_, "uRadius"),
         L(uiProg_, "uMode"), L(uiProg_, "uTex"), L(uiProg_, "uSoftness"), L(uiProg_, "uFillMethod"),
         L(uiProg_, "uFill")};
  bu_ = {L(bgProg_, "uTop"), L(bgProg_, "uBottom")};
  nu_ = {L(navProg_, "uViewProj"), L(navProg_, "uOffset"), L(navProg_, "uColor"), L(navProg_, "uPoint")};

  for (int k = 1; k < 8; ++k) {
    std::vector<Vertex> v = buildMesh(static_cast<MeshKind>(k));
    GpuMesh& m = meshes_[k];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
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
    m.count = static_cast<GLsizei>(v.size());
  }
  const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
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

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  if (!textCache_.init("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")) {
    error = "cannot open the font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf (package fonts-dejavu-core)";
    return false;
  }
  items_.reserve(1024);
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
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
  }
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t);
  for (auto& [n, t] : icons_) glDeleteTextures(1, &t.first);
  for (GLuint b : {navTriVbo_, navPathVbo_}) if (b) glDeleteBuffers(1, &b);
  for (GLuint a : {navTriVao_, navPathVao_}) if (a) glDeleteVertexArrays(1, &a);
  GLuint progs[] = {meshProg_, shadowProg_, uiProg_, bgProg_, navProg_};
  for (GLuint p : progs) if (p) glDeleteProgram(p);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (target_.msFbo) glDeleteFramebuffers(1, &target_.msFbo);
  if (target_.fbo) glDeleteFramebuffers(1, &target_.fbo);
  if (target_.msColor) glDeleteRenderbuffers(1, &target_.msColor);
  if (target_.msDepth) glDeleteRenderbuffers(1, &target_.msDepth);
  if (target_.color) glDeleteTextures(1, &target_.color);
  if (white_) glDeleteTextures(1, &white_);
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
  if (makeTexture(name, p)) {
    t = uploadRgba(p.w, p.h, p.rgba.data());
  } else if (Engine* e = Engine::current()) {
    warnOnce(*e, "renderer: no texture named \"" + name + "\"; drawn plain white");
  }
  textures_.emplace(name, t);
  return t;
}

GLuint Renderer::icon(const std::string& key, bool& tinted) {
  auto it = icons_.find(key);
  if (it != icons_.end()) { tinted = it->second.second; return it->second.first; }
  Pixmap p;
  GLuint t = 0;
  tinted = true;
  if (makeIcon(key, p, tinted)) t = uploadRgba(p.w, p.h, p.rgba.data(), false);
  icons_.emplace(key, std::make_pair(t, tinted));
  return t;
}

void Renderer::ensureTarget(int w, int h) {
  if (target_.w == w && target_.h == h && target_.fbo) return;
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

  // Everything drawn this frame, in creation order; the lists keep their capacity.
  items_.clear();
  worldTexts_.clear();
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  Mat4 view = cam ? cam->viewMatrix() : Mat4::view({0, 12, -9}, Quat::euler({55, 0, 0}));
  for (GameObject* o : e.objects()) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get())) {
        if (!mr->enabled() || mr->mesh == MeshKind::None) continue;
        const Material* m = mr->sharedMaterial.get();
        bool transparent = m && m->color.a < 0.999f;
        Vec3 p = o->position();
        items_.push_back({mr, view.transformPoint(p).z, transparent, animatorPose(e, *o)});
        if (mr->castShadow) {
          lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
          hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
      } else if (auto* t = dynamic_cast<Text*>(c.get())) {
        if (t->worldSpace && t->enabled()) worldTexts_.push_back(t);
      }
    }
  }

  const Light* light = e.findOne<Light>();
  Vec3 lightDir = light && light->enabled() ? light->owner()->forward().normalized() : Vec3{0.35f, -1, 0.45f}.normalized();
  if (lightDir.y > -0.2f) lightDir = (lightDir + Vec3{0, -0.6f, 0}).normalized();  // keep shadows on the ground
  Mat4 lightVP;
  bool haveShadow = lo.x <= hi.x;
  if (haveShadow) {
    Vec3 center = (lo + hi) * 0.5f;
    float radius = std::clamp((hi - lo).length() * 0.5f + 2.0f, 3.0f, 60.0f);
    Mat4 lv = Mat4::view(center - lightDir * (radius * 2), lookRotation(lightDir));
    lightVP = Mat4::ortho(radius, 1, 0.1f, radius * 4) * lv;
    drawShadowPass(e, lightVP);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, target_.msFbo);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackground(cam ? cam->background : Color::rgb(200, 225, 245));

  Mat4 proj = cam ? cam->projection(aspect) : Mat4::perspective(50, aspect, 0.3f, 200);
  Mat4 viewProj = proj * view;
  Vec3 camPos = cam ? cam->owner()->position() : Vec3{0, 12, -9};
  glUseProgram(meshProg_);
  glUniform1i(mu_.shadowOn, haveShadow ? 1 : 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  drawMeshes(e, viewProj, lightVP, camPos, lightDir, light, false);
  drawParticles(e, viewProj, lightVP, camPos);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawMeshes(e, viewProj, lightVP, camPos, lightDir, light, true);
  if (navDebug) drawNavDebug(e, viewProj);
  glDepthMask(GL_TRUE);

  // Interface: no depth, blended, on top of the scene.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(uiProg_);
  glUniform2f(uu_.screen, screen_.x, screen_.y);
  glUniform1i(uu_.tex, 0);
  glBindVertexArray(uiVao_);
  if (cam) drawWorldTexts(e, cam, screen_);
  drawCanvases(e, screen_);
  if (ad && ad->active) drawAd(*ad, screen_);
  if (consent && consent->active) drawConsent(*consent, screen_);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  textCache_.sweep(frame_);

  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.fbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::present(int windowW, int windowH) {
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
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  rgb.resize(raw.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) std::copy_n(&raw[(h - 1 - y) * row], row, &rgb[y * row]);
}

void Renderer::drawBackground(Color bg) {
  glDisable(GL_DEPTH_TEST);
  glUseProgram(bgProg_);
  // A soft vertical gradient around the camera colour: lighter at the top.
  glUniform3f(bu_.top, std::min(1.0f, bg.r * 0.98f + 0.02f), std::min(1.0f, bg.g * 0.98f + 0.02f),
              std::min(1.0f, bg.b * 0.98f + 0.03f));
  glUniform3f(bu_.bottom, bg.r * 0.74f, bg.g * 0.78f, bg.b * 0.88f);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glEnable(GL_DEPTH_TEST);
}

void Renderer::setMeshUniforms(GLuint prog, const Mat4& model, bool normals) {
  glUniformMatrix4fv(prog == meshProg_ ? mu_.model : su_.model, 1, GL_FALSE, model.m);
  if (normals) {
    float nm[9];
    normalMatrix(model, nm);
    glUniformMatrix3fv(mu_.normalMat, 1, GL_FALSE, nm);
  }
}

void Renderer::drawShadowPass(Engine& e, const Mat4& lightVP) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glUseProgram(shadowProg_);
  glUniformMatrix4fv(su_.lightVP, 1, GL_FALSE, lightVP.m);
  for (const DrawItem& it : items_) {
    const MeshRenderer& mr = *it.mr;
    if (!mr.castShadow || it.transparent) continue;
    Mat4 model = it.pose * scaleTranslate(motionOffset(*mr.owner(), e.time.time), Vec3::one()) *
                 mr.owner()->localToWorld() * scaleTranslate(mr.center, meshScale(mr));
    setMeshUniforms(shadowProg_, model, false);
    const GpuMesh& m = meshes_[static_cast<int>(mr.mesh)];
    glBindVertexArray(m.vao);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
    ++drawCalls_;
  }
}

void Renderer::drawMeshes(Engine& e, const Mat4& viewProj, const Mat4& lightVP, Vec3 camPos, Vec3 lightDir,
                          const Light* light, bool transparent) {
  (void)e;
  glUseProgram(meshProg_);
  glUniformMatrix4fv(mu_.viewProj, 1, GL_FALSE, viewProj.m);
  glUniformMatrix4fv(mu_.lightVP, 1, GL_FALSE, lightVP.m);
  glUniform3f(mu_.lightDir, lightDir.x, lightDir.y, lightDir.z);
  Color lc = light ? light->color : Color::white();
  float li = light ? light->intensity : 1.0f;
  glUniform3f(mu_.lightColor, lc.r * li * 0.75f, lc.g * li * 0.75f, lc.b * li * 0.75f);
  Color amb = light ? light->ambient : Color::rgb(150, 160, 180);
  glUniform3f(mu_.ambient, amb.r * 0.85f, amb.g * 0.85f, amb.b * 0.85f);
  glUniform3f(mu_.camPos, camPos.x, camPos.y, camPos.z);
  glUniform1i(mu_.tex, 0);
  glUniform1i(mu_.shadow, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  if (transparent) {
    // Far to near, so blended surfaces compose.
    auto mid = std::stable_partition(items_.begin(), items_.end(), [](const DrawItem& d) { return !d.transparent; });
    std::sort(mid, items_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
  }
  GLuint boundTex = 0;
  int boundMesh = -1;
  for (const DrawItem& it : items_) {
    if (it.transparent != transparent) continue;
    const MeshRenderer& mr = *it.mr;
    static const Material kDefault{};
    const Material& mat = mr.sharedMaterial ? *mr.sharedMaterial : kDefault;
    Mat4 model = it.pose * scaleTranslate(motionOffset(*mr.owner(), e.time.time), Vec3::one()) *
                 mr.owner()->localToWorld() * scaleTranslate(mr.center, meshScale(mr));
    setMeshUniforms(meshProg_, model, true);
    glUniform4f(mu_.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    glUniform2f(mu_.texOffset, mat.textureOffset.x, mat.textureOffset.y);
    glUniform1f(mu_.emission, mat.emission);
    glUniform1f(mu_.edgeAmount, mr.mesh == MeshKind::HexPrism ? 1.0f : 0.0f);
    GLuint t = texture(mat.texture);
    if (t != boundTex) { glBindTexture(GL_TEXTURE_2D, t); boundTex = t; }
    int k = static_cast<int>(mr.mesh);
    if (k != boundMesh) { glBindVertexArray(meshes_[k].vao); boundMesh = k; }
    glDrawArrays(GL_TRIANGLES, 0, meshes_[k].count);
    ++drawCalls_;
  }
}

void Renderer::drawParticles(Engine& e, const Mat4& viewProj, const Mat4& lightVP, Vec3 camPos) {
  (void)viewProj; (void)lightVP; (void)camPos;
  bool any = false;
  for (GameObject* o : e.objects()) {
    auto* ps = o->get<ParticleSystem>();
    if (!ps || !ps->playing || !o->activeInHierarchy()) continue;
    if (!any) {
      glUniform1f(mu_.edgeAmount, 0);
      glUniform2f(mu_.texOffset, 0, 0);
      glBindTexture(GL_TEXTURE_2D, white_);
      glBindVertexArray(meshes_[static_cast<int>(MeshKind::Sphere)].vao);
      any = true;
    }
    float t = ps->elapsed, life = std::max(0.05f, ps->duration), k = clamp01(t / life);
    Vec3 origin = o->position();
    glUniform4f(mu_.color, ps->color.r, ps->color.g, ps->color.b, 1);
    glUniform1f(mu_.emission, 0.6f);
    // A deterministic burst: each particle's direction comes from its index.
    for (int i = 0; i < ps->burstCount; ++i) {
      uint32_t hsh = hash32(static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(o->serial()));
      float az = (hsh & 0xffff) / 65535.0f * 2 * kPi, el = ((hsh >> 16) & 0xff) / 255.0f * 0.9f + 0.3f;
      float sp = ps->speed * (0.6f + ((hsh >> 24) & 0xff) / 255.0f * 0.6f);
      Vec3 dir{std::cos(az) * std::cos(el), std::sin(el), std::sin(az) * std::cos(el)};
      Vec3 p = origin + dir * (sp * t * (1 - 0.5f * k)) + Vec3{0, -2.5f * t * t, 0};
      float s = 0.16f * (1 - k) + 0.02f;
      Mat4 model = scaleTranslate(p, {s, s, s});
      setMeshUniforms(meshProg_, model, true);
      glDrawArrays(GL_TRIANGLES, 0, meshes_[static_cast<int>(MeshKind::Sphere)].count);
      ++drawCalls_;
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
  if (navPoints_.size() > navPathCapacity_) {
    navPathCapacity_ = std::max<size_t>(256, navPoints_.size() * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(navPathCapacity_ * sizeof(Vec3)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(navPoints_.size() * sizeof(Vec3)), navPoints_.data());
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
