// The scene renderer's GLSL programs: surfaces (lit and unlit, with their variants), effects
// (particles, lines, trails), the sky, the screen effects and decals.
#include "engine/platform/SceneRendererInternal.h"

namespace engine::scene_shaders {

// The instance's matrix arrives as its four columns in attributes 3 to 6, so one draw can place
// many copies of a mesh. With a scale of 2 along x, s2.x is 4: the normal's x is divided by 4,
// then doubled by the matrix, which leaves the 1/2 a normal needs. The floor of 1e-8 keeps an axis
// scaled to zero from dividing by zero. vNormal leaves here at any length, and kSurfaceFS
// normalises it.
extern const char* const kSurfaceVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
uniform vec4 uTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Rotation times inverse scale: the normal matrix of a transform without shear.
  vec3 s2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vWorld = w.xyz;
  vUv = aUv * uTexST.xy + uTexST.zw;
  gl_Position = uViewProj * w;
}
)";

// Built per variant (ALPHA_TEST, TEXTURED, LIT, LAMPS, FOG with FOG_LINEAR or FOG_EXP, else the
// squared exponential, PREMULTIPLY) when first needed: a software rasteriser runs every
// instruction of a shader for every pixel, branches on uniforms included, and a shader that may
// discard also loses the early depth test.
extern const char* const kSurfaceFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform vec3 uEye;
uniform float uGloss;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 outColor;
void main() {
#ifdef TEXTURED
  vec4 c = uColor * texture(uTex, vUv);
#else
  vec4 c = uColor;
#endif
#ifdef ALPHA_TEST
  if (c.a < uCutoff) discard;
#endif
  vec3 rgb = c.rgb;
#ifdef LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, uSunDir), 0.0);
  vec3 light = uAmbient + uSunColor * ndl;
#ifdef LAMPS
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = max(length(d), 1e-4);
    float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * att * att * max(dot(n, d / dist), 0.0);
  }
#endif
  // Blinn highlight with the exponent 16 by squaring: pow() is dear per pixel.
  vec3 h = normalize(uSunDir + normalize(uEye - vWorld));
  float s = max(dot(n, h), 0.0);
  s *= s;
  s *= s;
  s *= s;
  s *= s;
  rgb = rgb * light + uSunColor * (s * uGloss * 0.25 * step(0.0001, ndl));
#endif
#ifdef FOG
  float dist = length(uEye - vWorld);
#if defined(FOG_LINEAR)
  float f = clamp((uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
#elif defined(FOG_EXP)
  float f = exp(-uFogParams.x * dist);
#else
  float f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
#endif
  rgb = mix(uFogColor, rgb, f);
#endif
#ifdef PREMULTIPLY
  rgb *= c.a;
#endif
  outColor = vec4(rgb, c.a);
}
)";

// There is no model matrix here: aPos goes straight through uViewProj, so vertices must already be
// in world space. Location 1 holds the uv and location 2 the colour, unlike kSurfaceVS, so the two
// programs can't share a vertex layout.
extern const char* const kEffectVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The text has no #version line, so that line and the variant's defines must be put in front of it
// before compiling. ROUND_DOT wins when TEXTURED is defined too. The dot's alpha follows a smooth
// curve: 1 at the quad's centre, 0.5 halfway to an edge (t = 0.5 gives 0.25 * 2), and 0 at the
// edges and corners. The cutoff tests the final alpha, after the vertex colour, tint and dot or
// texture.
extern const char* const kEffectFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
out vec4 outColor;
void main() {
#if defined(ROUND_DOT)
  // Untextured particles are soft round dots, worked out here rather than sampled.
  float t = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
  vec4 c = vColor * uColor * vec4(1.0, 1.0, 1.0, t * t * (3.0 - 2.0 * t));
#elif defined(TEXTURED)
  vec4 c = vColor * uColor * texture(uTex, vUv);
#else
  vec4 c = vColor * uColor;
#endif
#ifdef ALPHA_TEST
  if (c.a < uCutoff) discard;
#endif
  outColor = c;
}
)";

// A triangle that covers the screen; positions come from the vertex number.
extern const char* const kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  // On the far plane: drawn after the opaque meshes, it shades only what they left uncovered.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The pixel is unprojected on the near and far planes, and the difference is its view ray; each
// point needs its own divide by w before subtracting. The square root makes colours change fastest
// near the horizon: at dir.y = 0.25 the sky is already halfway to uTop. Both branches give
// uHorizon at 0, so no seam shows there.
extern const char* const kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 outColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uGround, sqrt(-dir.y));
  outColor = vec4(c, 1.0);
}
)";

// Screen effects of the post-processing volumes: a flat colour to multiply or add with, or a
// darkening towards the corners.
extern const char* const kPostFS = R"(#version 330 core
in vec2 vNdc;
uniform vec4 uColor;
uniform float uVignette;
out vec4 outColor;
void main() {
  if (uVignette > 0.0) {
    float r = length(vNdc * vec2(0.85, 1.0));
    outColor = vec4(0.0, 0.0, 0.0, clamp(uVignette * smoothstep(0.45, 1.35, r), 0.0, 1.0));
  } else {
    outColor = uColor;
  }
}
)";

// Nothing but the position is passed on, since kDecalFS works from gl_FragCoord and the depth
// texture. The mesh only chooses which pixels get tested, so under uModel it has to cover the box
// that kDecalFS keeps.
extern const char* const kDecalVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

// Rebuilds the world position of what was already drawn at this pixel from its depth, then moves
// it into the decal's space. Points outside the unit cube centred on the origin are dropped. The
// texture is projected along local z: a point at (0.25, -0.5, 0.1) samples uv (0.75, 0). The depth
// texture is read by window pixel, so it must line up with the framebuffer, while uv is relative
// to the viewport.
extern const char* const kDecalFS = R"(#version 330 core
uniform sampler2D uDepth;
uniform sampler2D uTex;
uniform vec4 uViewport;
uniform mat4 uInvViewProj;
uniform mat4 uWorldToDecal;
uniform vec4 uColor;
out vec4 outColor;
void main() {
  vec2 uv = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
  float d = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
  vec4 w = uInvViewProj * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
  vec3 local = (uWorldToDecal * vec4(w.xyz / w.w, 1.0)).xyz;
  if (any(greaterThan(abs(local), vec3(0.5)))) discard;
  vec4 c = uColor * texture(uTex, local.xy + 0.5);
  if (c.a <= 0.003) discard;
  outColor = c;
}
)";

}  // namespace engine::scene_shaders
