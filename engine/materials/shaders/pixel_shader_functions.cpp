// The functions of a generated pixel program, from Get2DTexCoord to DoLighting.
#include "engine/materials/shaders/pixel_shader_local.h"
#include "engine/materials/shaders/shader_text.h"

namespace XK {
namespace {

// A chain of tests of pIndex returning one member of each light that has it.
void MemberChain(const PixelShaderJob& j, std::string* t, const char* function, const char* member,
                 bool (*has)(const KeyLight&)) {
  // Tests against the light's number in the whole set, so lights turned down by has leave gaps and
  // the numbers still agree with the ones DoLighting passes in.
  xk_ShaderText_Line(t, "float4 %s( int pIndex )", function);
  xk_ShaderText_Put(t, "{");
  xk_PixelShaderJob_ForEachLight(j, [&](int k, const KeyLight& l) {
    // For accepted lights 0 and 2 and member "col" the text returns light_0_col for pIndex 0 and
    // light_2_col for pIndex 2. These constants are referred to by name here, so the program must
    // declare them before this text.
    if (has(l)) xk_ShaderText_Line(t, "\tif ( pIndex == %d ) return light_%d_%s;", k, k, member);
  });
  // An index without the member falls through to zero in all four components; this line also keeps
  // the function complete when no light qualifies.
  xk_ShaderText_Put(t, "\treturn 0.0f;");
  xk_ShaderText_Put(t, "}");
}

// Folds the flag test over the set. A job without a light set gives false, since the walk then
// visits nothing, and the caller leaves the matching function out.
bool AnyLight(const PixelShaderJob& j, uint8_t flag) {
  bool any = false;
  xk_PixelShaderJob_ForEachLight(j, [&](int, const KeyLight& l) { any |= (l.flags & flag) != 0; });
  return any;
}

// The body is one complete statement with its semicolon. It goes in as an argument of "%s", so a
// percent sign inside it would not be read as a format.
void Function(std::string* t, const char* signature, const char* body) {
  xk_ShaderText_Put(t, signature);
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Line(t, "\t%s", body);
  xk_ShaderText_Put(t, "}");
}

// The fog factor's member: one coordinate set carries it in z and w, otherwise the fog members.
const char* FogMember(const PixelShaderJob& j) {
  return j.layers == 1 ? "In.Texcoords.z" : j.alphaFog ? "In.FogValues.x" : "In.Fog";
}
// Alpha fog comes after fog where both exist: with one coordinate set, fog takes z and alpha fog
// w, but alpha fog moves up to z when there is no fog. The name has a meaning when alphaFog is
// set; the caller drops it otherwise.
const char* AlphaFogMember(const PixelShaderJob& j) {
  if (j.layers == 1) return j.fog ? "In.Texcoords.w" : "In.Texcoords.z";
  return j.fog ? "In.FogValues.y" : "In.AlphaFog";
}

// Members exist according to key bits, and DoLighting tests the same bits before it reads them. A
// changed condition here must be changed there too, or the program names a member the structure
// lacks.
void LightingInfo(const PixelShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "struct _LightingInfo");
  xk_ShaderText_Put(t, "{");
  if (j.key.Has(15) || j.key.Has(16)) xk_ShaderText_Put(t, "\tfloat3 Normal;");
  if (j.key.Has(19)) xk_ShaderText_Put(t, "\tfloat3 DiffuseColour;");
  if (j.key.Has(16)) {
    xk_ShaderText_Put(t, "\tfloat3 SpecularColour;");
    xk_ShaderText_Put(t, "\tfloat SpecularPower;");
  }
  if (j.key.Has(18)) xk_ShaderText_Put(t, "\tfloat3 SpecularMask;");
  if (j.key.Has(17)) xk_ShaderText_Put(t, "\tfloat3 AmbientLight;");
  if (j.key.Has(32)) xk_ShaderText_Put(t, "\tfloat3 EmissiveLight;");
  xk_ShaderText_Put(t, "};");
}

// Lighting space is world space here: these functions wrap the world-space ones written earlier.
// HLSL wants a function declared before its use, so the order of the blocks matters. Bit 26 calls
// the functions of bits 25 and 27, and nothing here adds those, so a key with 26 has to carry them
// as well.
void LightingSpace(const PixelShaderJob& j, std::string* t) {
  const xkShaderKey& k = j.key;
  if (k.Has(25)) Function(t, "float3 GetLightingSpaceEyePos()", "return GetWorldEyePos();");
  if (k.Has(27)) Function(t, "float3 GetLightingSpaceVertexPos( PS_IN In )", "return GetWorldVertexPos( In );");
  if (k.Has(26))
    Function(t, "float3 GetLightingSpaceEyeDir( PS_IN In )",
             "return normalize( GetLightingSpaceEyePos() - GetLightingSpaceVertexPos( In ) );");
  if (k.Has(28)) Function(t, "float3 GetLightingSpaceVertexNormal( PS_IN In )", "return GetWorldSpaceVertexNormal( In );");
  if (k.Has(29)) {
    // The sign turns the stored direction around so that it can be dotted with the normal: a
    // stored (0, -1, 0) over a normal of (0, 1, 0) gives a dot product of 1.
    Function(t, "float3 GetLightingSpaceLightDir( int pIndex )", "return -GetWorldLightDir( pIndex ).xyz;");
    Function(t, "float GetLightDirExtraScalar( int pIndex )", "return GetWorldLightDir( pIndex ).w;");
  }
  if (k.Has(39)) {
    Function(t, "float3 GetLightingSpaceLightPos( int pIndex )", "return GetWorldLightPos( pIndex ).xyz;");
    Function(t, "float GetLightPosExtraScalar( int pIndex )", "return GetWorldLightPos( pIndex ).w;");
  }
  // Runs from the vertex to the light and is left unnormalised: DoLighting normalises it for a
  // direction, while GetLightColour needs its length for the attenuation.
  if (k.Has(39) && k.Has(27))
    Function(t, "float3 GetLightVector( int pIndex, PS_IN In )",
             "return GetLightingSpaceLightPos( pIndex ) - GetLightingSpaceVertexPos( In );");
  if (k.Has(30) || k.Has(17)) Function(t, "float3 GetAmbientLight( PS_IN In )", "return AmbientLightColour.rgb;");
  if (k.Has(32)) Function(t, "float3 GetEmissiveLight()", "return EmissiveLightColour.rgb;");
  if (k.Has(21)) {
    // Rebuilds the binormal from tangent and normal, with ModelTangent.w scaling it and so giving
    // its sign. The direction is expressed in that basis in model space, then taken through
    // ModelToWorld. An input of (0, 0, 1) comes out as the vertex normal carried through the
    // matrix.
    static const char* const kTangent[] = {
        "float3 TangentToLightingSpace( float3 pDir, PS_IN In )",
        "{",
        "\tfloat3 normal = normalize( In.ModelNormal );",
        "\tfloat3 tangent = normalize( In.ModelTangent.xyz );",
        "\tfloat3 binormal = cross( tangent, normal ) * In.ModelTangent.w;",
        "\tfloat3 dir = normalize( pDir );",
        "\tfloat3 model = dir.x * tangent + dir.y * binormal + dir.z * normal;",
        "\treturn ApplyTranspose( model, (float3x3)ModelToWorld );",
        "}",
    };
    for (const char* line : kTangent) xk_ShaderText_Put(t, line);
  }
  if (k.Has(3)) Function(t, "float4 GetVertexColour( PS_IN In )", "return In.Diffuse;");
  // With bit 13 and no bit 15 the interpolated Diffuse is read as finished lighting. DoLighting
  // tests the same pair of bits before it calls this, and bits 14 and 16 work alike for specular.
  if (k.Has(13) && !k.Has(15)) Function(t, "float3 GetPerVertexDiffuseLighting( PS_IN In )", "return In.Diffuse.rgb;");
  if (k.Has(14) && !k.Has(16))
    Function(t, "float3 GetPerVertexSpecularLighting( PS_IN In )", "return In.VertexSpecular.rgb;");
}

// The emitted function sums the lights into diffuse_total and specular_total, then scales each
// total once by its material colour and adds the emissive and ambient terms. Without a light set
// both totals stay zero and the other terms still count.
void DoLighting(const PixelShaderJob& j, std::string* t) {
  const xkShaderKey& k = j.key;
  xk_ShaderText_Put(t, "float3 DoLighting( _LightingInfo li, PS_IN In )");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\tfloat3 Out = 0.0f;");
  // Without the key bit a factor of one stands in, so the sums below need no second form.
  xk_ShaderText_Line(t, "\tfloat3 diffuse_colour = %s;", k.Has(19) ? "li.DiffuseColour" : "1.0f");
  xk_ShaderText_Line(t, "\tfloat3 spec_mask = %s;", k.Has(18) ? "li.SpecularMask" : "1.0f");
  xk_ShaderText_Put(t, "\tfloat3 diffuse_total = 0.0f;");
  xk_ShaderText_Put(t, "\tfloat3 specular_total = 0.0f;");
  if (k.Has(13) && !k.Has(15)) xk_ShaderText_Put(t, "\tOut += diffuse_colour * GetPerVertexDiffuseLighting( In );");
  if (k.Has(14) && !k.Has(16)) xk_ShaderText_Put(t, "\tOut += spec_mask * GetPerVertexSpecularLighting( In );");
  if (k.Has(15) || k.Has(16)) {
    xk_PixelShaderJob_ForEachLight(j, [&](int n, const KeyLight& l) {
      // Lights of later kinds get no block, but they have already used up their number n, so the
      // numbers after them stay right.
      if (l.kind > XK_LIGHT_SPOT) return;
      // A scope for each light lets light_dir, NdotL and colour be declared again in the next
      // block.
      xk_ShaderText_Put(t, "\t{");
      // A point light's direction varies by pixel and comes from its position. The other kinds use
      // the stored direction, so a spot light is shaded along its axis and its position enters
      // through the cone factor below.
      if (l.kind == XK_LIGHT_POINT) xk_ShaderText_Line(t, "\t\tfloat3 light_dir = normalize( GetLightVector( %d, In ) );", n);
      else xk_ShaderText_Line(t, "\t\tfloat3 light_dir = GetLightingSpaceLightDir( %d );", n);
      xk_ShaderText_Put(t, "\t\tfloat NdotL = saturate( dot( li.Normal, light_dir ) );");
      xk_ShaderText_Line(t, "\t\tfloat3 colour = GetLightColour( %d, NdotL, In );", n);
      // The cone factor compares the axis with the direction to the light: subtract the position's
      // w from the cosine, scale by the direction's w, clamp to 0..1. With w values of 0.8 and 10,
      // a cosine of 0.85 gives 0.5, 0.9 and above gives 1, and 0.8 and below gives 0.
      if (l.kind == XK_LIGHT_SPOT)
        xk_ShaderText_Line(t,
                           "\t\tcolour *= saturate( ( dot( light_dir, normalize( GetLightingSpaceLightPos( %d ) - "
                           "GetLightingSpaceVertexPos( In ) ) ) - GetLightPosExtraScalar( %d ) ) * GetLightDirExtraScalar( %d ) );",
                           n, n, n);
      if (k.Has(15)) xk_ShaderText_Put(t, "\t\tdiffuse_total += NdotL * colour;");
      // Uses the half vector between light and eye. The NdotL test removes the highlight on
      // surfaces turned away from the light, where the half vector could still lie close to the
      // normal.
      if (k.Has(16))
        xk_ShaderText_Put(t,
                          "\t\tspecular_total += ( NdotL == 0.0f ? 0.0f : pow( saturate( dot( li.Normal, normalize( light_dir + "
                          "GetLightingSpaceEyeDir( In ) ) ) ), li.SpecularPower ) ) * colour;");
      xk_ShaderText_Put(t, "\t}");
    });
  }
  if (k.Has(15)) xk_ShaderText_Put(t, "\tOut += diffuse_colour * diffuse_total;");
  if (k.Has(16)) xk_ShaderText_Put(t, "\tOut += spec_mask * li.SpecularColour * specular_total;");
  if (k.Has(32)) xk_ShaderText_Put(t, "\tOut += li.EmissiveLight;");
  // Ambient light is tinted by the diffuse colour when the structure has one; the emissive term
  // above is added untinted because ps_main may already have multiplied it by a texture.
  if (k.Has(17)) xk_ShaderText_Put(t, k.Has(19) ? "\tOut += li.AmbientLight * li.DiffuseColour;" : "\tOut += li.AmbientLight;");
  xk_ShaderText_Put(t, "\treturn Out;");
  xk_ShaderText_Put(t, "}");
}

}  // namespace

// Callees go before callers: world-space getters, then the lighting-space wrappers, then the
// shadow functions that use GetLightVector, and DoLighting at the end. Text that calls these
// functions, such as ps_main, has to follow them.
void xk_PixelShader_WriteFunctions(const PixelShaderJob& j, std::string* t) {
  const xkShaderKey& k = j.key;
  xk_ShaderText_Put(t, "float2 Get2DTexCoord( int pIndex, PS_IN In )");
  xk_ShaderText_Put(t, "{");
  // Two coordinate slots share one float4, slot 0 in xy and slot 1 in zw. Slot 1 needs exactly two
  // layers, because with one layer z and w carry the fog values.
  if (!j.normalPass && j.layers >= 1) xk_ShaderText_Put(t, "\tif ( pIndex == 0 ) return In.Texcoords.xy;");
  if (!j.normalPass && j.layers == 2) xk_ShaderText_Put(t, "\tif ( pIndex == 1 ) return In.Texcoords.zw;");
  xk_ShaderText_Put(t, "\treturn 0.0f;");
  xk_ShaderText_Put(t, "}");
  char body[160];
  // A factor of 1 keeps the colour and 0 gives pure fog. The buffer is filled even when fog is off
  // and is then ignored; it can be reused below because Function has already appended the text.
  std::snprintf(body, sizeof body, "return lerp( FogColour.rgb, pColour, clamp( %s, 0.0f, 1.0f ) );", FogMember(j));
  Function(t, "float3 DoFog( float3 pColour, PS_IN In )", j.fog ? body : "return pColour;");
  std::snprintf(body, sizeof body, "return pAlpha * clamp( %s, 0.0f, 1.0f );", AlphaFogMember(j));
  Function(t, "float DoAlphaFog( float pAlpha, PS_IN In )", j.alphaFog ? body : "return pAlpha;");
  if (k.Has(6)) Function(t, "float2 GetScreenPos( PS_IN In )", "return In.VPOS * RenderTargetDimentions.zw;");
  if (j.perPixel) {
    // Kinds 1 and 2 have a direction and kinds 0 and 2 a position, so a spot light appears in both
    // chains.
    if (k.Has(10)) MemberChain(j, t, "GetWorldLightDir", "dir", [](const KeyLight& l) { return l.kind == 1 || l.kind == 2; });
    if (k.Has(38)) MemberChain(j, t, "GetWorldLightPos", "pos", [](const KeyLight& l) { return l.kind == 0 || l.kind == 2; });
    MemberChain(j, t, "GetLightColourInfo", "col", [](const KeyLight&) { return true; });
    if (AnyLight(j, XK_LIGHTKEY_SHADOW))
      MemberChain(j, t, "GetShadowInfo", "shadow_info", [](const KeyLight& l) { return (l.flags & XK_LIGHTKEY_SHADOW) != 0; });
    if (AnyLight(j, XK_LIGHTKEY_GOBO))
      MemberChain(j, t, "GetGoboInfo", "gobo_info", [](const KeyLight& l) { return (l.flags & XK_LIGHTKEY_GOBO) != 0; });
  }
  if (k.Has(9)) Function(t, "float3 GetWorldEyePos()", "return EyePos.xyz;");
  if (k.Has(5)) Function(t, "float3 GetWorldVertexPos( PS_IN In )", "return In.WorldPos;");
  if (k.Has(4)) Function(t, "float3 GetModelSpaceVertexNormal( PS_IN In )", "return In.ModelNormal;");
  if (k.Has(45)) Function(t, "float3 GetViewSpaceVertexPos( PS_IN In )", "return In.ViewPos;");
  // Calls the model-space getter above, so bit 20 needs bit 4 in the key as well.
  if (k.Has(20))
    Function(t, "float3 GetWorldSpaceVertexNormal( PS_IN In )",
             "return normalize( ApplyTranspose( GetModelSpaceVertexNormal( In ), (float3x3)ModelToWorld ) );");
  if (k.Has(8)) xk_ShaderText_Put(t, "#define GetRefectionMapSampler() SAMPLER_ReflectionMap");
  if (k.Has(33)) Function(t, "float4 GetObjectColour()", "return ObjectColour;");
  if (k.Has(12)) {
    Function(t, "float GetTime()", "return TimeInfo.x;");
    Function(t, "float GetTimeFractionalPart()", "return TimeInfo.y;");
    Function(t, "float GetDeltaTime()", "return TimeInfo.z;");
  }
  if (j.perPixel) {
    LightingInfo(j, t);
    LightingSpace(j, t);
    if (k.Has(11)) xk_PixelShader_WriteShadowFunctions(j, t);
  }
  // Written for each program whatever its key. Facing the eye, a dot product of 1 gives pR0; at
  // grazing angles, 0 gives 1. Both vectors must have unit length, and abs makes the sign of
  // either irrelevant.
  static const char* const kFresnel[] = {
      "float ComputeFresnel( float3 pEye, float3 pNormal, float pR0 )",
      "{",
      "\treturn pR0 + ( 1.0f - pR0 ) * pow( 1.0f - abs( dot( pEye, pNormal ) ), 4.5f );",
      "}",
  };
  for (const char* line : kFresnel) xk_ShaderText_Put(t, line);
  if (j.perPixel) DoLighting(j, t);
}

}  // namespace XK
