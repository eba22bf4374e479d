// Shadow-map sampling, shadow factors with split maps and gobos, and light colours.
#include <algorithm>
#include <vector>

#include "engine/materials/shaders/pixel_shader_local.h"
#include "engine/materials/shaders/shader_text.h"

namespace XK {
namespace {

// All three conditions are needed: a directional light with the split flag but no shadow flag does
// not count.
bool SplitDirectional(const KeyLight& l) {
  return l.kind == XK_LIGHT_DIRECTIONAL && (l.flags & XK_LIGHTKEY_SHADOW) && (l.flags & XK_LIGHTKEY_SPLIT);
}

// Writes neither function when no light qualifies. Otherwise lights that are not split fall
// through to one map and to zero distances.
void SplitFunctions(const PixelShaderJob& j, std::string* t) {
  bool any = false;
  xk_PixelShaderJob_ForEachLight(j, [&](int, const KeyLight& l) { any |= SplitDirectional(l); });
  if (!any) return;
  xk_ShaderText_Put(t, "int GetNumMapsForLight( int pIndex )");
  xk_ShaderText_Put(t, "{");
  xk_PixelShaderJob_ForEachLight(j, [&](int k, const KeyLight& l) {
    if (SplitDirectional(l)) xk_ShaderText_Line(t, "\tif ( pIndex == %d ) return %d;", k, xk_PixelShader_SplitMaps(l));
  });
  xk_ShaderText_Put(t, "\treturn 1;");
  xk_ShaderText_Put(t, "}");
  // The split distances as they are now: a later change makes a new program only with a new key.
  xk_ShaderText_Put(t, "float4 GetSplitPlaneForLight( int pIndex )");
  xk_ShaderText_Put(t, "{");
  xk_PixelShaderJob_ForEachLight(j, [&](int k, const KeyLight& l) {
    if (!SplitDirectional(l)) return;
    // Entries stay zero when the light pointer is null or there are fewer than four distances: 10
    // and 40 give float4( 10.000000, 40.000000, 0.000000, 0.000000 ). GetShadowfactor compares
    // against the light's split_planes constant, not these literals.
    float d[4] = {};
    for (size_t i = 0; l.light && i < 4 && i < l.light->splitDistances.size(); ++i) d[i] = l.light->splitDistances[i];
    xk_ShaderText_Line(t, "\tif ( pIndex == %d ) return float4( %.6f, %.6f, %.6f, %.6f );", k, d[0], d[1], d[2], d[3]);
  });
  xk_ShaderText_Put(t, "\treturn 0.0f;");
  xk_ShaderText_Put(t, "}");
}

// The variants share one signature, so GetShadowfactor can call any of them the same way. The
// result is 1 for lit and 0 for shadowed, with steps between in methods 1 and 2.
void SampleShadowMap(const PixelShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "float SampleShadowMap( PS_IN In, float4 pVertex_pos, sampler2D pMap, float2 pInvSize, float pEpsilon )");
  xk_ShaderText_Put(t, "{");
  switch (j.key.ShadowMethod()) {
    case 1: {
      // Four taps half a texel off centre weigh a quarter each, so three that pass give 0.75. The
      // offset is multiplied by w because tex2Dproj divides by w again.
      static const char* const kTaps[4] = {"-0.5f, -0.5f", "0.5f, -0.5f", "-0.5f, 0.5f", "0.5f, 0.5f"};
      xk_ShaderText_Put(t, "\tfloat shadow = 0.0f;");
      for (const char* tap : kTaps)
        xk_ShaderText_Line(t,
                           "\tshadow += 0.25f * ( saturate( pVertex_pos.z / pVertex_pos.w ) <= tex2Dproj( pMap, pVertex_pos + "
                           "float4( float2( %s ) * pInvSize * pVertex_pos.w, 0.0f, 0.0f ) ).r );",
                           tap);
      xk_ShaderText_Put(t, "\treturn shadow;");
      break;
    }
    case 2:
      xk_ShaderText_Put(t, "\tpVertex_pos.xyz /= pVertex_pos.w;");
      xk_ShaderText_Put(t, "\tfloat4 shadowMapVals = tex2D( pMap, pVertex_pos.xy );");
      // One lookup yields four depths. Each comparison counts as 0 or 1, and the dot product
      // averages them.
      xk_ShaderText_Put(t, "\t\t\treturn dot( clamp( pVertex_pos.z, 0.0, 1.0) <= shadowMapVals, float4( 0.25, 0.25, 0.25, 0.25 ) );");
      break;
    case 3:
      xk_ShaderText_Put(t, "\tpVertex_pos.xyz /= pVertex_pos.w;");
      xk_ShaderText_Put(t, "\treturn ( pVertex_pos.z <= tex2D( pMap, pVertex_pos.xy ).r );");
      break;
    default:
      xk_ShaderText_Put(t, "\tpVertex_pos.xyz /= pVertex_pos.w;");
      // The bias is taken off before the comparison so that a surface does not shadow itself
      // through rounding: depth 0.502 with epsilon 0.005 becomes 0.497 and passes against a stored
      // 0.5.
      xk_ShaderText_Put(t, "\treturn ( clamp( pVertex_pos.z - pEpsilon, 0.0f, 1.0f ) <= tex2D( pMap, pVertex_pos.xy ).r );");
      break;
  }
  xk_ShaderText_Put(t, "}");
}

// The first shadow coordinate of each light, numbered as the vertex program writes them.
std::vector<int> ShadowCoordinates(const PixelShaderJob& j) {
  std::vector<int> first;
  int next = 0;
  xk_PixelShaderJob_ForEachLight(j, [&](int, const KeyLight& l) {
    // Pushed for lights without a coordinate too, so the vector can be indexed by light number. A
    // three-map split light, an unshadowed light and a single-map light give 0, 3, 3.
    first.push_back(next);
    // A gobo takes a coordinate even without shadows, as it is projected through the same one. The
    // condition must stay in step with the vertex program, or later lights read the wrong
    // interpolator.
    if (((l.flags & XK_LIGHTKEY_SHADOW) && j.key.Has(XK_KEY_RECEIVES_SHADOWS)) || (l.flags & XK_LIGHTKEY_GOBO))
      next += (l.flags & XK_LIGHTKEY_SPLIT) ? xk_PixelShader_SplitMaps(l) : 1;
  });
  return first;
}

// Writes one branch per directional or spot light that has a shadow or a gobo; other lights reach
// the final return of 1. A branch picks a map, samples it, multiplies in the gobo and blends by
// the shadow strength.
void ShadowFactor(const PixelShaderJob& j, std::string* t) {
  static const char* const kTints[4] = {"float3( 1.0f, 0.2f, 0.2f )", "float3( 0.2f, 1.0f, 0.2f )",
                                        "float3( 0.2f, 0.2f, 1.0f )", "float3( 1.0f, 0.2f, 1.0f )"};
  const std::vector<int> coordinates = ShadowCoordinates(j);
  xk_ShaderText_Put(t, "float3 GetShadowfactor( int pIndex, float NdotL, PS_IN In )");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\tfloat shadow = 1.0f;");
  xk_ShaderText_Put(t, "\tfloat3 split_colour = 1.0f;");
  xk_PixelShaderJob_ForEachLight(j, [&](int k, const KeyLight& l) {
    const bool shadowed = (l.flags & XK_LIGHTKEY_SHADOW) && j.key.Has(XK_KEY_RECEIVES_SHADOWS);
    const bool gobo = (l.flags & XK_LIGHTKEY_GOBO) != 0;
    if ((l.kind != XK_LIGHT_DIRECTIONAL && l.kind != XK_LIGHT_SPOT) || !(shadowed || gobo)) return;
    const bool split = (l.flags & XK_LIGHTKEY_SPLIT) != 0;
    const int c = coordinates[size_t(k)];
    xk_ShaderText_Line(t, "\tif ( pIndex == %d )", k);
    xk_ShaderText_Put(t, "\t{");
    if (shadowed) {
      xk_ShaderText_Line(t, "\t\tfloat2 INV_SHADOW_SIZE = light_%d_shadow_info.xy;", k);
      xk_ShaderText_Line(t, "\t\tfloat SHADOW_EPSILON = light_%d_shadow_info.z;", k);
      const int maps = split ? xk_PixelShader_SplitMaps(l) : 1;
      // Three maps give "if" against plane 0, "else if" against plane 1 and a plain "else" for the
      // last, so the last map takes all remaining depths. A single map gives a bare block with no
      // test.
      for (int m = 0; m < maps; ++m) {
        if (m < maps - 1)
          xk_ShaderText_Line(t, "\t\t%sif (GetViewSpaceVertexPos( In ).z < light_%d_split_planes[%d])", m ? "else " : "", k, m);
        else if (m > 0)
          xk_ShaderText_Put(t, "\t\telse");
        xk_ShaderText_Put(t, "\t\t{");
        xk_ShaderText_Line(t,
                           "\t\t\tshadow = SampleShadowMap( In, In.ShadowSpaceVertexPos%d, SAMPLER_shadow%d_%d, INV_SHADOW_SIZE, "
                           "SHADOW_EPSILON );",
                           c + m, k, m);
        // The mask keeps the index inside the four tints; a fifth map would use the first tint
        // again.
        if (split && (l.flags & XK_LIGHTKEY_TINT_SPLITS)) xk_ShaderText_Line(t, "\t\t\tsplit_colour = %s;", kTints[m & 3]);
        xk_ShaderText_Put(t, "\t\t}");
      }
    }
    xk_ShaderText_Put(t, "\t\tfloat3 gobo_colour = 1.0f;");
    if (gobo) {
      // A split light's shadow coordinates belong to its maps, so its gobo has a separate
      // coordinate numbered by indexInKind. Without splits the gobo shares the light's single
      // shadow coordinate.
      if (split) xk_ShaderText_Line(t, "\t\tfloat4 gobo_pos = In.GOBO_coords%d;", l.indexInKind);
      else xk_ShaderText_Line(t, "\t\tfloat4 gobo_pos = In.ShadowSpaceVertexPos%d;", c);
      xk_ShaderText_Put(t, "\t\tgobo_pos.xy /= gobo_pos.w;");
      // Scales about the centre of the texture, then shifts: with a scale of 2 and no shift, 0.5
      // stays put and 0.75 becomes 1.0.
      xk_ShaderText_Line(t, "\t\tgobo_pos.xy = ( gobo_pos.xy - 0.5f ) * light_%d_gobo_info.xy + 0.5f + light_%d_gobo_info.zw;", k, k);
      xk_ShaderText_Line(t, "\t\tgobo_colour = tex2D( SAMPLER_gobo%d, gobo_pos.xy ).rgb;", k);
    }
    xk_ShaderText_Put(t, "\t\tgobo_colour *= split_colour;");
    // The a component is the shadow's strength: a fully shadowed pixel at 0.6 keeps 0.4 of the
    // light, and at 0 the shadow has no effect.
    if (shadowed) xk_ShaderText_Line(t, "\t\treturn gobo_colour * lerp( 1.0f, shadow, light_%d_shadow_info.a );", k);
    else xk_ShaderText_Put(t, "\t\treturn gobo_colour;");
    xk_ShaderText_Put(t, "\t}");
  });
  xk_ShaderText_Put(t, "\treturn 1.0f;");
  xk_ShaderText_Put(t, "}");
}

void LightColour(const PixelShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "float3 GetLightColour( int pIndex, float NdotL, PS_IN In )");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\tfloat attenuation = 1.0f;");
  xk_PixelShaderJob_ForEachLight(j, [&](int k, const KeyLight& l) {
    if (l.kind > XK_LIGHT_SPOT) return;
    xk_ShaderText_Line(t, "\tif ( pIndex == %d )", k);
    xk_ShaderText_Put(t, "\t{");
    // Point and spot lights fade with distance, and a directional light does so if it has the
    // range flag. The latter then needs GetLightVector and a position as well.
    if (l.kind != XK_LIGHT_DIRECTIONAL || (l.flags & XK_LIGHTKEY_RANGE)) {
      // The w of the light's colour scales distance: at 0.1, a distance of 5 gives 1 - 0.25 =
      // 0.75, and 10 or more gives 0. The minus sign drops out in the dot product.
      xk_ShaderText_Line(t, "\t\tfloat3 d = -GetLightVector( %d, In ) * light_%d_col.w;", k, k);
      xk_ShaderText_Put(t, "\t\tattenuation = saturate( 1.0f - dot( d, d ) );");
    }
    xk_ShaderText_Line(t, "\t\treturn light_%d_col.rgb * GetShadowfactor( %d, NdotL, In ) * attenuation;", k, k);
    xk_ShaderText_Put(t, "\t}");
  });
  xk_ShaderText_Put(t, "\treturn 0;");
  xk_ShaderText_Put(t, "}");
}

}  // namespace

// At least one map, even for a null light or an empty list. The coordinate numbering and the
// sampling chain both take their count from here, which keeps them in agreement.
int xk_PixelShader_SplitMaps(const KeyLight& light) {
  return light.light ? std::max(1, int(light.light->shadowMaps.size())) : 1;
}

// Callees come first: GetLightColour calls GetShadowfactor, which calls SampleShadowMap. The
// sampling function can be left out when no light has the shadow flag, because no branch then
// calls it.
void xk_PixelShader_WriteShadowFunctions(const PixelShaderJob& j, std::string* t) {
  SplitFunctions(j, t);
  bool shadows = false;
  xk_PixelShaderJob_ForEachLight(j, [&](int, const KeyLight& l) { shadows |= (l.flags & XK_LIGHTKEY_SHADOW) != 0; });
  if (shadows) SampleShadowMap(j, t);
  ShadowFactor(j, t);
  LightColour(j, t);
}

}  // namespace XK
