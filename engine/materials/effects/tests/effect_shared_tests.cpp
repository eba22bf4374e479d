// The shared-parameter effect: handles, macro table, setters, derived matrices and the begin
// sequence with a material's needs mask.
#include <cstring>

#include "engine/materials/effects/effect_hooks.h"
#include "engine/materials/gpu_program/gpu_program.h"
#include "engine/maths/matrix44.h"
#include "engine/startup/engine_hooks.h"
#include "engine/materials/effects/tests/effects_fixture.h"
#include "platform/gpu/tests/effect_probe.h"

namespace XK::Test {
namespace {

// Checks the parameters that effects share by reading them back from the shared effect through a
// probe. Plain setters are checked straight away; matrices and lights are checked after a Begin
// and End with a hand-made material, whose needs bits tell Begin what to supply. That material's
// effect is created in the shared pool, which ties its shared parameters to the ones the probe
// reads. The last two tests cover calls made without a device, and creation and release through
// the engine hooks.
class EffectShared : public EffectsTest {};

// Reads everything up to the wanted element, because the probe call takes a count and no offset;
// index must stay below 16.
float SharedFloat(SharedParam p, uint32_t index = 0) {
  float values[16] = {};
  EXPECT_EQ(GpuEffectProbe::GetFloatArray(*xk_Effect_SharedEffect(), xk_Effect_SharedHandle(p), values, index + 1), kGpuOk);
  return values[index];
}

// Every element depends on its position, so a transposed matrix or a swapped product shows up.
// Matrix(1) has 2.01 at [0][0], 0.02 at [0][1] and 0.05 at [1][0].
xkM44 Matrix(float seed) {
  xkM44 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = (r == c ? 2.0f : 0.0f) + seed * float(r * 4 + c + 1) * 0.01f;
  return m;
}

// The ASSERT leaves only this helper; the calling test carries on after a failed read.
void ExpectMatrix(SharedParam p, const xkM44& want) {
  float got[16];
  ASSERT_EQ(GpuEffectProbe::GetFloatArray(*xk_Effect_SharedEffect(), xk_Effect_SharedHandle(p), got, 16), kGpuOk);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], (&want.m[0][0])[i], 1e-5f) << i;
}

TEST_F(EffectShared, HandlesAndMacroTable) {
  ASSERT_TRUE(StartDisplay(GpuBackend::Null));
  for (int i = 0; i < kSharedParamCount; ++i) EXPECT_NE(xk_Effect_SharedHandle(SharedParam(i)), 0u) << i;
  EXPECT_TRUE(xk_Effect_SharedEffect()->GetParameterByName(0, "matPreviousWorldView"));
  EXPECT_TRUE(xk_Effect_SharedEffect()->GetTechniqueByName("sharedParams"));
  const auto& macros = xk_Effect_MacroTable();
  // The checks below go by position, so adding or moving a macro means updating their indices as
  // well as this count.
  ASSERT_EQ(macros.size(), 19u);
  EXPECT_EQ(macros[0].name, "DEBUG_SAFE_VS_2_0");
  EXPECT_EQ(macros[11].definition, "(3)");
  EXPECT_EQ(macros[17].name, "SUPPORTED_PIXEL_SHADER_VERSION");
  EXPECT_EQ(macros[17].definition.front(), '(');
  EXPECT_TRUE(xk_Effect_CreateShared());  // already there
}

TEST_F(EffectShared, SettersReachTheSharedValues) {
  ASSERT_TRUE(StartDisplay(GpuBackend::Null));
  xk_Effect_SetScreenWidth(1280.0f);
  xk_Effect_SetScreenHeight(720.0f);
  EXPECT_EQ(SharedFloat(SharedParam::ScreenWidth), 1280.0f);
  EXPECT_FLOAT_EQ(SharedFloat(SharedParam::ScreenWidthRecip), 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(SharedFloat(SharedParam::ScreenHeightRecip), 1.0f / 720.0f);
  // Any value could be passed as a flag; 7 has to come back as exactly 1.
  xk_Effect_SetFogEnabled(7);
  EXPECT_EQ(SharedFloat(SharedParam::FogEnabled), 1.0f);
  xk_Effect_SetAmbient(0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(SharedFloat(SharedParam::Ambient, 2), 0.3f);
  xk_Effect_SetOverallTime(42.0f);
  EXPECT_EQ(SharedFloat(SharedParam::OverallTime), 42.0f);
  xk_Effect_SetDynamicGamma(1, 2, 3, 4);
  EXPECT_EQ(SharedFloat(SharedParam::DynamicGamma, 3), 4.0f);
  // A null texture is accepted while the shared effect exists. Without that effect, the last but
  // one test expects SetZBuffer to fail on the same argument.
  EXPECT_TRUE(xk_Effect_SetColourBuffer(nullptr));
}

// A material that needs only the world-view-projection gets the world-view product first; both are
// cached until world, view or projection change, and are then computed again.
TEST_F(EffectShared, DerivedMatricesFollowTheirSources) {
  ASSERT_TRUE(StartDisplay(GpuBackend::Null));
  EffectMaterial material;
  int result;
  std::string errors;
  GpuEffectOptions options;
  // Without the pool, the material's "const shared" parameter would be separate from the one that
  // the shared effect holds.
  options.pool = xk_Effect_Pool();
  material.effect = GpuEffect::Create(nullptr, "const shared float4x4 matWorldViewProjection; technique PC_DX9 { pass p {} }",
                                      options, &result, &errors);
  ASSERT_TRUE(material.effect) << errors;
  // The bit for matWorldViewProjection alone; world-view is not asked for, yet it must be computed
  // on the way.
  material.needs[0] = 0x04;
  const xkM44 world = Matrix(1), view = Matrix(2), projection = Matrix(3);
  xk_Effect_SetWorldMatrix(world);
  xk_Effect_SetViewMatrix(view);
  xk_Effect_SetProjectionMatrix(projection);
  xkM44 wv, wvp;
  // World comes first, then view, then projection, the order for row vectors. A swapped pair gives
  // a different matrix with these inputs.
  xk_M44_Mul(&wv, world, view);
  xk_M44_Mul(&wvp, wv, projection);
  uint32_t passes = 0;
  ASSERT_TRUE(xk_Effect_Begin(&material, &passes));
  EXPECT_EQ(passes, 1u);
  ASSERT_TRUE(xk_Effect_End(&material));
  ExpectMatrix(SharedParam::WorldViewProjection, wvp);
  // Compared byte for byte, since both sides should come from the same multiplication of the same
  // inputs.
  EXPECT_EQ(std::memcmp(&xk_Effect_DerivedMatrix(SharedParam::WorldView), &wv, sizeof(wv)), 0);

  // A new world makes both cached products stale, so both expected matrices are computed again.
  const xkM44 moved = Matrix(5);
  xk_Effect_SetWorldMatrix(moved);
  xk_M44_Mul(&wv, moved, view);
  xk_M44_Mul(&wvp, wv, projection);
  ASSERT_TRUE(xk_Effect_Begin(&material, &passes));
  ASSERT_TRUE(xk_Effect_End(&material));
  ExpectMatrix(SharedParam::WorldViewProjection, wvp);
  // Only the projection changes here, so the expected world-view is still the one made from moved.
  // The old world matrix merely serves as a different projection.
  xk_Effect_SetProjectionMatrix(world);
  xk_M44_Mul(&wvp, wv, world);
  ASSERT_TRUE(xk_Effect_Begin(&material, &passes));
  ASSERT_TRUE(xk_Effect_End(&material));
  ExpectMatrix(SharedParam::WorldViewProjection, wvp);
}

TEST_F(EffectShared, LightsBeyondTheCountAreUploadedAsZeros) {
  ASSERT_TRUE(StartDisplay(GpuBackend::Null));
  EffectMaterial material;
  int result;
  std::string errors;
  GpuEffectOptions options;
  options.pool = xk_Effect_Pool();
  material.effect = GpuEffect::Create(nullptr, "const shared float4 colLightColour[4]; technique PC_DX9 { pass p {} }",
                                      options, &result, &errors);
  ASSERT_TRUE(material.effect) << errors;
  material.needs[1] = 0x40;
  material.needs[2] = 0x02;
  // All four lights are set to ones, so zeros read back for the last two can come only from the
  // count of 2.
  for (int i = 0; i < 4; ++i) xk_Effect_SetLightColour(i, 1, 1, 1, 1);
  xk_Effect_SetLightCount(2);
  uint32_t passes = 0;
  ASSERT_TRUE(xk_Effect_Begin(&material, &passes));
  xk_Effect_BeginPass(&material, 0);
  // Read inside the pass, after BeginPass has set the number.
  EXPECT_EQ(SharedFloat(SharedParam::PassNum), 0.0f);
  EXPECT_TRUE(xk_Effect_EndPass(&material));
  EXPECT_TRUE(xk_Effect_End(&material));
  // Each light takes four floats: index 4 is the first of light 1, which is within the count; 8 is
  // the first of light 2 and 15 the last of light 3, both beyond it.
  EXPECT_EQ(SharedFloat(SharedParam::LightColour, 4), 1.0f);
  EXPECT_EQ(SharedFloat(SharedParam::LightColour, 8), 0.0f);
  EXPECT_EQ(SharedFloat(SharedParam::LightColour, 15), 0.0f);
  EXPECT_EQ(SharedFloat(SharedParam::NumLights), 2.0f);
}

TEST_F(EffectShared, WithoutTheSharedEffectNothingBegins) {
  EffectMaterial material;
  // Starts at a value other than zero to show that a failing Begin still writes the pass count.
  uint32_t passes = 5;
  EXPECT_FALSE(xk_Effect_CreateShared());  // no device
  EXPECT_FALSE(xk_Effect_Begin(&material, &passes));
  EXPECT_EQ(passes, 0u);
  EXPECT_FALSE(xk_Effect_End(&material));
  EXPECT_FALSE(xk_Effect_SetZBuffer(nullptr));
  xk_Effect_SetScreenWidth(640.0f);  // stored, nothing sent
}

}  // namespace
}  // namespace XK::Test

namespace XK::Test {
namespace {

// The hooks chain onto the display's: the builder and the shared effect start with it and the
// builder stops with it; shut-down releases the effect materials and the shared effect.
TEST_F(EffectShared, EngineHooksFollowTheDisplay) {
  // Hooks are global to the process, so they are cleared here and again at the end to keep other
  // tests from seeing them.
  xk_Engine_ResetHooks();
  xk_Effects_InstallEngineHooks();
  xk_Effects_InstallEngineHooks();  // installing twice chains once
  EXPECT_EQ(xk_Engine_RunHook(EngineHook::DeviceObject, nullptr), 0);
  EXPECT_TRUE(xk_GPUProgram_Builder());
  // Materials are released before the shared effect, because their effects are created in its
  // pool.
  EXPECT_EQ(xk_Engine_RunHook(EngineHook::EffectMaterialsRelease, nullptr), 0);
  EXPECT_EQ(xk_Engine_RunHook(EngineHook::SharedEffectParametersRelease, nullptr), 0);
  EXPECT_EQ(xk_Effect_Pool(), nullptr);
  EXPECT_EQ(xk_Engine_RunHook(EngineHook::DisplayRelease, nullptr), 0);
  EXPECT_EQ(xk_GPUProgram_Builder(), nullptr);
  xk_Engine_ResetHooks();
}

}  // namespace
}  // namespace XK::Test
