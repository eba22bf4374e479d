/*
 * Builds, compiles and selects the small vertex programs for screen-space drawing and for a plain
 * quad. A vertex format word picks a row of a layout table, the row drives the HLSL text, and the
 * compiled program stays in a global slot until release. Selecting also sets the vertex
 * declaration that belongs to the format. The quad program skips the table and passes positions
 * through without the pixel-to-clip conversion. The slots are plain globals with no locking here,
 * so calls must not overlap.
 */
#include "engine/materials/shaders/screen_shaders.h"

#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_text.h"

namespace XK {
namespace {

struct ScreenLayout {
  bool vertexColour;
  int sets;
  bool translation;
  int constantColour;  // register of the constant colour, or -1
};

// Indexed by the value of ScreenShader, so the rows must keep the enumeration's order.
constexpr ScreenLayout kLayouts[int(ScreenShader::Count)] = {
    {true, 0, false, -1}, {true, 1, false, -1}, {true, 1, true, -1},
    {false, 1, false, 20}, {false, 1, true, 16}, {true, 2, false, -1},
};

GpuProgram g_programs[int(ScreenShader::Count)];
GpuProgram g_quad;

// Serves both structures. A constant colour needs COLOR0 in the output although the vertex does
// not supply one.
void Members(std::string* t, const ScreenLayout& l) {
  xk_ShaderText_Put(t, "\tfloat4 Pos : POSITION;");
  if (l.vertexColour || l.constantColour >= 0) xk_ShaderText_Put(t, "\tfloat4 Col : COLOR0;");
  for (int s = 0; s < l.sets; ++s) xk_ShaderText_Line(t, "\tfloat2 UV%d : TEXCOORD%d;", s, s);
}

// A zero id marks an empty slot, so a slot that still has zero after compiling is tried again on
// the next call. The text is an argument, so callers build it even when the slot is full.
GpuProgram Compiled(GpuProgram* slot, const std::string& text) {
  if (!slot->id) *slot = xk_VertexShader_CompileCached(text);
  return *slot;
}

}  // namespace

std::string xk_ScreenShader_Text(ScreenShader which) {
  const ScreenLayout& l = kLayouts[int(which)];
  std::string t;
  xk_ShaderText_Put(&t, "float4 Util0 : register(c0);");
  xk_ShaderText_Put(&t, "float4 HomoSpace : register(c3);");
  if (l.translation) xk_ShaderText_Put(&t, "float3 translation : register(c4);");
  if (l.constantColour >= 0) xk_ShaderText_Line(&t, "float4 ConstantCol : register(c%d);", l.constantColour);
  xk_ShaderText_Put(&t, "struct VS_IN\r\n{");
  // The input gets -1 for the constant colour so that COLOR0 appears there only when the vertices
  // carry it.
  Members(&t, {l.vertexColour, l.sets, false, -1});
  xk_ShaderText_Put(&t, "};");
  xk_ShaderText_Put(&t, "struct VS_OUT\r\n{");
  Members(&t, l);
  xk_ShaderText_Put(&t, "};");
  xk_ShaderText_Put(&t, "VS_OUT vsmain( VS_IN In )\r\n{");
  xk_ShaderText_Put(&t, "\tVS_OUT Out;");
  xk_ShaderText_Put(&t, "\tfloat4 pos = In.Pos;");
  if (l.translation) xk_ShaderText_Put(&t, "\tpos.xyz += translation;");
  // Pixels to clip space: x * 2 / width - 1 and 1 - y * 2 / height.
  xk_ShaderText_Put(&t, "\tOut.Pos.x = pos.x * HomoSpace.x - Util0.w;");
  // The sign flips y, which grows downwards in pixels: with Util0.w at 1 and HomoSpace.y at 2/720,
  // y of 0 gives 1 and 720 gives -1.
  xk_ShaderText_Put(&t, "\tOut.Pos.y = -(pos.y * HomoSpace.y - Util0.w);");
  xk_ShaderText_Put(&t, "\tOut.Pos.zw = pos.zw;");
  if (l.vertexColour) xk_ShaderText_Put(&t, "\tOut.Col = In.Col;");
  if (l.constantColour >= 0) xk_ShaderText_Put(&t, "\tOut.Col = ConstantCol;");
  for (int s = 0; s < l.sets; ++s) xk_ShaderText_Line(&t, "\tOut.UV%d = In.UV%d;", s, s);
  xk_ShaderText_Put(&t, "\treturn Out;\r\n}");
  return t;
}

std::string xk_QuadVertexShader_Text() {
  std::string t;
  xk_ShaderText_Put(&t, "float4 Util0 : register(c0);");
  xk_ShaderText_Put(&t, "float4 Colour : register(c8);");
  std::string members = "\tfloat4 Pos : POSITION;\r\n";
  for (int s = 0; s < 8; ++s) members += "\tfloat2 UV" + std::to_string(s) + " : TEXCOORD" + std::to_string(s) + ";\r\n";
  t += "struct VS_IN\r\n{\r\n" + members + "};\r\n";
  t += "struct VS_OUT\r\n{\r\n" + members + "};\r\n";
  xk_ShaderText_Put(&t, "VS_OUT vsmain( VS_IN In )\r\n{");
  xk_ShaderText_Put(&t, "\tVS_OUT Out;");
  xk_ShaderText_Put(&t, "\tOut.Pos = In.Pos;");
  for (int s = 0; s < 8; ++s) xk_ShaderText_Line(&t, "\tOut.UV%d = In.UV%d;", s, s);
  // Replaces the z and w just copied, so the vertex supplies only x and y; this has to come after
  // the copy of Pos.
  xk_ShaderText_Put(&t, "\tOut.Pos.z = Util0.x;");
  xk_ShaderText_Put(&t, "\tOut.Pos.w = Util0.w;");
  xk_ShaderText_Put(&t, "\treturn Out;\r\n}");
  return t;
}

int xk_ScreenShaders_Select(bool withTranslation, uint32_t format, int cachedIndex) {
  // Bits 11-12 count the colours and bits 13-16 the coordinate sets: 0x2800 has one of each and
  // selects ColourTexture, or its translated form.
  const uint32_t colours = format >> 11 & 3, sets = format >> 13 & 0xF;
  int which = -1;
  // Without a vertex colour the constant-colour programs are used whatever the number of sets.
  // Translation has no effect on the programs with no set or two sets.
  if (!colours) which = int(withTranslation ? ScreenShader::ConstantColourTranslated : ScreenShader::ConstantColourTexture);
  else if (sets == 0) which = int(ScreenShader::Colour);
  else if (sets == 1) which = int(withTranslation ? ScreenShader::ColourTextureTranslated : ScreenShader::ColourTexture);
  else if (sets == 2) which = int(ScreenShader::ColourTwoTextures);
  if (which >= 0) xk_Shaders_SetVertexProgram(Compiled(&g_programs[which], xk_ScreenShader_Text(ScreenShader(which))));
  // The device has no fixed-function formats: the format's declaration takes their place.
  xk_Shaders_SetVertexDeclaration(xk_Shaders_RegisterVertexFormat(format));
  // With a colour and three or more sets no program is set and the caller gets its index back;
  // otherwise the result is -1. The declaration is set in both cases.
  return which >= 0 ? -1 : cachedIndex;
}

int xk_SetQuadVertexShader() {
  xk_Shaders_SetVertexProgram(Compiled(&g_quad, xk_QuadVertexShader_Text()));
  return 0;
}

// Returns the slots to their initial state, so the next selection compiles again.
void xk_ScreenShaders_Release() {
  for (GpuProgram& p : g_programs) p = {};
  g_quad = {};
}

}  // namespace XK
