/*
 * Holds the GLSL source of the built-in programs as raw strings, each program being a prelude
 * followed by a main, all placed after the version line. The preludes declare the attributes, the
 * stage interface, the default-block uniforms and the two std140 blocks, plus helpers. The plain
 * mains read every fixed-function choice from uniforms. The Fixed mains take the same choices from
 * HK_ macros and call prelude helpers such as hTransform and hStageK, so no main compiles without
 * its prelude ahead of it. The Fixed vertex main makes one call per enabled light through
 * HK_LIGHT_CALLS, and works out the view-space position only for point lights or a local viewer.
 */
#include "platform/gl/HGLShaders.h"

// Vertex declarations plus the shared transform and lighting. hClipToGL adds c.w over the target
// size to x and y, which is half a pixel in normalised units: on a 640 by 480 target with w 1, x
// moves 1/640 while a pixel spans 2/640. It negates y and maps depth 0..w to -w..w. In
// hFixedLighting a point light beyond its range (hu_LightAtten .w) adds nothing. Otherwise
// attenuation is 1 over a0 + a1·d + a2·d², or 1 when that sum is not positive, so atten (1, 0.5,
// 0) at distance 2 gives 0.5. Directional lights are never attenuated, and specular is only added
// where n·l is positive.
const char* const kHGLVertexPrelude = R"GLSL(
layout(location = 0) in vec4 h_Position;  // x, y, z, 1 (3-D) or x, y, z, rhw (screen)
layout(location = 1) in vec3 h_Normal;
layout(location = 2) in vec4 h_Diffuse;
layout(location = 3) in vec4 h_Specular;
layout(location = 4) in vec2 h_TexCoord0;
layout(location = 5) in vec2 h_TexCoord1;

uniform mat4 hu_World;
uniform mat4 hu_View;
uniform mat4 hu_Projection;
uniform mat4 hu_WorldView;
uniform mat4 hu_WorldViewProj;
uniform mat3 hu_NormalMatrix;
uniform int hu_Pretransformed;
uniform vec2 hu_TargetSize;

// The lighting state changes far less often than the matrices: it lives in a
// uniform buffer of its own (std140, binding 0), so a draw that only moves
// the world matrix uploads the few bytes of the default block.
layout(std140) uniform HLightState {
  vec4 hu_GlobalAmbient;
  vec4 hu_MatDiffuse;
  vec4 hu_MatAmbient;
  vec4 hu_MatSpecular;
  vec4 hu_MatEmissive;
  ivec4 hu_MaterialSource;  // diffuse, ambient, specular, emissive: 0 material, 1 diffuse, 2 specular colour
  int hu_Lighting;
  int hu_LocalViewer;
  int hu_NormalizeNormals;
  int hu_SpecularEnable;
  float hu_MatPower;
  int hu_LightCount;        // enabled lights, packed at the front of the arrays
  int hu_LightType[8];      // 1 point, 3 directional
  vec3 hu_LightPos[8];      // view space
  vec3 hu_LightDir[8];      // view space, towards the light
  vec4 hu_LightDiffuse[8];
  vec4 hu_LightSpecular[8];
  vec4 hu_LightAmbient[8];
  vec4 hu_LightAtten[8];    // attenuation 0, 1, 2, range
};

out vec4 hv_Diffuse;
out vec4 hv_Specular;
out vec2 hv_TexCoord0;
out vec2 hv_TexCoord1;

// Clip position from the engine's clip space (depth 0..1, y up, pixel
// centres on integers) to OpenGL's, with rows stored top first.
vec4 hClipToGL(vec4 c) {
  return vec4(c.x + c.w / hu_TargetSize.x, -c.y + c.w / hu_TargetSize.y, 2.0 * c.z - c.w, c.w);
}

vec4 hTransform(vec3 position) { return hClipToGL(hu_WorldViewProj * vec4(position, 1.0)); }

vec4 hMaterialColor(int source, vec4 material) {
  if (source == 1) return h_Diffuse;
  if (source == 2) return h_Specular;
  return material;
}

void hFixedLighting(vec3 P, vec3 N, out vec4 diffuseOut, out vec4 specularOut) {
  vec4 md = hMaterialColor(hu_MaterialSource.x, hu_MatDiffuse);
  vec4 ma = hMaterialColor(hu_MaterialSource.y, hu_MatAmbient);
  vec4 ms = hMaterialColor(hu_MaterialSource.z, hu_MatSpecular);
  vec4 me = hMaterialColor(hu_MaterialSource.w, hu_MatEmissive);
  vec3 V = hu_LocalViewer != 0 ? normalize(-P) : vec3(0.0, 0.0, -1.0);
  vec3 ambient = vec3(0.0);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  for (int i = 0; i < hu_LightCount; ++i) {
    vec3 L;
    float att = 1.0;
    if (hu_LightType[i] == 3) {
      L = hu_LightDir[i];
    } else {
      vec3 d = hu_LightPos[i] - P;
      float dist = length(d);
      if (dist > hu_LightAtten[i].w) continue;
      L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
      float den = hu_LightAtten[i].x + hu_LightAtten[i].y * dist + hu_LightAtten[i].z * dist * dist;
      att = den > 0.0 ? 1.0 / den : 1.0;
    }
    ambient += att * hu_LightAmbient[i].rgb;
    float ndl = max(dot(N, L), 0.0);
    diffuse += att * ndl * hu_LightDiffuse[i].rgb;
    if (hu_SpecularEnable != 0 && ndl > 0.0) {
      vec3 H = normalize(L + V);
      specular += att * pow(max(dot(N, H), 0.0), hu_MatPower) * hu_LightSpecular[i].rgb;
    }
  }
  vec3 c = me.rgb + ma.rgb * (hu_GlobalAmbient.rgb + ambient) + md.rgb * diffuse;
  diffuseOut = vec4(clamp(c, 0.0, 1.0), clamp(md.a, 0.0, 1.0));
  specularOut = vec4(clamp(ms.rgb * specular, 0.0, 1.0), clamp(ms.a, 0.0, 1.0));
}
)GLSL";

const char* const kHGLVertexMain = R"GLSL(
void main() {
  if (hu_Pretransformed != 0) {
    float w = h_Position.w != 0.0 ? 1.0 / h_Position.w : 1.0;
    vec2 ndc = (h_Position.xy + 0.5) / hu_TargetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (2.0 * h_Position.z - 1.0) * w, w);
    hv_Diffuse = h_Diffuse;
    hv_Specular = h_Specular;
    hv_TexCoord0 = h_TexCoord0;
    hv_TexCoord1 = h_TexCoord0;
    return;
  }
  gl_Position = hTransform(h_Position.xyz);
  if (hu_Lighting != 0) {
    vec3 P = (hu_WorldView * vec4(h_Position.xyz, 1.0)).xyz;
    vec3 N = hu_NormalMatrix * h_Normal;
    if (hu_NormalizeNormals != 0 && dot(N, N) > 0.0) N = normalize(N);
    hFixedLighting(P, N, hv_Diffuse, hv_Specular);
  } else {
    hv_Diffuse = h_Diffuse;
    hv_Specular = h_Specular;
  }
  hv_TexCoord0 = h_TexCoord0;
  hv_TexCoord1 = h_TexCoord1;
}
)GLSL";

const char* const kHGLFragmentPrelude = R"GLSL(
in vec4 hv_Diffuse;
in vec4 hv_Specular;
in vec2 hv_TexCoord0;
in vec2 hv_TexCoord1;
out vec4 h_FragColor;

uniform sampler2D hs_Stage0;
uniform sampler2D hs_Stage1;
// The texture stages and the alpha test, in a uniform buffer of their own
// (std140, binding 1). Per stage (0, 1): colour op, arg 1, arg 2; alpha op,
// arg 1, arg 2; uv set.
layout(std140) uniform HStageState {
  ivec3 hu_ColorStage[2];
  ivec3 hu_AlphaStage[2];
  int hu_TexCoordIndex[2];
  int hu_FragSpecular;
  int hu_AlphaFunc;  // 0: no test, else the comparison
  float hu_AlphaRef;
};

vec4 hArg(int a, vec4 current, vec4 tex) {
  if (a == 2) return tex;
  if (a == 1) return current;
  return hv_Diffuse;
}

// op: 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate.
vec4 hOp(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  return a1 * a2;
}

// One stage: colour operation c and alpha operation a (op, arg 1, arg 2).
vec4 hStageK(ivec3 c, ivec3 a, vec4 current, vec4 tex) {
  vec3 rgb = hOp(c.x, hArg(c.y, current, tex), hArg(c.z, current, tex)).rgb;
  float alpha = a.x == 1 ? current.a : hOp(a.x, hArg(a.y, current, tex), hArg(a.z, current, tex)).a;
  return vec4(rgb, alpha);
}

vec4 hStage(int i, vec4 current, vec4 tex) { return hStageK(hu_ColorStage[i], hu_AlphaStage[i], current, tex); }

vec4 hFixedCombiners() {
  vec4 current = hv_Diffuse;
  if (hu_ColorStage[0].x == 1) return current;
  current = hStage(0, current, texture(hs_Stage0, hu_TexCoordIndex[0] == 1 ? hv_TexCoord1 : hv_TexCoord0));
  if (hu_ColorStage[1].x == 1) return current;
  return hStage(1, current, texture(hs_Stage1, hu_TexCoordIndex[1] == 1 ? hv_TexCoord1 : hv_TexCoord0));
}

// Comparisons as the device names them: 1 never, 2 less, 3 equal, 4 less or
// equal, 5 greater, 6 not equal, 7 greater or equal, 8 always.
void hAlphaTest(float a) {
  if (hu_AlphaFunc == 0) return;
  float q = floor(a * 255.0 + 0.5);
  float r = hu_AlphaRef;
  bool pass = hu_AlphaFunc == 8 || (hu_AlphaFunc == 2 && q < r) || (hu_AlphaFunc == 3 && q == r) ||
              (hu_AlphaFunc == 4 && q <= r) || (hu_AlphaFunc == 5 && q > r) || (hu_AlphaFunc == 6 && q != r) ||
              (hu_AlphaFunc == 7 && q >= r);
  if (!pass) discard;
}
)GLSL";

// Plain fragment stage. The combiners run first. Then the specular colour is added to rgb and
// capped at 1, so 0.8 plus 0.5 gives 1.0. Then the alpha test runs on the combined alpha, which
// the specular step never changes, and only then is the colour written. A discard in the test ends
// the fragment before the write. The specular add is switched by hu_FragSpecular, not by the
// vertex side's hu_SpecularEnable.
const char* const kHGLFragmentMain = R"GLSL(
void main() {
  vec4 c = hFixedCombiners();
  if (hu_FragSpecular != 0) c.rgb = min(c.rgb + hv_Specular.rgb, vec3(1.0));
  hAlphaTest(c.a);
  h_FragColor = c;
}
)GLSL";

// The built-in program for one fixed-function state: the state the shaders
// above read from uniforms is given by the HK_ macros the device defines, so
// the compiler keeps only the lighting, stages and alpha test that state
// uses (a software rasteriser runs every branch of a uniform-driven shader).
// The arithmetic is the same as above, so both draw the same pixels.
const char* const kHGLFixedVertexMain = R"GLSL(
vec4 hMaterialK(int source, vec4 material) {
  if (source == 1) return h_Diffuse;
  if (source == 2) return h_Specular;
  return material;
}

// One light of each kind, for a light index known when the shader is built:
// HK_LIGHT_CALLS names one call per enabled light, so the code has no loop
// and no branch on the light's type (a software rasteriser would run every
// branch of a loop it cannot unroll, for every vertex).
void hDirectionalK(int i, vec3 N, vec3 V, inout vec3 ambient, inout vec3 diffuse, inout vec3 specular) {
  vec3 L = hu_LightDir[i];
  ambient += hu_LightAmbient[i].rgb;
  float ndl = max(dot(N, L), 0.0);
  diffuse += ndl * hu_LightDiffuse[i].rgb;
#if HK_SPECULAR
  if (ndl > 0.0) {
    vec3 H = normalize(L + V);
    specular += pow(max(dot(N, H), 0.0), hu_MatPower) * hu_LightSpecular[i].rgb;
  }
#endif
}

void hPointK(int i, vec3 P, vec3 N, vec3 V, inout vec3 ambient, inout vec3 diffuse, inout vec3 specular) {
  vec3 d = hu_LightPos[i] - P;
  float dist = length(d);
  if (!(dist > hu_LightAtten[i].w)) {
    vec3 L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
    float den = hu_LightAtten[i].x + hu_LightAtten[i].y * dist + hu_LightAtten[i].z * dist * dist;
    float att = den > 0.0 ? 1.0 / den : 1.0;
    ambient += att * hu_LightAmbient[i].rgb;
    float ndl = max(dot(N, L), 0.0);
    diffuse += att * ndl * hu_LightDiffuse[i].rgb;
#if HK_SPECULAR
    if (ndl > 0.0) {
      vec3 H = normalize(L + V);
      specular += att * pow(max(dot(N, H), 0.0), hu_MatPower) * hu_LightSpecular[i].rgb;
    }
#endif
  }
}

void hFixedLightingK(vec3 P, vec3 N, out vec4 diffuseOut, out vec4 specularOut) {
  vec4 md = hMaterialK(HK_SOURCE_DIFFUSE, hu_MatDiffuse);
  vec4 ma = hMaterialK(HK_SOURCE_AMBIENT, hu_MatAmbient);
  vec4 ms = hMaterialK(HK_SOURCE_SPECULAR, hu_MatSpecular);
  vec4 me = hMaterialK(HK_SOURCE_EMISSIVE, hu_MatEmissive);
#if HK_LOCAL_VIEWER
  vec3 V = normalize(-P);
#else
  vec3 V = vec3(0.0, 0.0, -1.0);
#endif
  vec3 ambient = vec3(0.0);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  HK_LIGHT_CALLS
  vec3 c = me.rgb + ma.rgb * (hu_GlobalAmbient.rgb + ambient) + md.rgb * diffuse;
  diffuseOut = vec4(clamp(c, 0.0, 1.0), clamp(md.a, 0.0, 1.0));
#if HK_SPECULAR
  specularOut = vec4(clamp(ms.rgb * specular, 0.0, 1.0), clamp(ms.a, 0.0, 1.0));
#else
  specularOut = vec4(0.0, 0.0, 0.0, clamp(ms.a, 0.0, 1.0));
#endif
}

void main() {
#if HK_PRETRANSFORMED
  float w = h_Position.w != 0.0 ? 1.0 / h_Position.w : 1.0;
  vec2 ndc = (h_Position.xy + 0.5) / hu_TargetSize * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * h_Position.z - 1.0) * w, w);
  hv_Diffuse = h_Diffuse;
  hv_Specular = h_Specular;
  hv_TexCoord0 = h_TexCoord0;
  hv_TexCoord1 = h_TexCoord0;
#else
  gl_Position = hTransform(h_Position.xyz);
#if HK_LIGHTING
#if HK_POINT_LIGHTS || HK_LOCAL_VIEWER
  vec3 P = (hu_WorldView * vec4(h_Position.xyz, 1.0)).xyz;
#else
  vec3 P = vec3(0.0);  // directional lights and a distant viewer never read the position
#endif
  vec3 N = hu_NormalMatrix * h_Normal;
#if HK_NORMALIZE
  if (dot(N, N) > 0.0) N = normalize(N);
#endif
  hFixedLightingK(P, N, hv_Diffuse, hv_Specular);
#else
  hv_Diffuse = h_Diffuse;
  hv_Specular = h_Specular;
#endif
  hv_TexCoord0 = h_TexCoord0;
  hv_TexCoord1 = h_TexCoord1;
#endif
}
)GLSL";

// Fragment stage specialised by HK_ macros; it shares hStageK with the plain stage, so the
// per-stage arithmetic matches. Stage choices are compile-time constants, so disabled stages, the
// untaken uv choice and the unused comparisons drop out. hu_AlphaRef stays a uniform, so a new
// reference value needs no new program. When a stage's TEXTURE macro is 0 it reads white, so
// modulating by it keeps the running colour: 0.4 × 1 stays 0.4. Stage 1 sits inside stage 0's
// block, so it runs only when stage 0 is enabled. The specular add follows HK_SPECULAR, the same
// macro the vertex side uses.
const char* const kHGLFixedFragmentMain = R"GLSL(
// hStageK comes from the fragment prelude.
void main() {
  vec4 c = hv_Diffuse;
#if HK_STAGE0_COLOR != 1
  // A stage without a texture reads white.
#if HK_STAGE0_TEXTURE
  vec4 t0 = texture(hs_Stage0, HK_STAGE0_UV == 1 ? hv_TexCoord1 : hv_TexCoord0);
#else
  vec4 t0 = vec4(1.0);
#endif
  c = hStageK(ivec3(HK_STAGE0_COLOR, HK_STAGE0_COLOR1, HK_STAGE0_COLOR2),
              ivec3(HK_STAGE0_ALPHA, HK_STAGE0_ALPHA1, HK_STAGE0_ALPHA2), c, t0);
#if HK_STAGE1_COLOR != 1
#if HK_STAGE1_TEXTURE
  vec4 t1 = texture(hs_Stage1, HK_STAGE1_UV == 1 ? hv_TexCoord1 : hv_TexCoord0);
#else
  vec4 t1 = vec4(1.0);
#endif
  c = hStageK(ivec3(HK_STAGE1_COLOR, HK_STAGE1_COLOR1, HK_STAGE1_COLOR2),
              ivec3(HK_STAGE1_ALPHA, HK_STAGE1_ALPHA1, HK_STAGE1_ALPHA2), c, t1);
#endif
#endif
#if HK_SPECULAR
  c.rgb = min(c.rgb + hv_Specular.rgb, vec3(1.0));
#endif
#if HK_ALPHA_FUNC != 0
  float q = floor(c.a * 255.0 + 0.5);
  float r = hu_AlphaRef;
  bool pass = HK_ALPHA_FUNC == 8 || (HK_ALPHA_FUNC == 2 && q < r) || (HK_ALPHA_FUNC == 3 && q == r) ||
              (HK_ALPHA_FUNC == 4 && q <= r) || (HK_ALPHA_FUNC == 5 && q > r) || (HK_ALPHA_FUNC == 6 && q != r) ||
              (HK_ALPHA_FUNC == 7 && q >= r);
  if (!pass) discard;
#endif
  h_FragColor = c;
}
)GLSL";
