// The effect-file reader and the effect's values, without a device: declarations, annotations,
// techniques, value layout, shared values through a pool, parameter blocks, and refusals.
#include <gtest/gtest.h>

#include <string>

#include "platform/gpu/effect/effect.h"
#include "platform/gpu/effect/effect_local.h"
#include "platform/gpu/tests/effect_probe.h"
#include "platform/gpu/tests/effect_fixtures.h"

namespace XK {
namespace {

// The fixture needs DEBUG_SAFE_VS_3_0 to name its vertex profile. The pool is passed by address
// and stays the caller's; the tests that share one declare it before their effects, so it is
// destroyed last.
GpuEffectOptions Options(GpuEffectPool* pool = nullptr) {
  GpuEffectOptions o;
  o.macros = {{"DEBUG_SAFE_VS_3_0", "vs_3_0"}, {"SUPPORTED_PIXEL_SHADER_VERSION", "(3)"}};
  o.pool = pool;
  return o;
}

// Creates an effect with no device. A refusal is recorded with its error text but does not end the
// test, and null is returned, so callers assert the result before using it.
std::unique_ptr<GpuEffect> Make(const char* text, GpuEffectPool* pool = nullptr) {
  int result = 0;
  std::string errors;
  auto effect = GpuEffect::Create(nullptr, text, Options(pool), &result, &errors);
  EXPECT_TRUE(effect) << errors;
  return effect;
}

TEST(GpuEffectRead, DeclarationsAnnotationsAndTechniques) {
  auto e = Make(XK::Test::kTestEffect);
  ASSERT_TRUE(e);
  // Textures, samplers and strings count as parameters along with the numeric ones; annotations do
  // not.
  EXPECT_EQ(e->ParameterCount(), 11u);
  GpuEffectParamDesc d;
  ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(0, "matWorldViewProjection"), &d), kGpuOk);
  EXPECT_TRUE(d.shared);
  EXPECT_EQ(d.semantic, "WorldViewProjection");
  // A matrix declared without row_major is column-major.
  EXPECT_EQ(d.paramClass, GpuEffectParamClass::MatrixColumns);
  EXPECT_EQ(d.bytes, 64u);
  ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(0, "bFlags"), &d), kGpuOk);
  EXPECT_EQ(d.type, GpuEffectParamType::Bool);
  EXPECT_EQ(d.elements, 2u);
  // A bool takes four bytes, so two elements make 8.
  EXPECT_EQ(d.bytes, 8u);
  ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(0, "texDiffuse"), &d), kGpuOk);
  EXPECT_EQ(d.type, GpuEffectParamType::Texture);
  // Handle 0 means that nothing was found.
  EXPECT_EQ(e->GetParameterByName(0, "missing"), 0u);

  std::string s;
  const GpuEffectHandle tint = e->GetParameterByName(0, "colTint");
  EXPECT_EQ(e->GetString(e->GetAnnotationByName(tint, "UIName"), &s), kGpuOk);
  EXPECT_EQ(s, "Tint");
  // UIMin exists but is a float, and GetString does not convert numbers to text.
  EXPECT_EQ(e->GetString(e->GetAnnotationByName(tint, "UIMin"), &s), kGpuErrorInvalidCall);
  EXPECT_EQ(e->GetString(e->GetParameterByName(0, "strNote"), &s), kGpuOk);
  EXPECT_EQ(s, "note");

  const GpuEffectHandle main = e->GetTechniqueByName("PC_DX9"), depth = e->GetTechniqueByName("PC_DX9_DEPTH");
  ASSERT_NE(main, 0u);
  ASSERT_NE(depth, 0u);
  // The value was written in quotes, so it is read as a string and not as a bool.
  EXPECT_EQ(e->GetString(e->GetAnnotationByName(main, "NeedsTangentFrame"), &s), kGpuOk);
  EXPECT_EQ(s, "true");
  uint32_t passes = 0;
  EXPECT_EQ(e->SetTechnique(main), kGpuOk);
  EXPECT_EQ(e->Begin(&passes, 0), kGpuOk);
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(e->End(), kGpuOk);
  EXPECT_EQ(e->SetTechnique(depth), kGpuOk);
  // Cleared so that the next check sees what this Begin wrote and not the count left by the first
  // technique.
  passes = 0;
  EXPECT_EQ(e->Begin(&passes, 0), kGpuOk);
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(e->SetTechnique(main), kGpuErrorInvalidCall);  // not between begin and end
  EXPECT_EQ(e->End(), kGpuOk);
}

TEST(GpuEffectRead, ValuesKeepTheLayoutTheProgramsRead) {
  GpuEffectDescription description;
  std::string error;
  ASSERT_TRUE(xk_Effect_Parse(XK::Test::kTestEffect, Options().macros, &description, &error)) << error;
  // Registers in declaration order: the matrix 4, time 1, tint 1, scale 1, count 1, flags 2, rows 3, matRows 3.
  EXPECT_EQ(description.registerCount, 16u);
  const std::string text = xk_Effect_ProgramText(description, {{"A", "1"}});
  EXPECT_NE(text.find("#define A 1\n"), std::string::npos);
  EXPECT_NE(text.find("float4x4 matWorldViewProjection : register(c0);"), std::string::npos);
  // The numeric parameters declared before matRows take 4 + 1 + 1 + 1 + 1 + 2 + 3 = 13 registers,
  // c0 to c12. Its three rows then fill c13 to c15, which gives the total of 16.
  EXPECT_NE(text.find("row_major float3x4 matRows : register(c13);"), std::string::npos);
  // Samplers are numbered on their own, so the first is s0 however many constants come before it.
  EXPECT_NE(text.find("sampler2D sampDiffuse : register(s0);"), std::string::npos);

  auto e = Make(XK::Test::kTestEffect);
  ASSERT_TRUE(e);
  float tint[4];
  ASSERT_EQ(GpuEffectProbe::GetFloatArray(*e, e->GetParameterByName(0, "colTint"), tint, 4), kGpuOk);
  EXPECT_FLOAT_EQ(tint[1], 0.5f);
  const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const GpuEffectHandle wvp = e->GetParameterByName(0, "matWorldViewProjection");
  ASSERT_EQ(e->SetMatrix(wvp, m), kGpuOk);
  float back[16];
  ASSERT_EQ(GpuEffectProbe::GetFloatArray(*e, wvp, back, 16), kGpuOk);
  // The probe reads in the order the setters take, so this round trip cannot show how the matrix
  // lies in the registers; the check on a bare value below does.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], m[i]);
  // Column-major on the registers: register 0 holds the first column.
  GpuEffectValue v;
  v.desc = {"m", "", GpuEffectParamClass::MatrixColumns, GpuEffectParamType::Float, 4, 4, 0, 0, 64, false};
  // The registers are sized before the store: 4 registers of 4 floats.
  v.registers.assign(16, 0.0f);
  ASSERT_TRUE(xk_Effect_StoreValues(&v, m, 16));
  EXPECT_EQ(v.registers[0], 1);
  // Element (row, column) goes to slot column * 4 + row. The second value stored is therefore m[4]
  // = 5, from row 1 of column 0, and slot 4 starts column 1 with m[1] = 2.
  EXPECT_EQ(v.registers[1], 5);
  EXPECT_EQ(v.registers[4], 2);

  // Any nonzero value is stored as true: the 7 reads back as 1.0.
  const int32_t flags[2] = {7, 0};
  EXPECT_EQ(e->SetBoolArray(e->GetParameterByName(0, "bFlags"), flags, 2), kGpuOk);
  float f[2];
  ASSERT_EQ(GpuEffectProbe::GetFloatArray(*e, e->GetParameterByName(0, "bFlags"), f, 2), kGpuOk);
  EXPECT_EQ(f[0], 1.0f);
  // Five values do not fit a float4, and the setter refuses them instead of storing the first
  // four.
  EXPECT_EQ(e->SetFloatArray(e->GetParameterByName(0, "colTint"), m, 5), kGpuErrorInvalidCall);
  EXPECT_EQ(e->SetMatrix(e->GetParameterByName(0, "colTint"), m), kGpuErrorInvalidCall);
  // The id is made up: the refusal comes from the parameter's type, as colTint is not a texture.
  EXPECT_EQ(e->SetTexture(e->GetParameterByName(0, "colTint"), GpuTexture{3}), kGpuErrorInvalidCall);
  EXPECT_EQ(e->SetFloat(0x7FFFFFFF, 1.0f), kGpuErrorInvalidCall);
}

TEST(GpuEffectRead, SharedValuesAreOneValueForEveryEffectOfThePool) {
  GpuEffectPool pool;
  auto a = Make(XK::Test::kTestEffect, &pool);
  // The second file declares the value without const or semantic, and still shares it: the name
  // and the type are enough.
  auto b = Make("shared float fOverallTime; float fOwn; technique t { pass p { } }", &pool);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->SetFloat(a->GetParameterByName(0, "fOverallTime"), 12.5f), kGpuOk);
  // Each effect looks up its own handle; only the value behind it is common.
  float t = 0;
  ASSERT_EQ(GpuEffectProbe::GetFloatArray(*b, b->GetParameterByName(0, "fOverallTime"), &t, 1), kGpuOk);
  EXPECT_EQ(t, 12.5f);
  int result;
  std::string errors;
  // One pooled value cannot be both float and float4, so the effect that declares it differently
  // is refused as a whole.
  EXPECT_FALSE(GpuEffect::Create(nullptr, "shared float4 fOverallTime; technique t { pass p {} }", Options(&pool),
                                 &result, &errors));
  EXPECT_NE(errors.find("another type"), std::string::npos) << errors;
}

TEST(GpuEffectRead, ParameterBlocksSetTheirValuesAgain) {
  auto e = Make(XK::Test::kTestEffect);
  ASSERT_TRUE(e);
  const GpuEffectHandle scale = e->GetParameterByName(0, "fScale"), tex = e->GetParameterByName(0, "texDiffuse");
  // Setters called from here to EndParameterBlock are recorded in the block.
  ASSERT_EQ(e->BeginParameterBlock(), kGpuOk);
  e->SetFloat(scale, 4.0f);
  // With no device the id is only stored and compared, so any number serves.
  e->SetTexture(tex, GpuTexture{9});
  const GpuEffectHandle block = e->EndParameterBlock();
  ASSERT_NE(block, 0u);
  // Both values are changed after the recording, so that only applying the block can bring back
  // 4.0 and texture 9.
  e->SetFloat(scale, 1.0f);
  e->SetTexture(tex, GpuTexture{});
  ASSERT_EQ(e->ApplyParameterBlock(block), kGpuOk);
  float s = 0;
  GpuTexture t;
  GpuEffectProbe::GetFloatArray(*e, scale, &s, 1);
  GpuEffectProbe::GetTexture(*e, tex, &t);
  EXPECT_EQ(s, 4.0f);
  EXPECT_EQ(t.id, 9u);
  // With no block open there is nothing to end, and the handle is 0.
  EXPECT_EQ(e->EndParameterBlock(), 0u);
  EXPECT_EQ(e->DeleteParameterBlock(block), kGpuOk);
  EXPECT_EQ(e->ApplyParameterBlock(block), kGpuErrorInvalidCall);
}

// One text that must be refused. The message is matched as a substring, so the rest of the wording
// may change without breaking the test.
struct BadCase {
  const char* name;
  const char* text;
  const char* message;  // a part of the error
};

const BadCase kBadCases[] = {
    {"directive", "#include \"x.fx\"\n", "line 1: preprocessor"},
    {"unknown type", "float5 f;", "unknown parameter type"},
    {"no semicolon", "float f = 1\ntechnique t { pass p {} }", "line 2: expected ';'"},
    {"register", "float f : register(c3);", "registers"},
    {"twice", "float f; float f;", "declared twice"},
    {"array size", "float4 v[0];", "array size"},
    {"too many registers", "float4x4 m[57];", "constant registers"},
    {"too many values", "float2 v = {1, 2, 3};", "too many initial values"},
    {"unknown state", "technique t { pass p { Shininess = 3; } }", "unknown state"},
    {"state value", "technique t { pass p { CullMode = Sideways; } }", "unknown state"},
    {"wrong profile", "float4 f() : COLOR { return 0; } technique t { pass p { PixelShader = compile vs_3_0 f(); } }",
     "does not suit"},
    {"arguments", "float4 f(float a) : COLOR { return a; } technique t { pass p { PixelShader = compile ps_3_0 f(1); } }",
     "no arguments"},
    {"sampler texture", "sampler s = sampler_state { Texture = <nothing>; };", "not a texture parameter"},
    {"open comment", "/* float f;", "comment not closed"},
    {"open string", "string s = \"abc;", "string not closed"},
    {"open body", "float4 f() : COLOR { return 0;", "'{' not closed"},
    {"bad number", "float f = 1.2.3;", "is not a number"},
    {"deep initialiser", "float f = {{{{{{1}}}}}};", "nested too deeply"},
    {"no entry function", "technique t { pass p { PixelShader = compile ps_3_0 missing(); } }", "not a function of the file"},
    {"unnamed parameter", "float4 f(float4 a : TEXCOORD0, float1) : COLOR { return a; } technique t { pass p { PixelShader = compile ps_3_0 f(); } }",
     "has no name"},
    {"parameter without a name before its size", "float4 g(float2 [uv : TEXCOORD0) : COLOR { return 0; }", "has no name"},
    {"program error", "float4 f() : COLOR { return undefinedThing; } technique t { pass p { PixelShader = compile ps_3_0 f(); } }",
     "program f"},
};

TEST(GpuEffectRead, BadTextIsRefusedWithItsReason) {
  for (const BadCase& c : kBadCases) {
    // Names the row in a failure message, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    int result = 0;
    // Fresh for each row, so that an earlier row's message cannot satisfy this one.
    std::string errors;
    EXPECT_FALSE(GpuEffect::Create(nullptr, c.text, Options(), &result, &errors));
    EXPECT_EQ(result, kGpuErrorCompile);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

// Every cut and many one-byte changes of a good effect either read or fail with a reason.
TEST(GpuEffectRead, TruncatedAndMutatedTextFailsCleanly) {
  const std::string good = XK::Test::kTestEffect;
  GpuEffectDescription d;
  std::string error;
  // Cuts at lengths 0, 3, 6 and so on, the empty text included. A cut that happens to leave a
  // complete file may succeed; only a refusal has to give a reason.
  for (size_t n = 0; n < good.size(); n += 3) {
    if (!xk_Effect_Parse(good.substr(0, n), {}, &d, &error)) {
      EXPECT_FALSE(error.empty());
    }
  }
  // Mostly the characters that open, close or separate things in the syntax, with a zero byte, a
  // letter, a digit and a minus sign.
  const char kBytes[] = {'{', '}', '<', '>', ';', '=', '"', '/', '*', '[', ']', '(', ')', '\0', 'x', '9', '-'};
  for (size_t at = 0; at < good.size(); at += 5) {
    // A new copy each time, so that one byte at most differs from the good text.
    std::string m = good;
    // Positions go up by 5 and the table has 17 entries, which share no factor, so the
    // replacements run through the whole table: entries 0, 5, 10, 15, 3 and on.
    m[at] = kBytes[at % sizeof(kBytes)];
    if (!xk_Effect_Parse(m, {}, &d, &error)) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace XK
