// The renderer's shaders: lit, textured, fogged programs, one for each count of lamps lit per
// pixel, built on first use.
#include <epoxy/gl.h>

#include <string>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"
#include "platform/Log.h"

namespace dh::render {
namespace {

// A directional light lights a flat face evenly, so it is summed per vertex. Of the point and
// spot lights, the ones that light the surface most are lit per pixel; beyond those, a light far
// from a surface small against that distance (whose light changes little across it) per vertex.
// The surface's lamps are uploaded in that order: uLight*[0 .. LIGHTS) per pixel, then the
// uVertexLamps per-vertex ones.
//
// A program is compiled for each number of lamps lit per pixel (LIGHTS), so that the pixel
// loop has a fixed length; the vertex shader loops over the directional and per-vertex lights
// up to counts given as uniforms. Every program built costs the software renderer close to a
// megabyte, and a vertex loop of variable length costs next to nothing, so one program serves
// every count of suns and of per-vertex lamps.
const char* kLamps = R"(
// A point light is a spot light whose cone never ends.
uniform vec4 uLightPosition[MAX_LAMPS];  // xyz position, w 1 / range^2
uniform vec4 uLightColor[MAX_LAMPS];     // rgb colour x intensity
uniform vec4 uLightSpot[MAX_LAMPS];      // xyz forward; w unused
uniform vec2 uLightCone[MAX_LAMPS];      // the cone's edge: clamp(cos * x + y, 0, 1), smoothed
vec3 Lamp(int i, vec3 world, vec3 n) {
  vec3 d = uLightPosition[i].xyz - world;
  float d2 = max(dot(d, d), 1e-8);
  vec3 l = d * inversesqrt(d2);
  float x2 = d2 * uLightPosition[i].w;
  float window = clamp(1.0 - x2, 0.0, 1.0);
  float cone = clamp(dot(-l, uLightSpot[i].xyz) * uLightCone[i].x + uLightCone[i].y, 0.0, 1.0);
  float att = window * window * cone * cone * (3.0 - 2.0 * cone) / (1.0 + 8.0 * x2);
  return uLightColor[i].rgb * (max(dot(n, l), 0.0) * att);
}
)";

const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uUVTransform;  // scale xy, offset zw
uniform vec3 uAmbient;
uniform int uSuns;                      // directional lights, at most MAX_SUNS
uniform vec3 uSunDirection[MAX_SUNS];  // toward the light
uniform vec3 uSunColor[MAX_SUNS];      // colour x intensity
uniform int uVertexLamps;               // lamps lit per vertex, after the LIGHTS per pixel
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec3 vLight;  // ambient and directional light
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
  vUV = vec2(uv.x, 1.0 - uv.y);  // texture rows are stored from the top
  vLight = uAmbient;
  vec3 n = normalize(vNormal);
  for (int i = 0; i < uSuns; ++i) vLight += uSunColor[i] * max(dot(n, uSunDirection[i]), 0.0);
  for (int i = LIGHTS; i < LIGHTS + uVertexLamps; ++i) vLight += Lamp(i, vWorld, n);
  gl_Position = uViewProjection * world;
}
)";

const char* kFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec3 vLight;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uGamma;  // 1 / the player's brightness
out vec4 fragColor;
void main() {
  vec4 base = texture(uTexture, vUV) * uColor;
  vec3 light = vLight;
#if LIGHTS > 0
  vec3 n = normalize(vNormal);
  for (int i = 0; i < LIGHTS; ++i) light += Lamp(i, vWorld, n);
#endif
  vec3 color = base.rgb * light;
  if (uFog == 1) {
    float fd = uFogDensity * length(vWorld - uCameraPosition);
    color = mix(uFogColor, color, exp(-fd * fd));
  }
  color += uEmission;
  if (uGamma != 1.0) color = pow(clamp(color, 0.0, 1.0), vec3(uGamma));
  fragColor = vec4(color, base.a);
}
)";

// Whether a shader compiled or a program linked (`status`); when not, its info log in `log`.
template <typename GetStatus, typename GetLog>
bool Succeeded(unsigned id, GLenum status, GetStatus getStatus, GetLog getLog, std::string& log) {
  int ok = 0;
  getStatus(id, status, &ok);
  if (ok) return true;
  char buf[2048];
  getLog(id, sizeof buf, nullptr, buf);
  log = buf;
  return false;
}

unsigned Compile(GLenum kind, const char* source, std::string& log) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  if (!Succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, log)) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Compiles and links the program that lights `pixel` lamps per pixel; 0 (after a log line) when
// the context cannot run it.
unsigned BuildProgram(int pixel) {
  std::string defines = "#version 330 core\n#define MAX_LAMPS " + std::to_string(kMaxLights) + "\n#define MAX_SUNS " +
                        std::to_string(kMaxDirectional) + "\n#define LIGHTS " + std::to_string(pixel) + "\n" + kLamps;
  std::string vsText = defines + kVertex, fsText = defines + kFragment, log;
  unsigned vs = Compile(GL_VERTEX_SHADER, vsText.c_str(), log);
  unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fsText.c_str(), log) : 0;
  if (!vs || !fs) {
    Log::Error("renderer: a shader does not compile: " + log);
    if (vs) glDeleteShader(vs);
    return 0;
  }
  unsigned id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!Succeeded(id, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, log)) {
    Log::Error("renderer: the shaders do not link: " + log);
    glDeleteProgram(id);
    return 0;
  }
  return id;
}

}  // namespace

void GlRenderer::Program::FindUniforms() {
  auto at = [&](const char* n) { return glGetUniformLocation(id, n); };
  model = at("uModel"), normalMatrix = at("uNormalMatrix"), viewProjection = at("uViewProjection");
  uvTransform = at("uUVTransform"), texture = at("uTexture"), color = at("uColor"), emission = at("uEmission");
  ambient = at("uAmbient"), cameraPosition = at("uCameraPosition"), fog = at("uFog"), fogColor = at("uFogColor");
  fogDensity = at("uFogDensity"), sunDirection = at("uSunDirection"), sunColor = at("uSunColor");
  lightPosition = at("uLightPosition"), lightColor = at("uLightColor"), lightSpot = at("uLightSpot");
  lightCone = at("uLightCone"), suns = at("uSuns"), vertexLamps = at("uVertexLamps"), gamma = at("uGamma");
}

GlRenderer::Program* GlRenderer::ProgramFor(int pixel) {
  auto& slot = programs_[pixel];
  if (slot) return slot->id ? slot.get() : nullptr;
  slot = std::make_unique<Program>();
  slot->id = BuildProgram(pixel);
  if (!slot->id) return nullptr;
  slot->FindUniforms();
  return slot.get();
}

}  // namespace dh::render
