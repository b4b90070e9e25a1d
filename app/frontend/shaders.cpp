// The renderer's GLSL 3.3 programs and the GL helpers that build programs and textures.
#include <algorithm>
#include <string>
#include <vector>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace shaders {

// Both mesh stages are built after "#version 330 core", "#define LOOK 0, 1 or 2" (no texture,
// the texture fetched, the plain tile's centre shade computed), "#define EDGES 0 or 1" and
// "#define CENTRE_SHADE <how much the plain tile darkens at its rim>": a software rasteriser
// runs every line of a program for every pixel, so each material takes a program without the
// work it does not need.
const char* const kMeshVs = R"(
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNrm; layout(location=2) in vec2 aUv;
layout(location=3) in float aEdge;
// Per instance: the model matrix by columns, the colour, and (texture offset, emission, edge).
layout(location=4) in vec4 iM0; layout(location=5) in vec4 iM1; layout(location=6) in vec4 iM2;
layout(location=7) in vec4 iM3; layout(location=8) in vec4 iColor; layout(location=9) in vec4 iParams;
layout(location=10) in float iTop;
uniform mat4 uViewProj, uLightVP;
uniform vec3 uLightDir, uCamPos, uLightColor, uAmbient;
uniform int uShadowOn;
out vec3 vN; out vec3 vH; out vec3 vShadow;
// The light as flat values: llvmpipe fetches a uniform in the fragment stage per pixel block
// with a bounds check on every lane.
flat out vec3 vLightDir, vLightColor, vAmbient; flat out int vShadowOn;
#if LOOK != 0
out vec2 vUv;
#endif
#if EDGES
out float vEdge;
#endif
flat out vec4 vColor; flat out vec2 vParams;
void main() {
  // A hex top's inner ring corner, iTop of the way from the centre to its rim corner, with the
  // values the fan from the centre has there (iTop 0: the centre itself).
  vec3 pos = aPos, nrm = aNrm;
  vec2 uv = aUv;
  float edge = aEdge;
  if (aEdge > 1.5) {
    pos.xz *= iTop;
    nrm = mix(vec3(0.0, 1.0, 0.0), aNrm, iTop);
    uv = mix(vec2(0.5), aUv, iTop);
    edge = iTop;
  }
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(pos, 1.0);
  // Cofactors: the inverse transpose up to a scale, which the fragment stage normalises away.
  vec3 a = iM0.xyz, b = iM1.xyz, c = iM2.xyz;
  mat3 cof = mat3(cross(b, c), cross(c, a), cross(a, b));
  vN = cof * nrm * sign(dot(a, cross(b, c)));
  // The half vector per corner: across one part it turns too little to show in the highlight.
  vH = normalize(normalize(uCamPos - w.xyz) - uLightDir);
  // The light's projection is orthographic, so the map coordinate interpolates exactly; the
  // small offset keeps lit surfaces from shadowing themselves.
  vShadow = (uLightVP * w).xyz * 0.5 + vec3(0.5, 0.5, 0.5 - 0.0025);
#if LOOK != 0
  vUv = uv + iParams.xy;
#endif
#if EDGES
  vEdge = edge;
#endif
  vColor = iColor; vParams = iParams.zw;
  vLightDir = uLightDir; vLightColor = uLightColor; vAmbient = uAmbient; vShadowOn = uShadowOn;
  gl_Position = uViewProj * w;
})";

const char* const kMeshFs = R"(
in vec3 vN; in vec3 vH; in vec3 vShadow;
#if LOOK != 0
in vec2 vUv;
#endif
#if EDGES
in float vEdge;
#endif
flat in vec4 vColor; flat in vec2 vParams;
flat in vec3 vLightDir, vLightColor, vAmbient; flat in int vShadowOn;
uniform sampler2D uTex; uniform sampler2DShadow uShadow;
out vec4 frag;
float shadowAt() {
  if (vShadowOn == 0) return 1.0;
  // Off the map the border's far depth compares lit. One linear comparison tap is a 2x2
  // filtered edge already; more taps cost a software rasteriser more than the softer edge.
  return texture(uShadow, vShadow);
}
void main() {
  vec4 uColor = vColor;
  float uEmission = vParams.x;
#if LOOK == 1
  vec4 t = texture(uTex, vUv);
  // Texture alpha below 1 is a white decal over the material colour (tile symbols, stripes).
  vec4 base = vec4(mix(t.rgb, uColor.rgb * t.rgb, t.a), uColor.a);
#elif LOOK == 2
  // The plain tile's texture, computed: darker from the centre of each repeat to its rim (a
  // texture fetch is a good part of a pixel's cost on a software rasteriser).
  vec2 d = fract(vUv) - 0.5;
  vec4 base = vec4(uColor.rgb * (1.0 - min(1.0, dot(d, d) * 4.0) * CENTRE_SHADE), uColor.a);
#else
  vec4 base = uColor;
#endif
  vec3 n = normalize(vN);
  float ndl = max(dot(n, -vLightDir), 0.0);
  float sh = shadowAt();
  vec3 amb = vAmbient * mix(0.72, 1.08, n.y * 0.5 + 0.5);
  vec3 lit = base.rgb * (amb + vLightColor * ndl * mix(0.35, 1.0, sh));
  vec3 h = normalize(vH);
  // The 40th power by squaring: pow is a log and an exp per pixel on a software rasteriser.
  float s = max(dot(n, h), 0.0), s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
  lit += vLightColor * (s16 * s16 * s8) * 0.18 * sh;
#if EDGES
  // Light upper rim and dark lower rim: stacked tiles read as separate tiles.
  float uEdgeAmount = vParams.y;
  float top = smoothstep(0.78, 1.0, vEdge) * uEdgeAmount;
  float bottom = smoothstep(-0.7, -1.0, vEdge) * uEdgeAmount;
  lit = mix(lit, vec3(1.0), top * 0.42);
  lit *= 1.0 - bottom * 0.3;
#endif
  lit += base.rgb * uEmission;
  frag = vec4(lit, base.a);
})";

// Hex tops whole (their inner ring corners at the centre): the light sees every top.
const char* const kShadowVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=3) in float aEdge;
layout(location=4) in vec4 iM0; layout(location=5) in vec4 iM1; layout(location=6) in vec4 iM2;
layout(location=7) in vec4 iM3;
uniform mat4 uLightVP;
void main() {
  vec3 p = aEdge > 1.5 ? vec3(0.0, aPos.y, 0.0) : aPos;
  gl_Position = uLightVP * (mat4(iM0, iM1, iM2, iM3) * vec4(p, 1.0));
})";
const char* const kShadowFs = R"(#version 330 core
void main() {})";

// Depth only, nearest: the solid insides of opaque interface shapes, drawn before the scene so
// that nothing the interface hides is shaded (one instance per rectangle, as kUiVs).
const char* const kOccluderVs = R"(#version 330 core
layout(location=0) in vec4 iRect;
uniform vec2 uScreen;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4((iRect.xy + corner * iRect.zw) / uScreen * 2.0 - 1.0, -1.0, 1.0);
})";

// The interface: one instance per rectangle, its corner from the vertex index (a strip of 4).
const char* const kUiVs = R"(#version 330 core
layout(location=0) in vec4 iRect; layout(location=1) in vec4 iColor; layout(location=2) in vec4 iUv;
layout(location=3) in vec4 iShape; layout(location=4) in vec4 iMode;
uniform vec2 uScreen;
out vec2 vLocal;
flat out vec4 vColor, vUv, vShape, vMode; flat out vec2 vSize;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  // A shape may be drawn in pieces: iUv holds the piece's corners in the rectangle's 0..1
  // frame, picked (not interpolated) so that neighbouring pieces share their edges exactly.
  if (int(iMode.x) == 0) corner = vec2(corner.x > 0.5 ? iUv.z : iUv.x, corner.y > 0.5 ? iUv.w : iUv.y);
  vLocal = corner;
  vColor = iColor; vUv = iUv; vShape = iShape; vMode = iMode; vSize = iRect.zw;
  vec2 p = iRect.xy + corner * iRect.zw;
  gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

// Modes: 0 shape (rounded rectangle by distance), 1 image tinted by the colour, 2 the same for a
// full-colour image, 3 shape with an image under the colour (alpha below 1: white decal).
// Fills cut the rectangle: 0 horizontal, 1 vertical, 2 radial (clockwise from the top).
// Built five times after "#version 330 core" and "#define KIND k": 0 plain shapes, 1 plain
// images, 2 everything, 3 flat colour (rectangles whose edges lie off the screen, such as
// dimmers), 4 plain labels (one bilinear fetch from the top level through a sampler without
// mip levels); a software rasteriser runs every branch of a program, so most rectangles take a
// program without the work they do not need.
const char* const kUiFs = R"(
in vec2 vLocal;
flat in vec4 vColor, vUv, vShape, vMode; flat in vec2 vSize;
uniform sampler2D uAtlas;
out vec4 frag;
void main() {
#if KIND == 3
  frag = vColor;
  return;
#endif
  int mode = int(vMode.x);
#if KIND == 2
  int fill = int(vMode.y);
  if (fill == 0 && vLocal.x > vShape.z) discard;
  if (fill == 1 && vLocal.y > vShape.z) discard;
  if (fill == 2) {
    vec2 d = vLocal - 0.5;
    float a = atan(d.x, d.y);
    if (a < 0.0) a += 6.2831853;
    if (a / 6.2831853 > vShape.z) discard;
  }
#endif
  vec4 c = vColor;
#if KIND == 4
  c *= texture(uAtlas, mix(vUv.xy, vUv.zw, vec2(vLocal.x, 1.0 - vLocal.y)));
#endif
#if KIND == 0 || KIND == 2
  if (mode == 0 || mode == 3) {
    float radius = vShape.x;
    vec2 p = (vLocal - 0.5) * vSize;
    vec2 q = abs(p) - (vSize * 0.5 - radius);
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    c.a *= clamp(0.5 - dist / vShape.y, 0.0, 1.0);
  }
#endif
#if KIND == 1 || KIND == 2
  if (mode != 0) {
    vec2 uv = mix(vUv.xy, vUv.zw, vec2(vLocal.x, 1.0 - vLocal.y));
    // The mip level from the footprint, clamped to the levels the region has (labels: none).
    vec2 texels = vec2(textureSize(uAtlas, 0));
    vec2 dx = dFdx(uv) * texels, dy = dFdy(uv) * texels;
    float lod = clamp(0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-8)), 0.0, vMode.z);
    vec4 t = textureLod(uAtlas, uv, lod);
    if (mode == 3) c.rgb = mix(t.rgb, c.rgb * t.rgb, t.a);
    else c *= t;
  }
#endif
  if (c.a <= 0.002) discard;
  frag = c;
})";

// The colours reach the fragment stage as flat values: llvmpipe fetches a uniform there per
// pixel block with a bounds check on every lane, a good part of this pass over the whole screen.
const char* const kBgVs = R"(#version 330 core
uniform vec3 uTop, uBottom;
out float vY;
flat out vec3 vTop, vBottom;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vY = p.y * 0.5 + 0.5;
  vTop = uTop;
  vBottom = uBottom;
  gl_Position = vec4(p, 0.999, 1.0);
})";
const char* const kBgFs = R"(#version 330 core
in float vY; flat in vec3 vTop, vBottom; out vec4 frag;
void main() { frag = vec4(mix(vBottom, vTop, smoothstep(0.0, 1.0, vY)), 1.0); })";

// Navigation debug view: flat colours, world-space points lifted by uOffset. uPoint > 0 draws
// round markers of that many pixels with a dark rim.
const char* const kNavVs = R"(#version 330 core
layout(location=0) in vec3 aPos;
uniform mat4 uViewProj; uniform vec3 uOffset; uniform float uPoint;
void main() {
  gl_Position = uViewProj * vec4(aPos + uOffset, 1.0);
  gl_PointSize = max(uPoint, 1.0);
})";
const char* const kNavFs = R"(#version 330 core
uniform vec4 uColor; uniform float uPoint; out vec4 frag;
void main() {
  if (uPoint > 0.0) {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    float r = dot(d, d);
    if (r > 1.0) discard;
    frag = vec4(r > 0.45 ? uColor.rgb * 0.4 : uColor.rgb, uColor.a);
  } else {
    frag = uColor;
  }
})";

}  // namespace shaders

GLuint buildProgram(const char* vs, const char* fs, std::string& error) {
  auto compile = [&](GLenum type, const char* src) -> GLuint {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("shader: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = v ? compile(GL_FRAGMENT_SHADER, fs) : 0;
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void forEachMipLevel(int w, int h, const uint8_t* pixels,
                     const std::function<void(int n, int w, int h, const uint8_t* rgba)>& level) {
  level(0, w, h, pixels);
  std::vector<uint8_t> cur(pixels, pixels + static_cast<size_t>(w) * h * 4), next;
  int lw = w, lh = h, n = 0;
  while (lw > 1 || lh > 1) {
    const int nw = std::max(1, lw / 2), nh = std::max(1, lh / 2);
    next.resize(static_cast<size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c) {
          const int x0 = std::min(2 * x, lw - 1), x1 = std::min(2 * x + 1, lw - 1);
          const int y0 = std::min(2 * y, lh - 1), y1 = std::min(2 * y + 1, lh - 1);
          auto at = [&](int px, int py) { return static_cast<int>(cur[(static_cast<size_t>(py) * lw + px) * 4 + c]); };
          next[(static_cast<size_t>(y) * nw + x) * 4 + c] =
              static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
    cur.swap(next);
    lw = nw;
    lh = nh;
    level(++n, lw, lh, cur.data());
  }
}

void streamArray(size_t& capacity, size_t minItems, size_t itemBytes, const void* data, size_t count, GLenum usage) {
  if (count > capacity) {
    capacity = std::max(minItems, count * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * itemBytes), nullptr, usage);
  }
  if (count) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * itemBytes), data);
}

GLuint uploadRgba(int w, int h, const uint8_t* pixels, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The smaller levels are averaged here: a software rasteriser's own mipmap pass compiles a
  // program on first use, which costs the first frame tens of milliseconds.
  // The whole chain allocated at once: given level by level, the driver may make the
  // texture again with the full chain at its first draw.
  const bool storage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  if (storage) {
    int count = 1;
    for (int side = std::max(w, h); side > 1; side /= 2) ++count;
    glTexStorage2D(GL_TEXTURE_2D, count, GL_RGBA8, w, h);
  }
  int levels = 0;
  forEachMipLevel(w, h, pixels, [&](int n, int lw, int lh, const uint8_t* rgba) {
    if (storage) glTexSubImage2D(GL_TEXTURE_2D, n, 0, 0, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    levels = n;
  });
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

}  // namespace velto::fe
