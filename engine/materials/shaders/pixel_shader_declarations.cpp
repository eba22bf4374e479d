// The header, constants, samplers and input structure of a generated pixel program.
#include <algorithm>

#include "engine/materials/shaders/pixel_shader_local.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/shader_text.h"

namespace XK {
namespace {

// A negative register means the layout left the constant out, so no declaration is written and the
// program text must not use the name.
void Constant(std::string* t, const char* type, const char* name, int reg) {
  if (reg >= 0) xk_ShaderText_Line(t, "%s %s : register( c%d );", type, name, reg);
}

// A light's registers are plain float4 constants named light_<k>_<member> (the translator maps
// numeric constants only), in the order colour, position, direction, shadow info, split planes,
// gobo info.
void LightConstants(const PixelShaderJob& j, std::string* t) {
  // Walks the same light order and member order as xk_ShaderConstants_SetLights, which fills these
  // registers. A member added or moved in one place must change in the other too, or the values
  // after it are read from the wrong registers. With the slot at c5, a spot light with a plain
  // shadow map takes c5 to c8 and the next light begins at c9.
  int reg = j.layout.slots[XK_PSC_LIGHTS].reg;
  if (reg < 0 || !j.lights) return;
  int k = 0;
  xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) {
    auto member = [&](const char* name) { xk_ShaderText_Line(t, "float4 light_%d_%s : register( c%d );", k, name, reg++); };
    member("col");
    if (l.kind == XK_LIGHT_POINT || l.kind == XK_LIGHT_SPOT) member("pos");
    if (l.kind == XK_LIGHT_DIRECTIONAL || l.kind == XK_LIGHT_SPOT) member("dir");
    if (l.flags & XK_LIGHTKEY_SHADOW) {
      member("shadow_info");
      if (l.flags & XK_LIGHTKEY_SPLIT) member("split_planes");
    }
    if (l.flags & XK_LIGHTKEY_GOBO) member("gobo_info");
    ++k;
  });
}

void Samplers(const PixelShaderJob& j, std::string* t) {
  int e = 0;
  if (j.key.Has(XK_KEY_REFLECTION_MAP)) {
    xk_ShaderText_Put(t, "sampler SAMPLER_ReflectionMap : register(s0);");
    e = 1;
  }
  // Light maps are sampled only with per-pixel lighting, so otherwise no sampler registers are
  // taken for them.
  if (!j.lights || !j.lights->header[0] || !j.perPixel) return;
  int k = 0;
  xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) {
    if (l.flags & XK_LIGHTKEY_SHADOW) {
      const bool split = (l.flags & XK_LIGHTKEY_SPLIT) && l.kind == XK_LIGHT_DIRECTIONAL;
      const int maps = split && l.light ? std::max<int>(1, int(l.light->shadowMaps.size())) : 1;
      // Shadow maps come before the same light's gobo, as they do when the textures are bound.
      // Without a reflection map, a first directional light with three split maps and a gobo gets
      // s0 to s2 for the maps and s3 for the gobo.
      for (int m = 0; m < maps; ++m) xk_ShaderText_Line(t, "sampler2D SAMPLER_shadow%d_%d : register(s%d);", k, m, e++);
    }
    if (l.flags & XK_LIGHTKEY_GOBO) xk_ShaderText_Line(t, "sampler2D SAMPLER_gobo%d : register(s%d);", k, e++);
    ++k;
  });
}

void Input(const PixelShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "struct PS_IN");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\thalf4 Diffuse : COLOR0;");
  if (j.key.Has(XK_KEY_VERTEX_SPECULAR)) xk_ShaderText_Put(t, "\thalf4 VertexSpecular : COLOR1;");
  // Numbers are handed out in the order the fields are written, skipping absent ones. The vertex
  // program's outputs must use the same order under the same key, since the two are joined by
  // TEXCOORD number.
  int tc = 0;
  if (j.key.Has(XK_KEY_DEPTH_PAIR)) xk_ShaderText_Line(t, "\tfloat2 Depth : TEXCOORD%d;", tc++);
  if (j.layers == 1) {
    // One coordinate set leaves two components of its register free, so the fog values travel in
    // them: float3 with one kind of fog, float4 with both.
    const char* type = j.fog && j.alphaFog ? "float4" : (j.fog || j.alphaFog) ? "float3" : "float2";
    xk_ShaderText_Line(t, "\t%s Texcoords : TEXCOORD%d;", type, tc++);
  } else {
    // Two sets fill the whole register, so fog needs an interpolator of its own here, as it does
    // when there are no sets at all.
    if (j.layers == 2) xk_ShaderText_Line(t, "\tfloat4 Texcoords : TEXCOORD%d;", tc++);
    if (j.fog && j.alphaFog) xk_ShaderText_Line(t, "\tfloat2 FogValues : TEXCOORD%d;", tc++);
    else if (j.fog) xk_ShaderText_Line(t, "\tfloat Fog : TEXCOORD%d;", tc++);
    else if (j.alphaFog) xk_ShaderText_Line(t, "\tfloat AlphaFog : TEXCOORD%d;", tc++);
  }
  if (j.key.Has(XK_KEY_WORLD_POSITION)) xk_ShaderText_Line(t, "\tfloat3 WorldPos : TEXCOORD%d;", tc++);
  if (j.key.Has(XK_KEY_VIEW_POSITION)) xk_ShaderText_Line(t, "\tfloat3 ViewPos : TEXCOORD%d;", tc++);
  if (j.perPixel && (j.key.Has(XK_KEY_PIXEL_DIFFUSE) || j.key.Has(XK_KEY_PIXEL_SPECULAR)) && j.lights) {
    int shadowCoords = 0;
    xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) {
      // A light that neither casts a shadow this pass receives nor projects a gobo needs no
      // light-space position.
      if (!(((l.flags & XK_LIGHTKEY_SHADOW) && j.key.Has(XK_KEY_RECEIVES_SHADOWS)) || (l.flags & XK_LIGHTKEY_GOBO))) return;
      if (l.flags & XK_LIGHTKEY_SPLIT) {
        shadowCoords += l.light ? std::max<int>(1, int(l.light->shadowMaps.size())) : 1;
        if (l.flags & XK_LIGHTKEY_GOBO) xk_ShaderText_Line(t, "\tfloat4 GOBO_coords%d : TEXCOORD%d;", l.indexInKind, tc++);
      } else {
        // Without splits one position serves both the shadow map and the gobo of the light.
        ++shadowCoords;
      }
    });
    // Written after the walk, so gobo coordinates of split lights get the lower numbers. If tc is
    // 1, a split light with three maps and a gobo plus one plain shadow light give GOBO_coords at
    // TEXCOORD1 and the four positions at TEXCOORD2 to TEXCOORD5.
    for (int n = 0; n < shadowCoords; ++n) xk_ShaderText_Line(t, "\tfloat4 ShadowSpaceVertexPos%d : TEXCOORD%d;", n, tc++);
  }
  // Has its own semantic, so it does not advance tc.
  if (j.key.Has(XK_KEY_SCREEN_POSITION)) xk_ShaderText_Put(t, "\tfloat2 VPOS : VPOS;");
  if (j.key.Has(XK_KEY_PIXEL_NORMAL) || j.key.Has(XK_KEY_TANGENT_FRAME)) xk_ShaderText_Line(t, "\tfloat3 ModelNormal : TEXCOORD%d;", tc++);
  // The last numbered field, so tc is not advanced; a field added after it would have to do that
  // first.
  if (j.key.Has(XK_KEY_TANGENT_FRAME)) xk_ShaderText_Line(t, "\tfloat4 ModelTangent : TEXCOORD%d;", tc);
  xk_ShaderText_Put(t, "};");
}

}  // namespace

void xk_PixelShaderJob_Prepare(PixelShaderJob* j, const xkShaderKey& key, const LightSet* lightSet,
                               const xkShadowCaps& caps, const xkPixelState& state, uint8_t passFlags) {
  j->key = key;
  // Must run before the layout and the flags below, which are all worked out from the expanded key
  // and not from the caller's.
  xk_ShaderKey_ExpandForLightingWith(&j->key, lightSet, caps, state, passFlags);
  // Only the pointer is kept, so the light set has to outlive the job.
  j->lights = lightSet;
  j->caps = caps;
  j->state = state;
  j->passFlags = passFlags;
  xk_ShaderConstants_BuildLayout(&j->layout, j->key, lightSet);
  j->perPixel = xk_ShaderKey_PerPixelLighting(j->key);
  // Fog exactly when the vertex program writes the fog factors.
  j->fog = xk_ShaderKey_FogActive(j->key, passFlags);
  j->alphaFog = xk_ShaderKey_AlphaFogActive(j->key, passFlags);
  j->normalPass = (passFlags & XK_PASS_NORMAL) != 0;
  // Coordinate sets come from the key and are capped at 2, while textures come from the pixel
  // state and are capped at 4, so several textures can share a set.
  j->layers = std::min(j->key.LayerCount(), 2u);
  j->textures = std::min(state.LayerCount(), 4u);
}

void xk_PixelShader_WriteDeclarations(const PixelShaderJob& j, std::string* t) {
  // The macros have to come first because the ModelToWorld declaration below already uses xkM43. A
  // float4x3 takes a float4 on its left, which is the order ApplyTranspose gives.
  t->append("#define ApplyMatrix(v,m) mul((m),(v))\n#define ApplyTranspose(v,m) mul((v),(m))\n"
            "#define xkM43 float4x3\n#define xkM34 float3x4\n");
  LightConstants(j, t);
  const auto reg = [&](PixelConstantKind kind) { return j.layout.slots[kind].reg; };
  Constant(t, "xkM43", "ModelToWorld", reg(XK_PSC_MODEL_TO_WORLD));
  Constant(t, "float4", "EyePos", reg(XK_PSC_EYE_POS));
  Constant(t, "float4", "FogColour", reg(XK_PSC_FOG_COLOUR));
  Constant(t, "float4", "FogValues", reg(XK_PSC_FOG_VALUES));
  Constant(t, "float4", "ObjectColour", reg(XK_PSC_OBJECT_COLOUR));
  Constant(t, "float4", "AmbientLightColour", reg(XK_PSC_AMBIENT));
  Constant(t, "float4", "TimeInfo", reg(XK_PSC_TIME));
  Constant(t, "float4", "EmissiveLightColour", reg(XK_PSC_EMISSIVE));
  Constant(t, "float4", "SpecularColourAndPower", reg(XK_PSC_SPECULAR));
  Constant(t, "float4", "LayerAlpha", reg(XK_PSC_LAYER_ALPHA));
  Samplers(j, t);
  Input(j, t);
}

void xk_PixelShader_GenerateText(const xkShaderKey& key, const LightSet* lightSet, const xkShadowCaps& caps,
                                 std::string* text) {
  PixelShaderJob job;
  // Reads the pixel state and pass flags current at the time of the call, so both must be set up
  // beforehand.
  xk_PixelShaderJob_Prepare(&job, key, lightSet, caps, xk_PixelState(), xk_PassOutputFlags());
  text->clear();
  text->reserve(24576);
  xk_ShaderText_Line(text, "// Platform:\t\t%s", "PC");
  xk_ShaderText_Line(text, "// Shader Profile:\t%s", xk_Shader_GetPixelProfileName());
  xk_ShaderText_Put(text, "");
  xk_ShaderText_Put(text, "// Declare the samplers");
  // The material's own textures follow the light maps: three maps and two textures put SAMPLER_0
  // at s3 and SAMPLER_1 at s4. Without per-pixel lighting they start at s0.
  const int base = job.perPixel && lightSet ? xk_CountLightShadowMaps(lightSet->lights) : 0;
  for (uint32_t i = 0; i < job.textures; ++i)
    xk_ShaderText_Line(text, "sampler2D SAMPLER_%u : register(s%u);", i, uint32_t(base) + i);
  xk_ShaderText_Put(text, "// Now the output Structure");
  xk_ShaderText_Put(text, "struct PS_OUT");
  xk_ShaderText_Put(text, "{");
  xk_ShaderText_Put(text, "\thalf4 Colour : COLOR0;");
  xk_ShaderText_Put(text, "};");
  // HLSL needs names declared before they are used, so the constants and input structure precede
  // the functions, and the functions precede the main program.
  xk_PixelShader_WriteDeclarations(job, text);
  xk_PixelShader_WriteFunctions(job, text);
  xk_PixelShader_WriteMain(job, text);
}

}  // namespace XK
