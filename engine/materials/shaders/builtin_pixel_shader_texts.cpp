// The texts of the built-in pixel programs. Each is assembled from its declarations, the members
// of its PS_IN structure and the body of ps_main; "Col" is the vertex colour, "Spec" the specular
// colour, UVn the texture coordinates.
#include <array>
#include <string>

#include "engine/materials/shaders/builtin_pixel_shaders.h"

namespace XK {
namespace {

// One row of the table. The strings are literals, so nothing is owned or freed, and a row's
// position is its program number.
struct Entry {
  const char* name;
  // Must not be null, because Assemble starts a std::string from it; a program with no samplers or
  // constants gives "".
  const char* declarations;
  const char* inputs;  // null: ps_main takes no input
  // Statements only, ending in a return. Assemble adds the braces, and the input is always called
  // In.
  const char* body;
};

// The register number decides which texture stage a sampler reads, so callers bind textures by
// number. The sampler's name matters only to the bodies that use it.
constexpr const char* kColourTexture = "sampler2D ColorTexture : register(s0);\n";
constexpr const char* kTwoTextures = "sampler2D Texture1 : register(s0);\nsampler2D Texture2 : register(s1);\n";
// Uses the same two registers as the pair above under other names. A row has to join each
// declaration string with a body written for its names.
constexpr const char* kSubTexture = "sampler2D ColorTexture : register(s0);\nsampler2D SubTexture : register(s1);\n";
constexpr const char* kMasked = "sampler2D ColorTexture : register(s0);\nsampler2D MaskTexture : register(s1);\n";
constexpr const char* kCrossfade = "sampler2D ColorTexture1 : register(s0);\nsampler2D ColorTexture2 : register(s1);\n";
// The text gives DiffuseColour no value: it is read from pixel constant register c0, which must be
// set before the draw. The clear_colour program reads c0 as well, while grey takes its weights
// from c2.
constexpr const char* kDiffuseTwoTextures =
    "sampler2D Texture1 : register(s0);\nsampler2D Texture2 : register(s1);\nconst float4 DiffuseColour : register(c0);\n";
constexpr const char* kEnvironment =
    "sampler2D norm_texture : register(s0);\nsampler2D env_texture : register(s1);\n"
    "sampler2D light_texture : register(s2);\n";
constexpr const char* kEnvironmentDiffuse =
    "sampler2D norm_texture : register(s0);\nsampler2D env_texture : register(s1);\n"
    "sampler2D light_texture : register(s2);\nconst float4 DiffuseColour : register(c0);\n";
// Video frames: BT.601 video-range YUV to RGB, from three planes or one packed texture.
#define XK_YUV_TO_RGB                                                                  \
  "float3 YuvToRgb( float y, float u, float v )\n"                                     \
  "{\n"                                                                                \
  "\treturn float3( 1.164f * y + 1.596f * v, 1.164f * y - 0.391f * u - 0.813f * v,\n" \
  "\t               1.164f * y + 2.018f * u );\n"                                      \
  "}\n"
// The offsets are taken off here, since YuvToRgb expects luma that starts at 0 and chroma centred
// on 0. A luma sample of 0.0625 with both chroma samples at 0.5 gives black; luma 0.9216 gives
// 0.8591 * 1.164, about 1.0 in each channel. The planes fill s0 to s2, which is why the masked
// variant puts its mask in s3. The packed program does the same subtraction itself on one sample,
// with V in red, Y in green and U in blue.
#define XK_YUV_PLANES                                                                                 \
  "sampler2D YTexture : register(s0);\nsampler2D UTexture : register(s1);\n"                          \
  "sampler2D VTexture : register(s2);\n" XK_YUV_TO_RGB                                                \
  "float3 PlanesToRgb( float2 uv )\n"                                                                 \
  "{\n"                                                                                               \
  "\treturn YuvToRgb( tex2D( YTexture, uv ).r - 0.0625f, tex2D( UTexture, uv ).r - 0.5f,\n"           \
  "\t                 tex2D( VTexture, uv ).r - 0.5f );\n"                                            \
  "}\n"

// The bodies reach these members by name, so a member and its bodies must change together. This
// string calls the vertex colour Color, while the ones below call it Col.
constexpr const char* kColour = "\tfloat4 Color : COLOR0;\n";
constexpr const char* kUV = "\tfloat2 UV : TEXCOORD0;\n";
constexpr const char* kColUV = "\tfloat4 Col : COLOR0;\n\tfloat2 UV : TEXCOORD0;\n";
constexpr const char* kColUV01 = "\tfloat4 Col : COLOR0;\n\tfloat2 UV0 : TEXCOORD0;\n\tfloat2 UV1 : TEXCOORD1;\n";
// The specular colour arrives in COLOR1, apart from COLOR0, so the bodies can add it after the
// texture has been multiplied by the vertex colour.
constexpr const char* kColSpecUV = "\tfloat4 Col : COLOR0;\n\tfloat4 Spec : COLOR1;\n\tfloat2 UV0 : TEXCOORD0;\n";
// Gives each texture its own coordinates: the bodies read ColorTexture at UV0 and SubTexture at
// UV1.
constexpr const char* kColSpecUV01 =
    "\tfloat4 Col : COLOR0;\n\tfloat4 Spec : COLOR1;\n\tfloat2 UV0 : TEXCOORD0;\n\tfloat2 UV1 : TEXCOORD1;\n";
// The names run one ahead of the semantics: UV1 is TEXCOORD0 and goes with Texture1 in s0, UV2 is
// TEXCOORD1 and goes with Texture2 in s1. In the next string UV1 is TEXCOORD1, so a body moved
// from one to the other would read different coordinates.
constexpr const char* kUV12 = "\tfloat2 UV1 : TEXCOORD0;\n\tfloat2 UV2 : TEXCOORD1;\n";
constexpr const char* kUV012 = "\tfloat2 UV0 : TEXCOORD0;\n\tfloat2 UV1 : TEXCOORD1;\n\tfloat2 UV2 : TEXCOORD2;\n";
// The mask has coordinates of its own in TEXCOORD1, so it can be placed and scaled independently
// of the picture it cuts out.
constexpr const char* kColUVMask = "\tfloat4 Col : COLOR0;\n\tfloat2 UV : TEXCOORD0;\n\tfloat2 UV2 : TEXCOORD1;\n";
// All eight coordinates sample the same texture. The pixel program adds no offsets, so the spacing
// of the filter is whatever the vertices supply.
constexpr const char* kEightTaps =
    "\tfloat2 UV0 : TEXCOORD0;\n\tfloat2 UV1 : TEXCOORD1;\n\tfloat2 UV2 : TEXCOORD2;\n\tfloat2 UV3 : TEXCOORD3;\n"
    "\tfloat2 UV4 : TEXCOORD4;\n\tfloat2 UV5 : TEXCOORD5;\n\tfloat2 UV6 : TEXCOORD6;\n\tfloat2 UV7 : TEXCOORD7;\n";
// The eight taps, and their weighed sum with each tap as T(n) makes it: plain, or masked by the
// tap's own alpha.
#define XK_TAP(n) "\tfloat4 tap" #n " = tex2D( ColorTexture, In.UV" #n " );\n"
// Passed to XK_FILTER8 by name, without an argument, so it expands only where T is applied: T(3)
// becomes "tap3", joined to the neighbouring literals.
#define XK_PLAIN(n) "tap" #n
// T(3) becomes "tap3 * tap3.a". It needs no brackets inside the sum, as the product binds tighter.
// All four channels are multiplied, alpha included, so a tap of alpha 0.5 adds 0.25 to the alpha
// before its weight.
#define XK_MASKED(n) "tap" #n " * tap" #n ".a"
// Declares tap0 to tap7 and sum, and leaves the return to the row. The weights add up to 1 (4 *
// 0.0625 + 2 * 0.125 + 2 * 0.25), so the plain filter leaves an even area as bright as it was. The
// row must declare ColorTexture and the eight coordinates.
#define XK_FILTER8(T)                                                                                            \
  XK_TAP(0) XK_TAP(1) XK_TAP(2) XK_TAP(3) XK_TAP(4) XK_TAP(5) XK_TAP(6) XK_TAP(7)                                 \
  "\tfloat4 sum = ( " T(0) " + " T(1) " + " T(6) " + " T(7) " ) * 0.0625f\n"                                       \
  "\t           + ( " T(2) " + " T(5) " ) * 0.125f\n"                                                            \
  "\t           + ( " T(3) " + " T(4) " ) * 0.25f;\n"
// The channels are reordered after the multiplication, so the vertex colour is reordered along
// with the texture. A product of (0.1, 0.2, 0.3, 1) comes out of "rbga" as (0.1, 0.3, 0.2, 1) and
// out of "bgra" as (0.3, 0.2, 0.1, 1).
#define XK_SWIZZLE(order) "\treturn ( tex2D( ColorTexture, In.UV ) * In.Col )." order ";\n"
// The vertex alpha is the share of the first texture: 0.25 takes a quarter of ColorTexture1 and
// three quarters of ColorTexture2. Since alpha is spent on that, the result is made opaque. The
// row adds the return, so the tinted variant can multiply c by the vertex colour first.
#define XK_CROSSFADE                                                                                          \
  "\tfloat4 c = tex2D( ColorTexture1, In.UV ) * In.Col.a + tex2D( ColorTexture2, In.UV ) * ( 1.0f - In.Col.a );\n" \
  "\tc.a = 1.0f;\n"

// Indices 0-45, in the engine's fixed numbering. Taps of index 8 and 9 weigh 1/16, 1/16, 1/8,
// 1/4, 1/4, 1/8, 1/16, 1/16 over UV0-UV7; index 8 weighs each tap by its own alpha as well.
constexpr Entry kEntries[kBuiltInPixelShaderCount] = {
    {"colour_x2", "", kColour, "\treturn In.Color * 2.0f;\n"},
    {"texture", kColourTexture, kUV, "\treturn tex2D( ColorTexture, In.UV );\n"},
    {"texture_colour_x2", kColourTexture, kColUV,
     "\tfloat4 c = tex2D( ColorTexture, In.UV ) * In.Col;\n\tc.rgb *= 2.0f;\n\treturn c;\n"},
    {"texture_colour_x2_no_alpha", kColourTexture, kColUV,
     "\treturn float4( tex2D( ColorTexture, In.UV ).rgb * In.Col.rgb, 0.0f ) * 2.0f;\n"},
    {"texture_colour_x2_vertex_alpha", kColourTexture, kColUV,
     "\treturn float4( tex2D( ColorTexture, In.UV ).rgb * In.Col.rgb * 2.0f, In.Col.a );\n"},
    {"texture_difference", kTwoTextures, kUV12, "\treturn tex2D( Texture1, In.UV1 ) - tex2D( Texture2, In.UV2 );\n"},
    {"texture_sum", kTwoTextures, kUV12, "\treturn tex2D( Texture1, In.UV1 ) + tex2D( Texture2, In.UV2 );\n"},
    {"texture_product", kTwoTextures, kUV12, "\treturn tex2D( Texture1, In.UV1 ) * tex2D( Texture2, In.UV2 );\n"},
    {"filter8_masked", kColourTexture, kEightTaps, XK_FILTER8(XK_MASKED) "\treturn sum;\n"},
    {"filter8", kColourTexture, kEightTaps, XK_FILTER8(XK_PLAIN) "\treturn sum;\n"},
    {"texture_vertex_alpha", kColourTexture, kColUV,
     "\treturn float4( tex2D( ColorTexture, In.UV ).rgb, In.Col.a );\n"},
    {"subtract_masked_specular", kSubTexture, kColSpecUV01,
     "\tfloat4 c = tex2D( ColorTexture, In.UV0 ) * In.Col - tex2D( SubTexture, In.UV1 ) * In.Col.a;\n"
     "\treturn float4( c.rgb + In.Spec.rgb, 1.0f );\n"},
    {"texture_colour_x2_texture_alpha", kColourTexture, kColUV,
     "\tfloat4 t = tex2D( ColorTexture, In.UV );\n\treturn float4( t.rgb * In.Col.rgb * 2.0f, t.a );\n"},
    {"subtract_x2_specular", kSubTexture, kColSpecUV01,
     "\tfloat4 c = ( tex2D( ColorTexture, In.UV0 ) * In.Col - tex2D( SubTexture, In.UV1 ) ) * 2.0f;\n"
     "\treturn float4( c.rgb + In.Spec.rgb, 1.0f - In.Col.a );\n"},
    {"texture_alpha_scaled", kColourTexture, kColUV,
     "\tfloat4 t = tex2D( ColorTexture, In.UV );\n\treturn float4( t.rgb, t.a * In.Col.a );\n"},
    {"texture_product_x2", kTwoTextures, kUV12,
     "\treturn tex2D( Texture1, In.UV1 ) * tex2D( Texture2, In.UV2 ) * 2.0f;\n"},
    {"texture_colour", kColourTexture, kColUV, "\treturn tex2D( ColorTexture, In.UV ) * In.Col;\n"},
    {"texture_colour_specular", kColourTexture, kColSpecUV,
     "\treturn tex2D( ColorTexture, In.UV0 ) * In.Col + In.Spec;\n"},
    {"texture_colour_x2_quarter_alpha", kColourTexture, kColUV,
     "\treturn float4( tex2D( ColorTexture, In.UV ).rgb * In.Col.rgb * 2.0f, 1.0f - In.Col.a * 0.25f );\n"},
    {"texture_product_x2_diffuse", kDiffuseTwoTextures, kUV12,
     "\treturn tex2D( Texture1, In.UV1 ) * tex2D( Texture2, In.UV2 ) * 2.0f * DiffuseColour;\n"},
    {"texture_colour_x2_specular", kColourTexture, kColSpecUV,
     "\treturn float4( tex2D( ColorTexture, In.UV0 ).rgb * In.Col.rgb * 2.0f + In.Spec.rgb, In.Col.a );\n"},
    {"texture_colour_x2_double_specular", kColourTexture, kColSpecUV,
     "\tfloat4 t = tex2D( ColorTexture, In.UV0 );\n"
     "\treturn float4( t.rgb * In.Col.rgb * 2.0f + In.Spec.rgb * 2.0f, t.a );\n"},
    {"grey", "sampler2D ColorTexture : register(s0);\nconst float4 LumValues : register(c2);\n", kUV,
     "\tfloat4 t = tex2D( ColorTexture, In.UV );\n\tfloat lum = dot( LumValues.rgb, t.rgb );\n"
     "\treturn float4( lum, lum, lum, t.a );\n"},
    {"texture_copy", kColourTexture, kUV, "\treturn tex2D( ColorTexture, In.UV );\n"},
    {"colour_x2_copy", "", kColour, "\treturn In.Color * 2.0f;\n"},
    {"environment_diffuse", kEnvironmentDiffuse, kUV012,
     "\tfloat4 norm = tex2D( norm_texture, In.UV0 );\n\tfloat3 env = tex2D( env_texture, In.UV1 ).rgb;\n"
     "\tfloat3 light = tex2D( light_texture, In.UV2 ).rgb;\n"
     "\treturn float4( DiffuseColour.rgb * ( norm.rgb * norm.a + env * ( 1.0f - norm.a ) ) * light * 2.0f, 1.0f );\n"},
    {"environment", kEnvironment, kUV012,
     "\tfloat4 norm = tex2D( norm_texture, In.UV0 );\n\tfloat3 env = tex2D( env_texture, In.UV1 ).rgb;\n"
     "\tfloat3 light = tex2D( light_texture, In.UV2 ).rgb;\n"
     "\treturn float4( ( norm.rgb * norm.a + env * ( 1.0f - norm.a ) ) * light * 2.0f, 1.0f );\n"},
    {"swizzle_rbga", kColourTexture, kColUV, XK_SWIZZLE("rbga")},
    {"swizzle_rbga_copy", kColourTexture, kColUV, XK_SWIZZLE("rbga")},
    {"swizzle_grba", kColourTexture, kColUV, XK_SWIZZLE("grba")},
    {"swizzle_brga", kColourTexture, kColUV, XK_SWIZZLE("brga")},
    {"swizzle_bgra", kColourTexture, kColUV, XK_SWIZZLE("bgra")},
    {"colour", "", kColour, "\treturn In.Color;\n"},
    {"colour_copy", "", kColour, "\treturn In.Color;\n"},
    {"crossfade", kCrossfade, kColUV, XK_CROSSFADE "\treturn c;\n"},
    {"crossfade_tinted", kCrossfade, kColUV, XK_CROSSFADE "\tc.rgb *= In.Col.rgb;\n\treturn c;\n"},
    {"depth", "", "\tfloat2 Depth : TEXCOORD0;\n", "\treturn ( In.Depth.x / In.Depth.y ).xxxx;\n"},
    {"texture_colour_mask", kMasked, kColUVMask,
     "\tfloat4 c = tex2D( ColorTexture, In.UV ) * In.Col;\n\tc.a = tex2D( MaskTexture, In.UV2 ).a;\n\treturn c;\n"},
    {"clear_colour", "const float4 ClearColour : register(c0);\n", nullptr, "\treturn ClearColour;\n"},
    {"normal_to_colour", "", "\tfloat3 Normal : TEXCOORD0;\n",
     "\treturn float4( normalize( In.Normal ) * 0.5f + 0.5f, 1.0f );\n"},
    {"video_planes", XK_YUV_PLANES, kUV, "\treturn float4( PlanesToRgb( In.UV ), 1.0f );\n"},
    {"video_packed_masked", "sampler2D ColorTexture : register(s0);\nsampler2D MaskTexture : register(s1);\n" XK_YUV_TO_RGB,
     kColUVMask,
     "\tfloat4 vyu = tex2D( ColorTexture, In.UV ) - float4( 0.5f, 0.0625f, 0.5f, 0.0f );\n"
     "\tfloat4 c = float4( YuvToRgb( vyu.g, vyu.b, vyu.r ), 1.0f ) * In.Col;\n"
     "\tc.a = tex2D( MaskTexture, In.UV2 ).a;\n\treturn c;\n"},
    {"video_planes_masked", XK_YUV_PLANES "sampler2D MaskTexture : register(s3);\n", kColUVMask,
     "\treturn float4( PlanesToRgb( In.UV ) * In.Col.rgb, tex2D( MaskTexture, In.UV2 ).a );\n"},
    {"texture_mask_wipe", kMasked, kColUVMask,
     "\tfloat4 c = tex2D( ColorTexture, In.UV );\n"
     "\tc.a = In.Col.a * ceil( tex2D( MaskTexture, In.UV2 ).a - In.Col.a );\n\treturn c;\n"},
    {"zero", "", nullptr, "\treturn 0.0f;\n"},
    {"desaturate", kColourTexture, kColUV,
     "\tfloat4 tc = tex2D( ColorTexture, In.UV );\n\tfloat x = dot( tc.rgb, float3( 0.3f, 0.5f, 0.2f ) );\n"
     "\treturn float4( lerp( x.xxx, tc.rgb, In.Col.a ) * In.Col.rgb, tc.a );\n"},
};

// Joins a row into a full text: declarations and helper functions first, then the input structure,
// then ps_main, because HLSL needs a name declared before it is used.
std::string Assemble(const Entry& e) {
  std::string text = e.declarations;
  // Taken by clear_colour and zero, which read nothing from the vertices; PS_IN is left out
  // altogether.
  if (!e.inputs) return text + "float4 ps_main() : COLOR\n{\n" + e.body + "}\n";
  return text + "struct PS_IN\n{\n" + e.inputs + "};\n\nfloat4 ps_main( PS_IN In ) : COLOR\n{\n" + e.body + "}\n";
}

// All the texts are assembled on the first call and kept for the life of the program. That is what
// lets xk_BuiltInPixelShader_Text hand out bare pointers.
const std::array<std::string, kBuiltInPixelShaderCount>& Texts() {
  static const std::array<std::string, kBuiltInPixelShaderCount> texts = [] {
    std::array<std::string, kBuiltInPixelShaderCount> out;
    // Keeps the table's order, so a text has the same index as its row.
    for (int i = 0; i < kBuiltInPixelShaderCount; ++i) out[size_t(i)] = Assemble(kEntries[i]);
    return out;
  }();
  return texts;
}

// Also turns away -1, the number for no pixel program, which would otherwise read ahead of the
// table.
bool InRange(int index) { return index >= 0 && index < kBuiltInPixelShaderCount; }

}  // namespace

// The pointer belongs to the stored texts and must not be freed. The range is tested first, so a
// bad index does not even cause the texts to be assembled.
const char* xk_BuiltInPixelShader_Text(int index) { return InRange(index) ? Texts()[size_t(index)].c_str() : nullptr; }

// Reads the table directly and needs no assembled text.
const char* xk_BuiltInPixelShader_Name(int index) { return InRange(index) ? kEntries[index].name : nullptr; }

// A plain scan for an exact, case-sensitive match. Programs with equal texts still have separate
// names, so "texture" gives 1 and "texture_copy" gives 23. The -1 for an unknown name equals
// XK_PS_NONE, so passing it on to xk_SetBuiltInPixelShader clears the pixel program.
int xk_BuiltInPixelShader_Find(std::string_view name) {
  for (int i = 0; i < kBuiltInPixelShaderCount; ++i)
    if (name == kEntries[i].name) return i;
  return -1;
}

}  // namespace XK
