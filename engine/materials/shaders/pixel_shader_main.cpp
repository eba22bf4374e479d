// ps_main of a generated pixel program: texture lookups, the stage operations, lighting, fog.
#include "engine/materials/shaders/pixel_shader_local.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_text.h"

namespace XK {
namespace {

// Indexed by source kind minus XK_PSRC_CONSTANT_0: kind 13 gives index 3, "(0.75f)".
constexpr const char* kConstants[7] = {"(0.00f)", "(0.25f)", "(0.50f)", "(0.75f)", "(1.00f)", "(2.00f)", "(4.00f)"};
// Not valid HLSL, so a bad source kind stands out in the program text instead of passing as a
// value.
constexpr const char* kUnknown = "***[UNKNOWN SOURCE]***";

// Looks for a layer among the header's colour and alpha sources and the A, B and C sources of the
// operations. ps_main declares texN by this answer, so a new way of naming a texture has to be
// added here or the program uses an undeclared variable.
bool LookedUp(const xkPixelState& s, uint32_t layer) {
  if ((s.header >> 12 & 0xF) == XK_PSRC_TEXTURE && (s.header >> 16 & 0xF) == layer) return true;
  if ((s.header >> 4 & 0xF) == XK_PSRC_TEXTURE && (s.header >> 8 & 0xF) == layer) return true;
  for (uint32_t i = 0; i < s.OperationCount() && i < 15; ++i) {
    const uint32_t op = s.operations[i];
    const uint32_t sources[3][2] = {{op >> 27 & 0x1F, op >> 25 & 3}, {op >> 20 & 0x1F, op >> 18 & 3}, {op >> 13 & 0x1F, op >> 11 & 3}};
    for (const auto& src : sources)
      if (src[0] == XK_PSRC_TEXTURE && src[1] == layer) return true;
  }
  return false;
}

// The text of a source; alpha sources read one component.
std::string Source(const PixelShaderJob& j, uint32_t kind, uint32_t index, bool alpha) {
  // The buffer is local, but the function returns std::string, so its text is copied out before it
  // goes away.
  char text[96];
  switch (kind) {
    case XK_PSRC_STAGE_COLOUR: return alpha ? kUnknown : "stage_colour.rgba";
    case XK_PSRC_OUT_COLOUR: return alpha ? kUnknown : "out_colour.rgba";
    case XK_PSRC_OUT_ALPHA: return "out_alpha";
    case XK_PSRC_TEXTURE:
      std::snprintf(text, sizeof text, alpha ? "tex%u.a" : "tex%u.rgba", index);
      return text;
    case XK_PSRC_DIFFUSE: return alpha ? "In.Diffuse.a" : "in_diffuse.rgba";
    // The input structure names the specular colour VertexSpecular.
    case XK_PSRC_SPECULAR: return alpha ? "In.VertexSpecular.a" : "In.VertexSpecular.rgba";
    // Multiplies in the texture's alpha only if the layer is looked up elsewhere, since this
    // source does not itself cause a lookup. For layer 1 that is "(tex1.a * LayerAlpha.y *
    // In.Diffuse.a)", otherwise "(LayerAlpha.y * In.Diffuse.a)". Colour use adds ".xxxx" to spread
    // the scalar over four components. An index above 3 can come from the header's four-bit field,
    // not from an operation's two bits.
    case XK_PSRC_LAYER_ALPHA: {
      if (index > 3) return "(1.0f)";
      const char c = "xyzw"[index];
      if (LookedUp(j.state, index)) std::snprintf(text, sizeof text, "(tex%u.a * LayerAlpha.%c * In.Diffuse.a)", index, c);
      else std::snprintf(text, sizeof text, "(LayerAlpha.%c * In.Diffuse.a)", c);
      return alpha ? std::string(text) : std::string(text) + ".xxxx";
    }
    default:
      if (kind >= XK_PSRC_CONSTANT_0 && kind <= XK_PSRC_CONSTANT_0 + 6)
        return std::string(kConstants[kind - XK_PSRC_CONSTANT_0]) + (alpha ? "" : ".xxxx");
      return kUnknown;
  }
}

const char* Component(uint32_t c) {
  switch (c) {
    case 1: return "r";
    case 2: return "g";
    case 3: return "b";
    case 4: return "a";
    case 6: return "rgba";
    default: return "[*** Unknown Component ***]";
  }
}

// Writes one operation; true when it assigned out_alpha.
bool Operation(const PixelShaderJob& j, uint32_t op, std::string* t) {
  // Decodes one word and writes at most one assignment. The destination also decides how the
  // sources are read: for alpha they become single components.
  const uint32_t destination = op >> 3 & 3, oper = op >> 5 & 7;
  // Operators 0 and 7 write nothing, which also keeps oper within kOperators for the arithmetic
  // below.
  if (oper == 0 || oper == 7) return false;
  const bool alpha = destination == 2;
  const std::string a = Source(j, op >> 27 & 0x1F, op >> 25 & 3, alpha), b = Source(j, op >> 20 & 0x1F, op >> 18 & 3, alpha);
  const uint32_t cKind = op >> 13 & 0x1F;
  // Kind 0 means there is no third operand, and the arithmetic operators then use their
  // two-operand form.
  const std::string c = cKind ? Source(j, cKind, op >> 11 & 3, alpha) : "";
  const char* target = destination == 1 ? "out_colour.rgba" : "stage_colour.rgba";
  static const char* const kOperators[5] = {"", "+", "-", "*", "/"};
  std::string expression;
  if (oper == 5) {
    xk_ShaderText_Line(t, alpha ? "\tout_alpha = half(%s);" : "\tstage_colour.rgba = %s;", a.c_str());
    return alpha;
  }
  // Stage colour, texture 0 and texture 1 with component 4 give "lerp( stage_colour.rgba,
  // tex0.rgba, tex1.rgba.a )".
  if (oper == 6) expression = "lerp( " + a + ", " + b + ", " + c + "." + Component(op >> 8 & 7) + " )";
  else if (cKind) expression = a + " " + kOperators[oper] + " (" + b + " * " + c + ")";
  else expression = a + " " + kOperators[oper] + " " + b;
  if (alpha) xk_ShaderText_Line(t, "\tout_alpha = half(%s);", expression.c_str());
  else xk_ShaderText_Line(t, "\t%s = %s;", target, expression.c_str());
  return alpha;
}

}  // namespace

// The emitted body works on out_colour from start to end: vertex colour, stage operations, alpha
// override, lighting, vertex specular, fog, output. Later steps read what earlier ones left, so
// moving a block changes the picture.
void xk_PixelShader_WriteMain(const PixelShaderJob& j, std::string* t) {
  const xkPixelState& s = j.state;
  xk_ShaderText_Put(t, "PS_OUT ps_main(PS_IN In)");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\tPS_OUT Out;");
  xk_ShaderText_Put(t, "\tfloat4 out_colour;");
  xk_ShaderText_Put(t, "\tfloat4 stage_colour = 1.0f;");
  xk_ShaderText_Put(t, "\thalf out_alpha;");
  xk_ShaderText_Put(t, "\tfloat4 in_diffuse = In.Diffuse;");
  // Doubles rgb and leaves alpha alone, so sources that read In.Diffuse.a directly still agree
  // with in_diffuse.
  if ((s.header & 0xF) == 0) {
    xk_ShaderText_Put(t, "\t// Double the vertex colour because of the dodgy colour munging that goes on");
    xk_ShaderText_Put(t, "\tin_diffuse.rgb *= 2.0f;");
  }
  // With no operation writing to out_colour, the vertex colour is what goes on to lighting and
  // fog.
  xk_ShaderText_Put(t, "\tout_colour = in_diffuse;");
  int firstLookup = -1;
  if (j.textures) {
    xk_ShaderText_Put(t, "\t// Do all the texture lookups");
    for (uint32_t i = 0; i < j.textures; ++i) {
      // Unused layers get no lookup. The first one that is used is remembered for the emissive
      // term below.
      if (!LookedUp(s, i)) continue;
      if (firstLookup < 0) firstLookup = int(i);
      // The layer byte splits into sampler and coordinate slot: 0x21 on layer 0 reads SAMPLER_2
      // with Get2DTexCoord( 1, In ) into tex0.
      xk_ShaderText_Line(t, "\thalf4 tex%u = half4(tex2D( SAMPLER_%u, Get2DTexCoord( %u, In ) ));", i, s.layers[i] >> 4,
                         s.layers[i] & 0xF);
    }
  }
  const uint32_t operations = s.OperationCount() < 15 ? s.OperationCount() : 15;
  xk_ShaderText_Put(t, operations ? "\t// *** Start doing the 'operations' ***" : "\t// There are no 'operations' in this shader");
  bool alphaAssigned = false;
  for (uint32_t i = 0; i < operations; ++i) {
    // The |= does not short-circuit, so Operation runs and writes its text even after an earlier
    // one has assigned alpha.
    alphaAssigned |= Operation(j, s.operations[i], t);
    xk_ShaderText_Put(t, "");
  }
  if (operations) xk_ShaderText_Put(t, "\t// *** Finished doing the 'operations' ***");
  const uint32_t alphaSource = s.header >> 4 & 0xF;
  // An alpha operation wins over the header's alpha source. With neither, out_alpha is left unset
  // in the program, so it must not be copied and out_colour keeps its own alpha.
  if (alphaAssigned || alphaSource) {
    xk_ShaderText_Put(t, alphaAssigned ? "\t// Override the alpha with the result of the alpha opps "
                                       : "\t// Override the alpha with the alpha source");
    // Without an alpha operation the alpha source itself gives out_alpha.
    if (!alphaAssigned)
      xk_ShaderText_Line(t, "\tout_alpha = half(%s);", Source(j, alphaSource, s.header >> 8 & 0xF, true).c_str());
    xk_ShaderText_Put(t, "\tout_colour.a = out_alpha;");
  }
  // Lighting comes after the operations because the combined colour becomes the diffuse colour.
  // DoLighting's result replaces rgb and leaves alpha as it was.
  if (j.key.Has(XK_KEY_PIXEL_DIFFUSE) || j.key.Has(XK_KEY_PIXEL_SPECULAR)) {
    xk_ShaderText_Put(t, "\t_LightingInfo li;");
    xk_ShaderText_Put(t, "\tli.AmbientLight = GetAmbientLight( In );");
    if (firstLookup >= 0) xk_ShaderText_Line(t, "\tli.EmissiveLight = tex%d.rgb * GetEmissiveLight();", firstLookup);
    else xk_ShaderText_Put(t, "\tli.EmissiveLight = GetEmissiveLight();");
    xk_ShaderText_Put(t, "\tli.Normal = GetLightingSpaceVertexNormal( In );");
    xk_ShaderText_Put(t, "\tli.DiffuseColour = out_colour.rgb;");
    if (j.key.Has(XK_KEY_PIXEL_SPECULAR)) {
      xk_ShaderText_Put(t, "\tli.SpecularColour = SpecularColourAndPower.rgb;");
      xk_ShaderText_Put(t, "\tli.SpecularPower = SpecularColourAndPower.a;");
    }
    xk_ShaderText_Put(t, "\tout_colour.rgb = DoLighting( li, In );");
  }
  // Added after lighting, so the textures do not tint it, and before DoFog, so fog covers it too.
  if (j.key.Has(XK_KEY_VERTEX_SPECULAR)) xk_ShaderText_Put(t, "\tout_colour.rgb += In.VertexSpecular.rgb;");
  xk_ShaderText_Put(t, "\tout_colour.a = DoAlphaFog( out_colour.a, In );");
  xk_ShaderText_Put(t, "\tout_colour.rgb = DoFog( out_colour.rgb, In );");
  xk_ShaderText_Put(t, "\t// Copy the working colour to the output");
  xk_ShaderText_Put(t, "\tOut.Colour.rgba = out_colour.rgba;");
  if (j.normalPass) {
    xk_ShaderText_Put(t, "\t// Pass the normals through to the normals render target");
    xk_ShaderText_Put(t, "\tOut.Normal = In.Normal;");
  }
  xk_ShaderText_Put(t, "\treturn Out;");
  xk_ShaderText_Put(t, "}");
}

// Builds the whole text on each call, since the lookup takes the text as well as the hash. The
// hash goes in as two halves, low first: 0x0000000100000002 is passed as 2 and 1.
GpuProgram xk_ShaderGen_GeneratePixelShader(uint64_t cacheHash, const xkShaderKey& key, const LightSet* lightSet,
                                            const xkShadowCaps& caps) {
  std::string text;
  xk_PixelShader_GenerateText(key, lightSet, caps, &text);
  return xk_PixelShader_FindOrCompile(text, uint32_t(cacheHash), uint32_t(cacheHash >> 32));
}

}  // namespace XK
