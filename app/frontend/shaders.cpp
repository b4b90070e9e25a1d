// The renderer's GLSL 3.3 programs and the GL helpers that build programs and textures.
#include <string>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace shaders {

const char* const kMeshVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNrm; layout(location=2) in vec2 aUv;
layout(location=3) in float aEdge;
uniform mat4 uModel, uViewProj, uLightVP; uniform mat3 uNormalMat;
out vec3 vN; out vec2 vUv; out float vEdge; out vec4 vLightPos; out vec3 vWorld;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz; vN = uNormalMat * aNrm; vUv = aUv; vEdge = aEdge;
  vLightPos = uLightVP * w;
  gl_Position = uViewProj * w;
})";

const char* const kMeshFs = R"(#version 330 core
in vec3 vN; in vec2 vUv; in float vEdge; in vec4 vLightPos; in vec3 vWorld;
uniform sampler2D uTex; uniform sampler2DShadow uShadow; uniform int uShadowOn;
uniform vec4 uColor; uniform vec2 uTexOffset; uniform float uEmission, uEdgeAmount;
uniform vec3 uLightDir, uLightColor, uAmbient, uCamPos;
out vec4 frag;
float shadowAt() {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
  // Four bilinear comparison taps: a soft edge for a quarter of the cost of a 3x3 kernel.
  float s = 0.0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      s += texture(uShadow, vec3(p.xy + (vec2(x, y) - 0.5) * texel * 1.6, p.z - 0.0025));
  return s * 0.25;
}
void main() {
  vec4 t = texture(uTex, vUv + uTexOffset);
  // Texture alpha below 1 is a white decal over the material colour (tile symbols, stripes).
  vec4 base = vec4(mix(t.rgb, uColor.rgb * t.rgb, t.a), uColor.a);
  vec3 n = normalize(vN);
  float ndl = max(dot(n, -uLightDir), 0.0);
  float sh = shadowAt();
  vec3 amb = uAmbient * mix(0.72, 1.08, n.y * 0.5 + 0.5);
  vec3 lit = base.rgb * (amb + uLightColor * ndl * mix(0.35, 1.0, sh));
  vec3 v = normalize(uCamPos - vWorld);
  vec3 h = normalize(v - uLightDir);
  lit += uLightColor * pow(max(dot(n, h), 0.0), 40.0) * 0.18 * sh;
  // Light upper rim and dark lower rim: stacked tiles read as separate tiles.
  float top = smoothstep(0.78, 1.0, vEdge) * uEdgeAmount;
  float bottom = smoothstep(-0.7, -1.0, vEdge) * uEdgeAmount;
  lit = mix(lit, vec3(1.0), top * 0.42);
  lit *= 1.0 - bottom * 0.3;
  lit += base.rgb * uEmission;
  frag = vec4(lit, base.a);
})";

const char* const kShadowVs = R"(#version 330 core
layout(location=0) in vec3 aPos;
uniform mat4 uModel, uLightVP;
void main() { gl_Position = uLightVP * uModel * vec4(aPos, 1.0); })";
const char* const kShadowFs = R"(#version 330 core
void main() {})";

const char* const kUiVs = R"(#version 330 core
layout(location=0) in vec2 aCorner;
uniform vec4 uRect; uniform vec2 uScreen;
out vec2 vLocal;
void main() {
  vLocal = aCorner;
  vec2 p = uRect.xy + aCorner * uRect.zw;
  gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

const char* const kUiFs = R"(#version 330 core
in vec2 vLocal;
uniform vec4 uRect, uColor; uniform float uRadius, uSoftness, uFill; uniform int uMode, uFillMethod;
uniform sampler2D uTex;
out vec4 frag;
void main() {
  vec2 size = abs(uRect.zw);
  if (uFillMethod == 0 && vLocal.x > uFill) discard;
  if (uFillMethod == 1 && vLocal.y > uFill) discard;
  if (uFillMethod == 2) {
    vec2 d = vLocal - 0.5;
    float a = atan(d.x, d.y);
    if (a < 0.0) a += 6.2831853;
    if (a / 6.2831853 > uFill) discard;
  }
  vec4 c = uColor;
  if (uMode == 0 || uMode == 3) {
    vec2 p = (vLocal - 0.5) * size;
    vec2 q = abs(p) - (size * 0.5 - uRadius);
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
    c.a *= clamp(0.5 - dist / uSoftness, 0.0, 1.0);
    if (uMode == 3) {
      vec4 t = texture(uTex, vec2(vLocal.x, 1.0 - vLocal.y));
      c.rgb = mix(t.rgb, c.rgb * t.rgb, t.a);
    }
  } else {
    vec4 t = texture(uTex, vec2(vLocal.x, 1.0 - vLocal.y));
    c *= t;
  }
  if (c.a <= 0.002) discard;
  frag = c;
})";

const char* const kBgVs = R"(#version 330 core
out float vY;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.999, 1.0);
})";
const char* const kBgFs = R"(#version 330 core
in float vY; uniform vec3 uTop, uBottom; out vec4 frag;
void main() { frag = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vY)), 1.0); })";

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

GLuint uploadRgba(int w, int h, const uint8_t* pixels, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

}  // namespace velto::fe
