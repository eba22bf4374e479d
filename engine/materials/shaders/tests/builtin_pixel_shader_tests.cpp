// The built-in pixel programs on the headless OpenGL device: every text translates and builds,
// names find their numbers, selection reaches the device only on a change, a failed text is
// remembered as none, and the profile answers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/tests/shader_test_device.h"

namespace XK::Test {
namespace {

using BuiltInPixelShaders = ShaderDeviceTest;

// Collects the program ids in a set, so shared programs show up as a smaller set and an index
// without a program is reported under its name.
TEST_F(BuiltInPixelShaders, EveryTextBuildsAndIdenticalTextsShareOneProgram) {
  ASSERT_EQ(xk_PixelShaders_BuildBuiltIn(), 0);
  std::set<uint32_t> programs;
  for (int i = 0; i < kBuiltInPixelShaderCount; ++i) {
    SCOPED_TRACE(xk_BuiltInPixelShader_Name(i));
    EXPECT_NE(xk_BuiltInPixelShader_Get(i).id, 0u) << xk_BuiltInPixelShader_Text(i);
    programs.insert(xk_BuiltInPixelShader_Get(i).id);
  }
  // Four indices repeat another's text (23 = 1, 24 = 0, 28 = 27, 33 = 32).
  EXPECT_EQ(programs.size(), size_t(kBuiltInPixelShaderCount - 4));
  EXPECT_EQ(xk_BuiltInPixelShader_Get(23).id, xk_BuiltInPixelShader_Get(1).id);
  EXPECT_EQ(xk_Shader_CompileCounters().failures, 0u);
  // An index outside the table gives the empty program.
  EXPECT_EQ(xk_BuiltInPixelShader_Get(-1).id, 0u);
  EXPECT_EQ(xk_BuiltInPixelShader_Get(46).id, 0u);
}

TEST_F(BuiltInPixelShaders, ASecondRunReadsEveryProgramFromTheDiskCache) {
  ASSERT_EQ(xk_PixelShaders_BuildBuiltIn(), 0);
  const uint64_t translated = xk_Shader_CompileCounters().translations;
  // Programs are found by their text, so a repeated text costs no second translation.
  EXPECT_EQ(translated, uint64_t(kBuiltInPixelShaderCount - 4));
  xk_ShaderCaches_Release();  // a new run: nothing in memory, the files stay
  // Zeroed so that the counts below belong to the second run alone.
  xk_Shader_CompileCounters() = {};
  ASSERT_EQ(xk_PixelShaders_BuildBuiltIn(), 0);
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 0u);
  // Each program translated in the first run is loaded exactly once; the repeated texts are again
  // served from memory.
  EXPECT_EQ(xk_Shader_CompileCounters().diskLoads, translated);
  for (int i = 0; i < kBuiltInPixelShaderCount; ++i) EXPECT_NE(xk_BuiltInPixelShader_Get(i).id, 0u) << i;
}

// Needs no device: names, numbers and texts can be asked for before anything is built.
TEST(BuiltInPixelShaderNames, EachNameFindsItsNumber) {
  std::set<std::string> names;
  for (int i = 0; i < kBuiltInPixelShaderCount; ++i) {
    ASSERT_NE(xk_BuiltInPixelShader_Name(i), nullptr);
    names.insert(xk_BuiltInPixelShader_Name(i));
    EXPECT_EQ(xk_BuiltInPixelShader_Find(xk_BuiltInPixelShader_Name(i)), i);
  }
  // A full-sized set proves that no two indices share a name.
  EXPECT_EQ(names.size(), size_t(kBuiltInPixelShaderCount));
  EXPECT_EQ(xk_BuiltInPixelShader_Find("texture_colour"), XK_PS_TEXTURE_COLOUR);
  EXPECT_EQ(xk_BuiltInPixelShader_Find("no such shader"), -1);
  EXPECT_EQ(xk_BuiltInPixelShader_Text(-1), nullptr);
  EXPECT_EQ(xk_BuiltInPixelShader_Text(kBuiltInPixelShaderCount), nullptr);
}

// At file level because the hook's lambda captures nothing and still has to record the ids it is
// given.
std::vector<uint32_t> g_set;

TEST_F(BuiltInPixelShaders, SelectionGoesThroughTheDisplaysSetterAndOutOfRangeDoesNothing) {
  ASSERT_EQ(xk_PixelShaders_BuildBuiltIn(), 0);
  ShaderDeviceHooks hooks;
  hooks.setPixelShader = [](GpuProgram p) { g_set.push_back(p.id); };
  xk_Shaders_SetDeviceHooks(&hooks);
  // Cleared after the build, so only the selections below are recorded.
  g_set.clear();
  xk_SetBuiltInPixelShader(-1);
  xk_SetBuiltInPixelShader(XK_PS_TEXTURE);
  xk_SetBuiltInPixelShader(-2);
  xk_SetBuiltInPixelShader(kBuiltInPixelShaderCount);
  // Four calls, two entries: -1 reaches the setter as id 0, meaning no program, while -2 and the
  // count are dropped.
  EXPECT_EQ(g_set, (std::vector<uint32_t>{0, xk_BuiltInPixelShader_Get(XK_PS_TEXTURE).id}));
}

TEST_F(BuiltInPixelShaders, AFailedTextIsRememberedAsNoneAndNotCompiledAgain) {
  const char* broken = "float4 ps_main() : COLOR { return undeclared; }";
  EXPECT_EQ(xk_PixelShader_FindOrCompile(broken, 0, 0).id, 0u);
  // The second call below must leave this count at 1: the failure itself is what gets cached.
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 1u);
  EXPECT_EQ(xk_PixelShader_FindOrCompile(broken, 0, 0).id, 0u);
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 1u);
  // Under a caller's hash the same holds; a vertex failure instead is tried again.
  EXPECT_EQ(xk_PixelShader_FindOrCompile(broken, 7, 0).id, 0u);
  // Hash 7 is a separate entry from the one made with hash 0, so the same text is translated once
  // more: 1 + 1 = 2.
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 2u);
  EXPECT_EQ(xk_VertexShader_CompileCached("broken(").id, 0u);
  EXPECT_EQ(xk_VertexShader_CompileCached("broken(").id, 0u);
  // Both vertex calls translate, since that failure is not kept: 2 + 2 = 4.
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 4u);
}

TEST_F(BuiltInPixelShaders, RequiredPixelLevelRefusesTheStart) {
  xk_Shader_SetRequiredPixelLevel(-1);
  EXPECT_EQ(xk_PixelShaders_BuildBuiltIn(), kShaderErrorNoPixelLevel);
  // The refusal comes before any text is translated.
  EXPECT_EQ(xk_Shader_CompileCounters().translations, 0u);
  // One above the highest level a profile can have, 3, so any device falls short.
  xk_Shader_SetRequiredPixelLevel(4);
  EXPECT_EQ(xk_PixelShaders_BuildBuiltIn(), kShaderErrorPixelLevelTooLow);
  // The required level is a global that outlives the test; left at 4 it would make later builds
  // fail.
  xk_Shader_SetRequiredPixelLevel(0);
}

TEST(ShaderProfiles, LevelsAndNames) {
  const struct {
    const char* name;
    // "VS_2_A" checks that case is ignored, and "ps_3_0x" that a known name with an extra
    // character does not count.
    int level;
  } cases[] = {{"vs_2_0", 0}, {"vs_2_b", 1}, {"VS_2_A", 2}, {"ps_3_0", 3}, {"vs_4_0", 0}, {"", 0}, {"ps_3_0x", 0}};
  for (const auto& c : cases) EXPECT_EQ(xk_Shader_ProfileLevel(c.name), c.level) << c.name;
  EXPECT_EQ(xk_Shader_ProfileName('v', 0x300), "vs_3_0");
  EXPECT_EQ(xk_Shader_ProfileName('p', 0x200), "ps_2_0");
  // Version 0 stands for a device without programs of the stage, which is still given the lowest
  // name.
  EXPECT_EQ(xk_Shader_ProfileName('v', 0), "vs_2_0");
}

TEST(ShaderCacheFiles, HashFromFileName) {
  // The hash is read as hexadecimal digits of either case after the two-letter prefix; ff gives
  // 255. A name without digits, or too short for the prefix, gives 0.
  EXPECT_EQ(xk_ShaderCache_HashFromFileName("vs00000000000000ff.glsl"), 255u);
  EXPECT_EQ(xk_ShaderCache_HashFromFileName("psDEADbeef00000001.sha"), 0xdeadbeef00000001u);
  EXPECT_EQ(xk_ShaderCache_HashFromFileName("vs.glsl"), 0u);
  EXPECT_EQ(xk_ShaderCache_HashFromFileName("v"), 0u);
}

}  // namespace
}  // namespace XK::Test
