/*
 * Crosses vertex formats, key groups, light sets and pass flags into a list of combinations, and
 * turns one combination into a vertex and a pixel program. The list holds keys as they are before
 * lighting; compiling first writes the combination's states into the shared draw state, then
 * expands a copy of the key against the lights. Both programs come from that one expanded key, so
 * they agree on the lighting. The shared state stays set after the call, and the next compile
 * overwrites it.
 */
#include "engine/materials/shaders/tests/shader_combinations.h"

#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_table.h"

namespace XK::Test {
namespace {

// The bits member only views its array; the array lives as long as kGroups because the groups are
// aggregate-initialised in place.
struct Group {
  const char* name;
  std::initializer_list<int> bits;
  uint32_t layers;
  uint32_t onlyFormat;  // 0: every format
};

// Seven groups run for each of the five formats and tangent_frame for one, so 36 pairs; with four
// pass flag values that makes 144 combinations per light set.
const Group kGroups[] = {
    {"unlit", {}, 1, 0},
    {"vertex_lit", {13, 20}, 1, 0},
    {"vertex_specular", {13, 14, 20}, 1, 0},
    {"pixel_diffuse", {15, 24}, 1, 0},
    {"pixel_specular", {16, 24}, 1, 0},
    {"fogged", {13, 20, 42, 43}, 1, 0},
    {"two_layers", {13, 20}, 2, 0},
    {"tangent_frame", {15, 21, 24}, 1, 0x2184},
};

// Position with: a normal and one set; a packed normal, a colour and two sets; normal, binormal
// and tangent with one set; two bones, a normal and one set; a colour and one set.
constexpr uint32_t kFormats[] = {0x2084, 0x4A84, 0x2184, 0x20A4, 0x2804};
constexpr uint8_t kPassFlags[] = {0, XK_PASS_FOG_ALLOWED | XK_PASS_ALPHA_FOG_ALLOWED, XK_PASS_DEPTH, XK_PASS_NORMAL};

xkPixelState PixelState(uint32_t layers) {
  xkPixelState s;
  // The layer count goes into two four-bit fields, at bits 20 and 24: two layers give 0x02200000.
  s.header = layers << 20 | layers << 24;
  s.operations[0] = xk_PixelOp(1, 3, 0, XK_PSRC_TEXTURE, 0, XK_PSRC_DIFFUSE, 0);
  if (layers == 2) {
    s.layers[1] = 0x11;
    // The second operation takes the first one's output colour and combines it with the texture of
    // layer 1.
    s.operations[1] = xk_PixelOp(1, 3, 0, XK_PSRC_OUT_COLOUR, 0, XK_PSRC_TEXTURE, 1);
  }
  return s;
}

}  // namespace

std::vector<ShaderCombination> xk_ShaderCombinations_Enumerate() {
  std::vector<ShaderCombination> out;
  for (uint32_t format : kFormats)
    for (const Group& g : kGroups) {
      if (g.onlyFormat && g.onlyFormat != format) continue;
      for (int lights = 0; lights < TestLightSets::Count; ++lights)
        for (uint8_t pass : kPassFlags) {
          ShaderCombination c{};
          c.format = format;
          c.group = g.name;
          for (int b : g.bits) c.key.Set(b);
          c.key.SetLayerCount(g.layers);
          if (g.layers == 2) c.sources.SetLayer(1, 1);
          c.lights = lights;
          c.passFlags = pass;
          c.renderState = XK_VRS_COLOUR_FROM_MATERIAL | XK_VRS_ALPHA_FROM_MATERIAL;
          // Bits 4 to 6 hold the bone count: 0x20A4 gives 2, while the other formats give 0.
          if (format >> 4 & 7) c.renderState |= XK_VRS_SKINNED;
          // Bits 11 and 12 count the colours: 0x2804 and 0x4A84 give 1. The vertex flags are added
          // to the material ones, not put in their place.
          if (format >> 11 & 3) c.renderState |= XK_VRS_COLOUR_FROM_VERTEX | XK_VRS_ALPHA_FROM_VERTEX;
          c.pixel = PixelState(g.layers);
          c.brokenPixel = pass == XK_PASS_NORMAL;
          out.push_back(c);
        }
    }
  return out;
}

std::string xk_ShaderCombination_Name(const ShaderCombination& c) {
  // Indexed by the combination's light set, so the order must follow TestLightSets::Which and a
  // new light set needs a name here.
  static const char* const kLights[] = {"no lights", "directional", "point+spot", "shadowed split"};
  char text[160];
  std::snprintf(text, sizeof text, "format %x, %s, %s, pass flags %x", c.format, c.group, kLights[c.lights], c.passFlags);
  return text;
}

CompiledCombination xk_ShaderCombination_Compile(const ShaderCombination& c, const LightSet* lights) {
  xk_VertexRenderState() = c.renderState;
  xk_PassOutputFlags() = c.passFlags;
  xk_PixelState() = c.pixel;
  // Vertex lighting: directional lights as kind 0, point lights diffuse-only (kind 3).
  xkVertexLights vertexLights;
  if (lights)
    xk_LightKey_ForEach(*lights, [&](const KeyLight& l) {
      if (l.kind == XK_LIGHT_DIRECTIONAL) vertexLights.kinds[vertexLights.count++] = 0;
      if (l.kind == XK_LIGHT_POINT) vertexLights.kinds[vertexLights.count++] = 3;
    });
  // Assigned even when empty, so the lights of the previous combination do not carry over.
  xk_VertexLights() = vertexLights;
  xkShaderKey key = c.key;
  const xkShadowCaps caps;
  xk_ShaderKey_ExpandForLighting(&key, lights, caps);
  CompiledCombination out{c, 0, {}, {}};
  out.vertexIndex = xk_ShaderRecord_FindOrCreate(c.format, lights, c.sources.words[0], c.sources.words[1], key);
  if (const xkShaderRecord* r = xk_ShaderRecord_Get(out.vertexIndex)) out.vertex = r->shader;
  // The depth bit goes into a second copy of the key, after the vertex record was looked up, so it
  // affects the pixel program alone.
  xkShaderKey pixelKey = key;
  if (c.passFlags & XK_PASS_DEPTH) pixelKey.Set(XK_KEY_DEPTH_PAIR);
  out.pixel = xk_ShaderGen_GeneratePixelShader(0, pixelKey, lights, caps);
  return out;
}

}  // namespace XK::Test
