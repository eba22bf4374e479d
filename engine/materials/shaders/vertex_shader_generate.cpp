// The header, the input and output structures of a generated vertex program, and the order of
// its text.
#include <algorithm>
#include <bit>

#include "engine/images/image_device.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/shader_text.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/materials/shaders/vertex_shader_local.h"

namespace XK {
namespace {

// Turns a vertex format, a shader key, a light set and the layer sources into the source text of a
// vertex program and passes it to the compile step. One job carries the inputs and the facts
// derived from them through the header, output and body writers; the body comes last because it
// uses names the other two declare. Render state, pass flags, vertex lights and the register count
// are read from the current device state, so they must be set before a program is generated. A
// separate function uploads the utility constants, among them the three the header names
// util_vector0 to util_vector2.
struct Constant {
  const char* type;
  const char* name;
  int reg;
};

// The register is the first one a constant takes. A matrix runs on from there: float4x4 at c4
// covers c4 to c7, and the 4 x 3 matrix at c15 covers c15 to c17.
void Declare(std::string* t, const Constant& c) {
  xk_ShaderText_Line(t, "const %s\t\t%s : register(c%d);", c.type, c.name, c.reg);
}

void DeclareLight(std::string* t, int light) {
  char colour[32], pos[32], att[32];
  std::snprintf(colour, sizeof colour, "light%d_colour", light);
  std::snprintf(pos, sizeof pos, "light%d_pos", light);
  std::snprintf(att, sizeof att, "light%d_attenuation", light);
  // Three registers per light: light 0 takes c30 to c32 and light 3 takes c39 to c41, which ends
  // right below shadow_matrix0 at c42. A fifth light would run into the shadow matrices.
  const int base = 30 + 3 * light;
  Declare(t, {"float4", colour, base});
  Declare(t, {"float4", pos, base + 1});
  Declare(t, {"float4", att, base + 2});
}

void WriteInput(const VertexShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "struct VS_INPUT");
  xk_ShaderText_Put(t, "{");
  for (int i = 0; i < ((j.format & 0x8) ? 2 : 1); ++i) xk_ShaderText_Line(t, "\tfloat4 position%d : POSITION%d;", i, i);
  // One or two bones need one index stream, three or four need two. The field can hold up to 7,
  // but 5 to 7 declare none, the same as 0.
  const int boneStreams = j.bones == 0 ? 0 : j.bones <= 2 ? 1 : j.bones <= 4 ? 2 : 0;
  for (int i = 0; i < boneStreams; ++i) xk_ShaderText_Line(t, "\tfloat4 bone_index%d : BLENDINDICES%d;", i, i);
  if (j.normalKind == 1 || j.normalKind == 2) xk_ShaderText_Put(t, "\tfloat3 normal0 : NORMAL0;");
  if (j.normalKind == 2) xk_ShaderText_Put(t, "\tfloat3 normal1 : NORMAL1;");
  if (j.normalKind == 3) {
    xk_ShaderText_Put(t, "\tfloat3 normal0 : NORMAL0;");
    xk_ShaderText_Put(t, "\tfloat3 binormal0 : BINORMAL0;");
    xk_ShaderText_Put(t, "\tfloat3 tangent0 : TANGENT0;");
  }
  for (uint32_t i = 0; i < j.colours; ++i) xk_ShaderText_Line(t, "\tfloat4 colour%u : COLOR%u;", i, i);
  for (uint32_t i = 0; i < j.inputSets; ++i) xk_ShaderText_Line(t, "\tfloat4 texcoord%u : TEXCOORD%u;", i, i);
  // Bit 21 is tested before bit 22, as in the body's locals, so the member declared here is the
  // one the local reads.
  if (j.format & (1u << 21)) xk_ShaderText_Put(t, "\tfloat4x4 s2mat : POSITION2;");
  else if (j.format & (1u << 22)) xk_ShaderText_Put(t, "\txkM43 s2m2c : POSITION2;");
  if (j.format & (1u << 23)) xk_ShaderText_Put(t, "\tfloat4 s2colour : COLOR2;");
  xk_ShaderText_Put(t, "};");
}

}  // namespace

uint32_t xk_Shader_ManagedRegisterCount() {
  const uint32_t constants = xk_D3DDevice().caps.maxVertexShaderConstants;
  const uint32_t available = xk_D3DDevice().caps.vertexShaderVersion ? std::min(constants, 256u) : 255u;
  // The top eight registers are held back: 256 constants give 248, and a device without a shader
  // version gives 255 - 8 = 247. The test keeps the unsigned subtraction from wrapping when there
  // are eight or fewer.
  return available > 8 ? available - 8 : 0;
}

// Reads format, key, sources, passFlags and renderState, so those must be filled in first. The
// shift binds tighter than the mask in these expressions. For example, format 0x48A0 gives 2
// bones, normalKind 1, 1 colour, formatSets 2 and inputSets 2.
void xk_VertexShaderJob_Derive(VertexShaderJob* j) {
  const uint32_t f = j->format;
  j->depthPass = (j->passFlags & XK_PASS_DEPTH) != 0;
  j->normalPass = (j->passFlags & XK_PASS_NORMAL) != 0;
  j->fog = xk_ShaderKey_FogActive(j->key, j->passFlags);
  j->alphaFog = xk_ShaderKey_AlphaFogActive(j->key, j->passFlags);
  j->perPixel = xk_ShaderKey_PerPixelLighting(j->key);
  j->bones = f >> 4 & 7;
  j->normalKind = f >> 7 & 3;
  j->normals = j->normalKind != 0;
  j->packedNormals = (f >> 9 & 3) == 1;
  j->colours = f >> 11 & 3;
  j->formatSets = f >> 13 & 0xF;
  // Bit 14 wins over bit 13, so with both set the input still has two sets. The higher bits of
  // formatSets add no input on their own.
  j->inputSets = (f & (1u << 14)) ? 2 : (f & (1u << 13)) ? 1 : 0;
  j->packedTexcoords = (f & (1u << 17)) != 0;
  // Two is the limit because both sets share one float4 in the output, xy for the first and zw for
  // the second.
  j->layers = std::min(j->key.LayerCount(), 2u);
  j->vertexMode = j->renderState >> 11 & 3;
  bool layerNeedsNormal = false;
  // A source whose low three bits are 4 to 7 counts as needing the normal. One such layer is
  // enough, and the scan stops at eight layers, as the body's loop does.
  for (uint32_t i = 0; i < j->key.LayerCount() && i < 8; ++i) layerNeedsNormal |= (j->sources.Layer(int(i)) & 7) >= 4;
  // The stencil extrusion reads the normal too.
  j->needNormal = j->normals && !j->depthPass &&
                  (j->normalPass || (j->renderState & XK_VRS_STENCIL_EXTRUDE) || j->key.Has(XK_KEY_NORMALS) || j->key.Has(XK_KEY_VERTEX_DIFFUSE) ||
                   j->key.Has(XK_KEY_VERTEX_SPECULAR) || layerNeedsNormal);
}

// A gobo counts by itself, while a shadow flag counts only if the key receives shadows. The output
// structure and the body both filter lights with this test, which keeps the declared coordinates
// and the written ones in step.
bool xk_VertexShaderJob_LightProjects(const VertexShaderJob& j, uint8_t flags) {
  return ((flags & XK_LIGHTKEY_SHADOW) && j.key.Has(XK_KEY_RECEIVES_SHADOWS)) || (flags & XK_LIGHTKEY_GOBO);
}

int xk_VertexShaderJob_ShadowCoordCount(const KeyLight& light) {
  if (!(light.flags & XK_LIGHTKEY_SPLIT)) return 1;
  // A split light always gets at least one coordinate, even with no light object or an empty map
  // list.
  return light.light ? std::max(1, int(light.light->shadowMaps.size())) : 1;
}

void xk_VertexShader_WriteHeader(const VertexShaderJob& j, std::string* t) {
  xk_ShaderText_Line(t, "// Platform:\t\t%s", "PC");
  xk_ShaderText_Line(t, "// Shader Profile:\t%s", xk_Shader_GetVertexProfileName());
  xk_ShaderText_Line(t, "// Vertex Format:\t%d", int(j.format));
  xk_ShaderText_Put(t, "");
  xk_ShaderText_Put(t, "#define ApplyMatrix(x,y) mul(y,x)");
  xk_ShaderText_Put(t, "#define ApplyTranspose(x,y) mul(x,y)");
  xk_ShaderText_Put(t, "#define xkM43 float4x3");
  xk_ShaderText_Put(t, "#define xkM34 float3x4");
  Declare(t, {"float4", "util_vector0", 0});
  Declare(t, {"float4", "util_vector1", 1});
  Declare(t, {"float4", "util_vector2", 2});
  // With bit 23 the body declares a local of this name from the stream colour, so the constant is
  // left out.
  if (!(j.format & (1u << 23))) Declare(t, {"float4", "material_diffuse", 20});
  Declare(t, {"float4", "material_specular", 21});
  Declare(t, {"float4", "material_emissive", 22});
  static const char* const kInfo[4] = {"material_animation_info_0", "material_animation_info_1",
                                       "material_animation_info_2", "material_animation_info_3"};
  for (int i = 0; i < 4; ++i) Declare(t, {"float4", kInfo[i], 26 + i});
  Declare(t, {"float4", "model_space_eye_pos", 19});
  Declare(t, {"float4x4", "camera_matrix", 4});
  Declare(t, {"float4", "global_ambient", 18});
  DeclareLight(t, 0);
  if (j.KeyHas(XK_KEY_VERTEX_DIFFUSE) || j.KeyHas(XK_KEY_VERTEX_SPECULAR))
    for (int light = 1; light < 4; ++light) DeclareLight(t, light);
  Declare(t, {"float4", "stencil_cast_info", 25});
  const uint32_t r = j.managedRegisters;
  // Sizes the list to end below the managed register limit, rounded down to an even count. A limit
  // of 248 gives (172 / 2) * 2 + 2 = 174 entries, c74 to c247; a limit of 76 or less gives 2.
  const int bones = int((r > 76 ? (r - 76) / 2 : 0) * 2 + 2);
  xk_ShaderText_Line(t, "const float4\t\tQuaternionList[%d] : register(c%d);", bones, 74);
  static const char* const kParticles[7] = {"pp_source", "pp_dir", "pp_motion", "pp_col_start",
                                            "pp_col_end", "pp_misc", "pp_misc2"};
  // These registers, like the material matrix rows from c74, lie in the range the quaternion list
  // can cover. The names are different views of the same constants, so an upload for one use
  // replaces the values of another.
  for (int i = 0; i < 7; ++i) Declare(t, {"float4", kParticles[i], 106 + i});
  // When the stream holds the model-to-camera matrix, projection takes c11 to c14, the place
  // model_screen_matrix has otherwise.
  if (!(j.format & (1u << 22))) {
    Declare(t, {"xkM43", "model_camera_matrix", 15});
    Declare(t, {"xkM43", "model_world_matrix", 8});
  } else {
    Declare(t, {"float4x4", "projection", 11});
  }
  if (!(j.format & ((1u << 22) | (1u << 21)))) Declare(t, {"float4x4", "model_screen_matrix", 11});
  for (int m = 0; m < 8; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "shadow_matrix%d", m);
    // Both cases follow 42 + 4 * m, so shadow_matrix7 takes c70 to c73, right below the quaternion
    // list.
    Declare(t, {"float4x4", name, m == 0 ? 42 : 46 + 4 * (m - 1)});
  }
  xk_ShaderText_Put(t, "#define\t\tmodel_camera_matrix_0 (model_camera_matrix[0])");
  xk_ShaderText_Put(t, "#define\t\tmodel_camera_matrix_1 (model_camera_matrix[1])");
  for (int layer = 0; layer < 4; ++layer)
    for (int row = 0; row < 4; ++row) {
      char name[32];
      std::snprintf(name, sizeof name, "material_matrix_%d_%c", layer, "xyzw"[row]);
      // Each row has its own name and register: layer 1, row 2 is material_matrix_1_z at 74 + 4 +
      // 2 = c80.
      Declare(t, {"float4", name, 74 + 4 * layer + row});
    }
  Declare(t, {"float4", "fog_values", 24});
  // Two names the body reads that the register table leaves out: the normal pass's rotation is
  // the model-to-camera matrix, and the clip plane sits at the display's clip-plane register.
  if (j.normalPass) xk_ShaderText_Put(t, "#define\t\tproper_model_camera_matrix model_camera_matrix");
  // Shares c25 with stencil_cast_info, so the register can serve only one of the two in a draw.
  if (j.State(XK_VRS_CLIP_PLANE)) Declare(t, {"float4", "vsc_clip_plane", 25});
  xk_ShaderText_Put(t, "");
  WriteInput(j, t);
}

void xk_VertexShader_WriteOutput(const VertexShaderJob& j, std::string* t) {
  xk_ShaderText_Put(t, "struct VS_OUTPUT");
  xk_ShaderText_Put(t, "{");
  xk_ShaderText_Put(t, "\tfloat4 position : POSITION;");
  if (j.normalPass) {
    xk_ShaderText_Line(t, "\tfloat3 Normal : TEXCOORD%d;", 0);
    xk_ShaderText_Put(t, "};");
    return;
  }
  // Members take TEXCOORD numbers in the order they are declared, so an optional member shifts
  // those after it. A depth pass with two layers and both fogs gives Depth 0, texcoords 1 and
  // FogValues 2.
  int tc = 0;
  if (j.depthPass) xk_ShaderText_Line(t, "\tfloat2 Depth : TEXCOORD%d;", tc++);
  xk_ShaderText_Put(t, "\tfloat4 col : COLOR0;");
  if (j.KeyHas(XK_KEY_VERTEX_SPECULAR)) xk_ShaderText_Put(t, "\tfloat4 spec : COLOR1;");
  // One coordinate set leaves z and w free, so the fog values ride there instead of taking another
  // register.
  if (j.layers == 1) {
    if (j.fog && j.alphaFog) xk_ShaderText_Line(t, "\tfloat4 texcoords : TEXCOORD%d;\t//This also contains the fog values", tc);
    else if (j.fog || j.alphaFog) xk_ShaderText_Line(t, "\tfloat3 texcoords : TEXCOORD%d;\t//This also contains the fog value", tc);
    else xk_ShaderText_Line(t, "\tfloat2 texcoords : TEXCOORD%d;", tc);
    ++tc;
  } else {
    if (j.layers == 2) xk_ShaderText_Line(t, "\tfloat4 texcoords : TEXCOORD%d;\t//This contains both texcoord sets", tc++);
    // Without coordinates the fog values travel as with two sets, so the fog block has a member.
    if (j.fog && j.alphaFog) xk_ShaderText_Line(t, "\tfloat2 FogValues : TEXCOORD%d;", tc++);
    else if (j.fog) xk_ShaderText_Line(t, "\tfloat Fog : TEXCOORD%d;", tc++);
    else if (j.alphaFog) xk_ShaderText_Line(t, "\tfloat AlphaFog : TEXCOORD%d;", tc++);
  }
  if (j.KeyHas(XK_KEY_WORLD_POSITION)) xk_ShaderText_Line(t, "\tfloat3 WorldPos : TEXCOORD%d;", tc++);
  if (j.KeyHas(XK_KEY_VIEW_POSITION)) xk_ShaderText_Line(t, "\tfloat3 ViewPos : TEXCOORD%d;", tc++);
  if (j.vertexMode == 1 || j.vertexMode == 2) xk_ShaderText_Put(t, "\tfloat PointSize : PSIZE;");
  if (j.perPixel && (j.KeyHas(XK_KEY_PIXEL_DIFFUSE) || j.KeyHas(XK_KEY_PIXEL_SPECULAR)) && j.lights) {
    int shadowCoords = 0;
    // Gobo coordinates are declared during the walk and shadow positions only counted, so the
    // gobos get the lower TEXCOORD numbers. The count must match the running coordinate number in
    // WriteShadowCoordinates.
    xk_LightKey_ForEach(*j.lights, [&](const KeyLight& l) {
      if (!xk_VertexShaderJob_LightProjects(j, l.flags)) return;
      if (l.flags & XK_LIGHTKEY_SPLIT) {
        shadowCoords += xk_VertexShaderJob_ShadowCoordCount(l);
        if (l.flags & XK_LIGHTKEY_GOBO) xk_ShaderText_Line(t, "\tfloat4 GOBO_coords%d : TEXCOORD%d;", l.indexInKind, tc++);
      } else {
        ++shadowCoords;
      }
    });
    for (int n = 0; n < shadowCoords; ++n) xk_ShaderText_Line(t, "\tfloat4 ShadowSpaceVertexPos%d : TEXCOORD%d;", n, tc++);
  }
  if (j.KeyHas(XK_KEY_PIXEL_NORMAL)) xk_ShaderText_Line(t, "\tfloat3 VertexNormal : TEXCOORD%d;", tc++);
  if (j.KeyHas(XK_KEY_TANGENT_FRAME)) xk_ShaderText_Line(t, "\tfloat4 VertexTangent : TEXCOORD%d;", tc);
  xk_ShaderText_Put(t, "};");
  xk_ShaderText_Put(t, "#pragma warning( disable : 3557 )");
  // One line: the preprocessor's line joining would meet the CR of each line ending.
  std::string macro = "#define Set2DTexcoordValue( pIndex, Out, pValue ) do {";
  // The macro mentions only components that exist: with one layer a write to set 1 expands to
  // nothing, and with none the body is empty.
  if (j.layers >= 1) macro += " if ( (pIndex) == 0 ) Out.texcoords.xy = (pValue);";
  if (j.layers == 2) macro += " if ( (pIndex) == 1 ) Out.texcoords.zw = (pValue);";
  xk_ShaderText_Put(t, (macro + " } while(0)").c_str());
}

void xk_VertexShader_GenerateText(uint32_t format, const xkShaderKey& key, const LightSet* lightSet,
                                  const xkLayerCoordSources& sources, std::string* text) {
  VertexShaderJob job{};
  job.format = format;
  job.key = key;
  job.lights = lightSet;
  job.sources = sources;
  job.renderState = xk_VertexRenderState();
  job.passFlags = xk_PassOutputFlags();
  job.vertexLights = xk_VertexLights();
  job.managedRegisters = xk_Shader_ManagedRegisterCount();
  // Has to follow the assignments above and come before the writers, which read the derived
  // fields.
  xk_VertexShaderJob_Derive(&job);
  std::string header, output, body;
  header.reserve(4096);
  output.reserve(4096);
  body.reserve(6144);
  xk_VertexShader_WriteHeader(job, &header);
  xk_VertexShader_WriteOutput(job, &output);
  xk_VertexShader_WriteBody(job, &body);
  text->clear();
  // The sum of the three reserves above (4096 + 4096 + 6144). They are starting capacities, not
  // limits.
  text->reserve(14336);
  *text += header;
  *text += output;
  *text += body;
}

GpuProgram xk_VertexShader_Generate(uint32_t format, const xkShaderKey& key, const LightSet* lightSet,
                                    const xkLayerCoordSources& sources) {
  std::string text;
  xk_VertexShader_GenerateText(format, key, lightSet, sources, &text);
  // Only the text goes to the compile step, so anything that should change the program has to show
  // up in it.
  return xk_VertexShader_CompileCached(text);
}

void xk_SetUtilityShaderConstants() {
  uint32_t width = 1, height = 1;
  xk_Shaders_RenderSize(&width, &height);
  // 255.0001 and 1/2048 as their exact stored floats.
  const float c0[4] = {0.0f, 0.5f, 2.0f, 1.0f};
  const float c1[4] = {0.7f, 0.0f, 1.0f, 1.0f / 32767.0f};
  const float c2[4] = {std::bit_cast<float>(0x437F0007u), 1.0f, std::bit_cast<float>(0x3A000100u), 5.0f};
  // Two divided by the render size is the width of one pixel in clip space, which spans 2: 1280
  // gives 0.0015625. The values go stale when the size changes, so this must run again then. The
  // max keeps a zero size from dividing by zero.
  const float c3[4] = {2.0f / float(std::max(width, 1u)), 2.0f / float(std::max(height, 1u)), -0.5f, 1.0f};
  xk_Shaders_SetGlobalVSConstant(0, c0);
  xk_Shaders_SetGlobalVSConstant(1, c1);
  xk_Shaders_SetGlobalVSConstant(2, c2);
  xk_Shaders_SetGlobalVSConstant(3, c3);
}

}  // namespace XK
