// Preparing, between the frames of one scene, what the first frames of the others would wait
// for. A software GL driver compiles code for each program in each pass state the first time
// it draws with it, in the drawing thread: a scene's first frame then pays for every state it
// brings. Drawn here early, in a piece a frame, they are ready when the scene comes.
#include <algorithm>
#include <chrono>
#include <iterator>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

using Clock = std::chrono::steady_clock;

/// A piece that took longer than this compiled something: the step ends with it.
constexpr double kPieceMs = 1.0;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

bool Renderer::warmStep() {
  static_assert(kWarmOpaque == kWarmUi + kUiKinds && kWarmClear == kWarmOpaque + kMeshVariants &&
                kWarmStates <= 32);
  if (!drawsToWindow()) return false;  // before the first frame, or drawn off-screen
  // The states the game's scenes draw in, cheapest first (a state nothing draws would only cost
  // memory): every interface kind; opaque, the plain and the textured look and the tiles'
  // textured and shaded looks with their rims; blended, the plain and the textured look (the
  // store's see-through parts). A program is
  // built one piece before its first draw: each piece a few milliseconds.
  static constexpr int kOrder[] = {
      kWarmShadow,     kWarmSky,        kWarmOccluder,   kWarmUi + 0,     kWarmUi + 1,
      kWarmUi + 2,     kWarmUi + 3,     kWarmUi + 4,     kWarmBuild + 0,  kWarmOpaque + 0,
      kWarmBuild + 1,  kWarmOpaque + 1, kWarmBuild + 4,  kWarmOpaque + 4, kWarmBuild + 5,
      kWarmOpaque + 5, kWarmClear + 0,  kWarmClear + 1,
  };
  const Clock::time_point start = Clock::now();
  while (warmNext_ < static_cast<int>(std::size(kOrder))) {
    const int s = kOrder[warmNext_++];
    bool worked = false;
    if (s >= kWarmBuild) {
      const int v = s - kWarmBuild;
      worked = !meshProgs_[v] && !meshProgFailed_[v];
      buildMeshPrograms(1u << v);
    } else if (!(drawnStates_ & (1u << s))) {
      worked = warmDraw(s);
      drawnStates_ |= 1u << s;
    }
    if (worked && msSince(start) > kPieceMs) return true;
  }
  // Then the textures the worker made, in its order; one not made yet is waited for at the
  // next step, not here.
  for (; pictures && warmPicture_ < pictures->count(); ++warmPicture_) {
    const size_t i = warmPicture_;
    const std::string& name = pictures->name(i);
    // Icons are left to their first use: they share the interface atlas, and the order they
    // come in places them (where a small one's filtering reaches its neighbours).
    if (pictures->isIcon(i) || textures_.count(name)) continue;
    if (!pictures->made(i)) return true;
    texture(name);
    if (msSince(start) > kPieceMs) {
      ++warmPicture_;
      return true;
    }
  }
  return false;
}

bool Renderer::warmDraw(int s) {
  if (!warmVbo_) {
    // Zero corners and instances: every corner of a mesh lands on its matrix's origin (the
    // last column is (0, 0, 0, 1)), every rectangle has no size.
    constexpr int kFloats = 64;
    float zero[kFloats] = {};
    zero[offsetof(Instance, m) / sizeof(float) + 15] = 1;
    glGenBuffers(1, &warmVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof zero, zero, GL_STATIC_DRAW);
    static_assert(sizeof(Instance) <= sizeof zero && sizeof(UiQuad) <= sizeof zero);
    // The layouts of the mesh, interface and occluder arrays, all read from that buffer.
    glGenVertexArrays(1, &warmMeshVao_);
    glBindVertexArray(warmMeshVao_);
    const GLint corner[4] = {3, 3, 2, 1};
    for (GLuint a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, corner[a], GL_FLOAT, GL_FALSE, 0, nullptr);  // three zero corners
    }
    for (GLuint a = 4; a <= 10; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    for (GLuint a = 0; a < 4; ++a)
      glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(offsetof(Instance, m) + a * 4 * sizeof(float)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, params)));
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, top)));
    glGenVertexArrays(1, &warmUiVao_);
    glBindVertexArray(warmUiVao_);
    for (GLuint a = 0; a < 5; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(UiQuad), reinterpret_cast<void*>(a * 4 * sizeof(float)));
      glVertexAttribDivisor(a, 1);
    }
    glGenVertexArrays(1, &warmOccluderVao_);
    glBindVertexArray(warmOccluderVao_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
    glVertexAttribDivisor(0, 1);
  }
  GLuint prog = 0;
  const bool mesh = s >= kWarmOpaque && s < kWarmBuild;
  const int variant = mesh ? (s - kWarmOpaque) % kMeshVariants : 0;
  if (s == kWarmShadow) prog = shadowProg_;
  else if (s == kWarmSky) prog = bgProg_;
  else if (s == kWarmOccluder) prog = occluderProg_;
  else if (s < kWarmOpaque) prog = uiProgs_[s - kWarmUi];
  else prog = meshProgs_[variant];
  if (!prog) return false;

  // Each pass's own target and state, as the frame sets them; a scissor of one pixel besides.
  glBindFramebuffer(GL_FRAMEBUFFER, s == kWarmShadow ? stillFbo_ : target_.msFbo);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glUseProgram(prog);
  const bool ui = s >= kWarmUi && s < kWarmOpaque, blended = ui || s >= kWarmClear;
  if (blended) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (ui) {
    glDisable(GL_DEPTH_TEST);
    bindUiTextures(true);
    glBindVertexArray(warmUiVao_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
  } else if (s == kWarmOccluder) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBindVertexArray(warmOccluderVao_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
  } else if (s == kWarmSky) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(s >= kWarmClear ? GL_LEQUAL : GL_LESS);
    if (s >= kWarmClear) glDepthMask(GL_FALSE);
    if (mesh) {
      // A texture of the look's kind: the driver's code depends on how it is sampled.
      const int look = variant % kMeshEdges;
      GLuint tex = white_;
      if (look == kMeshShaded && !shadedTex_.empty()) tex = shadedTex_.front();
      if (look == kMeshFetched)
        for (const auto& [name, t] : textures_)
          if (t != white_ && std::find(shadedTex_.begin(), shadedTex_.end(), t) == shadedTex_.end()) {
            tex = t;
            break;
          }
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, shownShadow_);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, tex);
    }
    glBindVertexArray(warmMeshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
  }
  // Back to the state the frame starts from.
  glBindVertexArray(0);
  bindUiTextures(false);  // and the mesh looks' textures with them
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

}  // namespace velto::fe
