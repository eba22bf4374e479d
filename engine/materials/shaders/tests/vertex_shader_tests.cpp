// Generated vertex program texts for a small table of keys: the order of the sections, the
// register map, the bone list for 248 managed registers, the lights declared, the depth and
// normal passes; and the shader table's records.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/data/data_path.h"
#include "engine/materials/shaders/screen_shaders.h"
#include "engine/materials/shaders/shader_constants.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/materials/shaders/tests/shader_test_device.h"
#include "engine/materials/shaders/tests/shader_test_lights.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK::Test {
namespace {

// Checks the generated vertex program texts and the table that stores the compiled programs. The
// generator reads global draw state as well as its arguments, so a text test sets that state
// first, builds a key, asks for the text and then looks for fragments that must appear in order or
// must be absent. The table tests look at record numbers and at the compile counters, which show
// whether a call translated a program or reused one. The fixture clears the draw state after each
// test, so a test sets just the state that differs from zero.
constexpr uint32_t kLitTextured = 0x2084;  // position, normal, one coordinate set

// The numbers are bit positions, not masks, and the layer count is stored through its own setter.
// Key({13, 20}, 1) is a one-layer key with bits 13 and 20 set.
xkShaderKey Key(std::initializer_list<int> bits, uint32_t layers) {
  xkShaderKey key;
  for (int b : bits) key.Set(b);
  key.SetLayerCount(layers);
  return key;
}

// Pass flags, render state and vertex lights must be set before this call, because they are read
// while the text is built. The layer coordinate sources are left at their default.
std::string Text(uint32_t format, const xkShaderKey& key, const LightSet* lights = nullptr) {
  std::string text;
  xk_VertexShader_GenerateText(format, key, lights, {}, &text);
  return text;
}

// Each piece appears, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // The search resumes behind the last match, so matches cannot overlap and a piece listed twice
  // must occur twice.
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = text.find(piece, at);
    // A failed ASSERT returns from this helper only. The calling test goes on with its next
    // statement.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << text;
    at = found + piece.size();
  }
}

using VertexShaderText = ShaderDeviceTest;

TEST_F(VertexShaderText, SectionsAndRegisterMapOfALitTexturedFoggedKey) {
  xk_PassOutputFlags() = XK_PASS_FOG_ALLOWED;
  xk_VertexRenderState() = XK_VRS_COLOUR_FROM_MATERIAL | XK_VRS_ALPHA_FROM_MATERIAL;
  // One light of kind 0, which is lit along a direction. The value lacks the specular bit 8, so
  // the plain diffuse lines are expected.
  xk_VertexLights() = {1, {0}};
  const std::string text = Text(kLitTextured, Key({13, 20, 43}, 1));
  // 8324 is 0x2084 in decimal. The bone list fills what is left of the 248 managed registers from
  // c74 on: 248 - 74 = 174. With a single layer the fog factor has no member of its own and
  // travels in texcoords.z.
  ExpectInOrder(text, {"// Platform:\t\tPC\r\n", "// Shader Profile:\tvs_3_0\r\n", "// Vertex Format:\t8324\r\n",
                       "#define ApplyMatrix(x,y) mul(y,x)\r\n", "const float4\t\tutil_vector0 : register(c0);\r\n",
                       "const float4\t\tmaterial_diffuse : register(c20);", "const float4x4\t\tcamera_matrix : register(c4);",
                       "const float4\t\tlight0_colour : register(c30);", "const float4\t\tlight3_attenuation : register(c41);",
                       "const float4\t\tQuaternionList[174] : register(c74);", "const float4\t\tpp_misc2 : register(c112);",
                       "const xkM43\t\tmodel_camera_matrix : register(c15);", "const xkM43\t\tmodel_world_matrix : register(c8);",
                       "const float4x4\t\tmodel_screen_matrix : register(c11);", "shadow_matrix7 : register(c70);",
                       "#define\t\tmodel_camera_matrix_0 (model_camera_matrix[0])", "material_matrix_3_w : register(c89);",
                       "fog_values : register(c24);", "struct VS_INPUT", "\tfloat4 position0 : POSITION0;",
                       "\tfloat3 normal0 : NORMAL0;", "\tfloat4 texcoord0 : TEXCOORD0;", "struct VS_OUTPUT",
                       "\tfloat4 col : COLOR0;", "\tfloat3 texcoords : TEXCOORD0;\t//This also contains the fog value",
                       "VS_OUTPUT vsmain(VS_INPUT In)", "\tunpacked_normal = In.normal0;", "\tvector_source = In.position0;",
                       "\tOut.position = ApplyMatrix(vector_source, model_screen_matrix);", "camera_space_vert_pos = ",
                       "light0_pos.xyz, -unpacked_normal.xyz", "\tOut.col.xyz = (global_ambient * temp_mat_diffuse) + total_diffuse;",
                       "\tSet2DTexcoordValue( 0, Out, In.texcoord0.xy );", "\tfloat fog_distance", "\tOut.texcoords.z = fog_factor;",
                       "\treturn Out;\r\n}\r\n"});
}

// The per-object light gather writes a point light's half vector into the register after its
// position, so a point light lit per vertex must not take its falloff from there (it lit nothing);
// an ambient light is the global ambient register's, not a light along a direction.
TEST_F(VertexShaderText, PointLightsFallOffByTheirRangeAndAmbientLightsAreLeftToTheGlobalAmbient) {
  xk_VertexRenderState() = XK_VRS_COLOUR_FROM_VERTEX;
  // Slot 0 holds kind 4, the ambient light, and slot 1 holds kind 1, the point light. Register
  // names follow the slot, so the point light must appear as light1 although no lines are written
  // for slot 0.
  xk_VertexLights() = {2, {4, 1}};
  const std::string text = Text(kLitTextured, Key({13}, 1));
  // The declarations above the entry point name light registers whether or not the body uses them.
  // The checks for absent names would fail on those, so they look at the body alone.
  const std::string body = text.substr(text.find("VS_OUTPUT vsmain"));
  ExpectInOrder(body, {"dir_to_light.xyz = light1_pos.xyz - vertex_pos_lighting_space.xyz;",
                       "scalar_temp = vector_temp.x * light1_colour.w * light1_colour.w;",
                       "vector_temp3.x = saturate(1.0f - scalar_temp);",
                       "total_diffuse += light1_colour * temp_mat_diffuse * vector_temp2.yyyy;"});
  EXPECT_EQ(body.find("light1_attenuation"), std::string::npos);
  EXPECT_EQ(body.find("light0_"), std::string::npos) << "the ambient light was lit as a direction";
}

TEST_F(VertexShaderText, LightsOneToThreeOnlyWithVertexLightingBits) {
  // The first row has no vertex lighting bit, the other two have one each. Light 0 is declared for
  // all three rows.
  const struct {
    const char* name;
    xkShaderKey key;
    bool lights123;
  } cases[] = {{"unlit", Key({}, 1), false}, {"diffuse", Key({13}, 1), true}, {"specular", Key({14}, 1), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Text(kLitTextured, c.key);
    EXPECT_NE(text.find("light0_colour : register(c30);"), std::string::npos);
    // Comparing presence with the expected flag catches both a missing declaration and one that
    // should not be there.
    EXPECT_EQ(text.find("light1_colour : register(c33);") != std::string::npos, c.lights123);
    EXPECT_EQ(text.find("light3_attenuation : register(c41);") != std::string::npos, c.lights123);
  }
}

TEST_F(VertexShaderText, DepthPassShiftsCoordinatesAndNeverUnpacksTheNormal) {
  // Depth takes TEXCOORD0 in this pass, which moves the texture coordinates to TEXCOORD1 and the
  // members after them up as well.
  xk_PassOutputFlags() = XK_PASS_DEPTH;
  const std::string text = Text(kLitTextured, Key({13, 20, 5, 4}, 1));
  ExpectInOrder(text, {"\tfloat2 Depth : TEXCOORD0;", "\tfloat2 texcoords : TEXCOORD1;", "\tfloat3 WorldPos : TEXCOORD2;",
                       "\tfloat3 VertexNormal : TEXCOORD3;", "Out.Depth.xy = Out.position.zw;"});
  // The key still makes the struct declare WorldPos and VertexNormal, but the body must assign
  // neither the unpacked normal nor the world position.
  EXPECT_EQ(text.find("unpacked_normal ="), std::string::npos);
  EXPECT_EQ(text.find("Out.WorldPos ="), std::string::npos);
}

TEST_F(VertexShaderText, NormalPassHoldsPositionAndNormalAndStopsAfterThePosition) {
  xk_PassOutputFlags() = XK_PASS_NORMAL;
  const std::string text = Text(kLitTextured, Key({13, 20, 4}, 1));
  // The whole struct is matched as one piece, so an extra member between the braces would fail the
  // test.
  ExpectInOrder(text, {"struct VS_OUTPUT\r\n{\r\n\tfloat4 position : POSITION;\r\n\tfloat3 Normal : TEXCOORD0;\r\n};\r\n",
                       "VS_OUTPUT vsmain", "\tOut.position = ApplyMatrix(vector_source, model_screen_matrix);",
                       "\tOut.Normal = ApplyTranspose(unpacked_normal.xyz, (float3x3)proper_model_camera_matrix);",
                       "\treturn Out;\r\n}\r\n"});
  // These members are not in the struct of this pass. A line that wrote one of them would keep the
  // program from compiling.
  EXPECT_EQ(text.find("Out.col"), std::string::npos);
  EXPECT_EQ(text.find("Set2DTexcoordValue"), std::string::npos);
  EXPECT_EQ(text.find("Out.VertexNormal"), std::string::npos);
}

TEST_F(VertexShaderText, OneLayerWithBothFogsRidesInZAndW) {
  // With both fogs and one layer, texcoords grows to four components: xy for the coordinate, z for
  // fog and w for alpha fog.
  xk_PassOutputFlags() = XK_PASS_FOG_ALLOWED | XK_PASS_ALPHA_FOG_ALLOWED;
  const std::string text = Text(kLitTextured, Key({42, 43}, 1));
  ExpectInOrder(text, {"\tfloat4 texcoords : TEXCOORD0;\t//This also contains the fog values", "Out.texcoords.z = fog_factor;",
                       "Out.texcoords.w = alpha_fog_factor;"});
}

TEST_F(VertexShaderText, SkinnedNormalFollowsTheFirstBone) {
  xk_VertexRenderState() = XK_VRS_SKINNED;
  const std::string text = Text(0x20A4, Key({13}, 1));  // two bones
  // The normal is rotated after the first bone's weighted position is added and before the second
  // quaternion is loaded, so only the first bone turns it.
  ExpectInOrder(text, {"\tindex.xy = In.bone_index0.zw * util_vector2.xx;", "\tvector_source.xyzw = util_vector1.yyyz;",
                       "\tquaternion = QuaternionList[index.x];", "QuaternionList[index.x + 1].xyz",
                       "\tvector_source.xyz += q_out.xyz * In.bone_index0.x;", "\tunpacked_normal.xyz = ",
                       "\tquaternion = QuaternionList[index.y];", "\tvector_source.xyz += q_out.xyz * In.bone_index0.y;"});
}

TEST_F(VertexShaderText, ShadowedSplitLightWritesOneCoordinatePerMap) {
  TestLightSets sets;
  xkShaderKey key = Key({15, 24}, 1);
  // The key has to be expanded with the same light set that the text is generated from. The light
  // key of this set asks for three split maps, so the shadow coordinates take TEXCOORD2 to
  // TEXCOORD4 and the vertex normal follows at TEXCOORD5.
  xk_ShaderKey_ExpandForLightingWith(&key, sets.Get(TestLightSets::ShadowedSplit), {}, {}, 0);
  const std::string text = Text(kLitTextured, key, sets.Get(TestLightSets::ShadowedSplit));
  ExpectInOrder(text, {"\tfloat3 ViewPos : TEXCOORD1;", "\tfloat4 ShadowSpaceVertexPos0 : TEXCOORD2;",
                       "\tfloat4 ShadowSpaceVertexPos2 : TEXCOORD4;", "\tfloat3 VertexNormal : TEXCOORD5;", "Out.ShadowSpaceVertexPos0 = ApplyMatrix(float4(world_space_vertex, 1.0f), shadow_matrix0);",
                       "Out.ShadowSpaceVertexPos2 = ApplyMatrix(float4(world_space_vertex, 1.0f), shadow_matrix2);"});
}

TEST_F(VertexShaderText, GoldenTextOfAnUnlitTexturedKey) {
  xk_VertexRenderState() = XK_VRS_COLOUR_FROM_MATERIAL | XK_VRS_ALPHA_FROM_MATERIAL;
  // 0x2004 is the lit format 0x2084 without the normal bit 0x80.
  std::string text = Text(0x2004, Key({}, 1));
  const std::string path = std::string(XK_SHADER_GOLDEN_DIR) + "/unlit_textured.vsh";
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  std::string expected;
  char buffer[4096];
  // The file is read in binary and appended block by block until a read returns nothing, so its
  // line ends reach the comparison unchanged.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) expected.append(buffer, n);
  std::fclose(f);
  // Generated lines end in CR LF. The carriage returns are removed from this side only, so the
  // golden file must be stored with bare line feeds.
  for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
  EXPECT_EQ(text, expected);
}

using ShaderTable = ShaderDeviceTest;

TEST_F(ShaderTable, SameKeyCompilesOnceAndAChangedOutputFlagMakesANewRecord) {
  InstallDeclarationHooks();
  xk_ShaderCache_Reset();
  const xkShaderKey key = Key({13, 20}, 1);
  const int first = xk_ShaderRecord_FindOrCreate(kLitTextured, nullptr, 0, 0, key);
  ASSERT_GT(first, 0);
  // Taken after the first creation, so any later rise means that a known key was translated again.
  const uint64_t translations = xk_Shader_CompileCounters().translations;
  EXPECT_EQ(xk_ShaderRecord_FindOrCreate(kLitTextured, nullptr, 0, 0, key), first);
  EXPECT_EQ(xk_SetVertexShaderForFormat(false, key, first, kLitTextured, nullptr, 0, 0), first);
  // Passing -1 offers no current record, so the number has to come from a lookup. The line before
  // offers the matching record itself.
  EXPECT_EQ(xk_SetVertexShaderForFormat(false, key, -1, kLitTextured, nullptr, 0, 0), first);
  EXPECT_EQ(xk_Shader_CompileCounters().translations, translations);
  // The key stays the same and only the global flag changes, which shows that the draw state is
  // part of a record's identity.
  xk_PassOutputFlags() = XK_PASS_DEPTH;
  const int depth = xk_SetVertexShaderForFormat(false, key, first, kLitTextured, nullptr, 0, 0);
  EXPECT_NE(depth, first);
  EXPECT_GT(depth, 0);
  // The flag is cleared again so that the render state is the only difference from the first
  // record.
  xk_PassOutputFlags() = 0;
  xk_VertexRenderState() = XK_VRS_FAR_PLANE;
  EXPECT_NE(xk_SetVertexShaderForFormat(false, key, first, kLitTextured, nullptr, 0, 0), first);
  // Slot 0 is counted but holds no record. With the plain, depth and far plane programs in slots 1
  // to 3 the count is 4, and index 4 is already past the end.
  EXPECT_EQ(xk_ShaderCache_RecordCount(), 4);
  EXPECT_EQ(xk_ShaderRecord_Get(0), nullptr);
  EXPECT_EQ(xk_ShaderRecord_Get(4), nullptr);
}

TEST_F(ShaderTable, AFailedTextEndsAsACachedNullRecord) {
  InstallDeclarationHooks();
  xk_ShaderCache_Reset();
  // Source 6 on layer 2 reads projection registers that do not exist.
  xkLayerCoordSources sources;
  // Layers count from 0, so the key below needs three layers for layer 2 to be generated. Its
  // registers would be 2 * 2 = 4 and 5.
  sources.SetLayer(2, 6);
  const xkShaderKey key = Key({13}, 3);
  // The failing call returns 0 but still leaves a record in slot 1. The second call finds that
  // record and returns its number without translating again, so a bad text costs one attempt.
  EXPECT_EQ(xk_ShaderRecord_FindOrCreate(kLitTextured, nullptr, sources.words[0], sources.words[1], key), 0);
  const uint64_t translations = xk_Shader_CompileCounters().translations;
  EXPECT_EQ(xk_ShaderCache_RecordCount(), 2);
  EXPECT_EQ(xk_ShaderRecord_FindOrCreate(kLitTextured, nullptr, sources.words[0], sources.words[1], key), 1);
  EXPECT_EQ(xk_Shader_CompileCounters().translations, translations);
  EXPECT_EQ(xk_ShaderRecord_Get(1)->shader.id, 0u);
}

TEST_F(ShaderTable, ScreenFormatsSelectTheFixedProgramsAndReturnMinusOne) {
  InstallDeclarationHooks();
  const struct {
    uint32_t format;
    bool translation;
    int result;
  } cases[] = {{0x0001 | 0x0800, false, -1},          {0x0001 | 0x0800 | 0x2000, true, -1}, {0x0001 | 0x2000, false, -1},
               {0x0001 | 0x2000, true, -1},            {0x0001 | 0x0800 | 0x4000, false, -1},
               {0x0001 | 0x0800 | 0x6000, false, 7}};
  // 7 stands for the record in use. The last row must hand it back unchanged, while the others
  // must answer -1.
  for (const auto& c : cases)
    EXPECT_EQ(xk_SetVertexShaderForFormat(c.translation, {}, 7, c.format, nullptr, 0, 0), c.result) << std::hex << c.format;
  EXPECT_EQ(xk_Shader_CompileCounters().failures, 0u);
  EXPECT_EQ(xk_SetQuadVertexShader(), 0);
  EXPECT_EQ(xk_Shader_CompileCounters().failures, 0u);
}

// Programs shipped under a data path stand in for their texts, which are then never translated;
// a damaged file is logged and skipped without costing the others.
TEST_F(ShaderTable, ShippedProgramsStandInForTheirTextsAndADamagedOneIsSkipped) {
  const std::string text = "float4 vsmain( float4 p : POSITION ) : POSITION { return p; }\n";
  std::string glsl, errors;
  ASSERT_EQ(xk_Shader_TranslateHlsl(text, "vsmain", xk_Shader_GetVertexProfileName(), &glsl, &errors), 0) << errors;
  char name[32];
  // The file is named after the hash of the HLSL text, not of the GLSL stored in it, as 16 hex
  // digits padded with zeros.
  std::snprintf(name, sizeof name, "vs%016" PRIx64 ".sha", xk_Hash_String64(text.c_str()));
  const std::string folder = std::string("data/VertexShaders/PC/") + xk_Shader_GetVertexProfileName() + "/";
  Dir().Write(folder + name, glsl);
  Dir().Write(folder + "vs00000000000000cd.sha", "not a program");
  ApplicationInfo* info = xk_DataPath_Construct();
  xk_DataPath_AddPath(info, kDataPaths, (Dir().Path() / "data").string().c_str(), 0, 0.0f);
  // SetUp detected the profile before this data path existed. The caches are dropped and the
  // detection repeated after the path is added, so that the files in it are taken up.
  xk_ShaderCaches_Release();
  xk_Shader_DetectVertexProfile();
  GpuProgram program;
  EXPECT_FALSE(xk_VertexShaderCache_Find(0xcd, &program));
  const uint64_t translations = xk_Shader_CompileCounters().translations;
  EXPECT_NE(xk_VertexShader_CompileCached(text).id, 0u);
  // A valid program id with an unchanged counter shows that the program came from the file.
  EXPECT_EQ(xk_Shader_CompileCounters().translations, translations);
  // TearDown does not undo the data path, so the test removes it itself. The checks after its
  // construction are EXPECTs, which do not return early.
  xk_DataPath_Destroy();
}

}  // namespace
}  // namespace XK::Test
