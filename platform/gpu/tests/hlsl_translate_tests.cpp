/*
 * Checks the HLSL to GLSL translator purely on text, without creating a device. Small shader
 * sources go in, and the tests look for exact fragments in the GLSL that comes out, or in the
 * error text when translation must fail. A translated vertex program is also passed with a pixel
 * program to the step that adds the interpolators the pixel program reads and the vertex program
 * does not write. The last test checks the CPU reference for lit against known results, which
 * matters because the device tests compare shader output with that same function.
 */
#include "platform/gpu/shader/hlsl_translate.h"

#include <gtest/gtest.h>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/tests/shader_table.h"

namespace XK {
namespace {

// Picks the entry point from the profile's first letter, so sources must name it vs_main or
// ps_main. It also checks on every call that GLSL is returned exactly when the result is kGpuOk.
std::string Translate(const char* source, const char* profile, std::string* errors = nullptr) {
  std::string glsl, e;
  const char* entry = profile[0] == 'v' ? "vs_main" : "ps_main";
  const int result = xk_Shader_TranslateHlsl(source, entry, profile, &glsl, &e);
  if (errors) *errors = e;
  EXPECT_EQ(result == kGpuOk, !glsl.empty());
  return glsl;
}

// A plain substring search, so spacing and punctuation count: a change in how the translator
// formats its output breaks expectations even if the meaning is the same.
bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

TEST(HlslTranslate, EngineStyleProgramsTranslate) {
  for (const XK::Test::ShaderCase& c : XK::Test::kShaderCases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    const std::string glsl = Translate(c.source, c.profile, &errors);
    EXPECT_FALSE(glsl.empty()) << errors;
    EXPECT_TRUE(Has(glsl, "#version 450"));
  }
}

// Each fix-up rule, with text that is there only because of the rule.
TEST(HlslTranslate, FixUpRules) {
  struct Rule {
    const char* name;
    const char* source;
    const char* profile;
    std::vector<const char*> expected;
    std::vector<const char*> absent;
  };
  // Entries of kShaderCases are picked by position, so reordering that table changes which program
  // a rule is tested on. The locations follow one scheme that both stages must share to link:
  // TEXCOORD0 is at 0 and COLOR0 at 16.
  const Rule rules[] = {
      {"register constants read one array sized to the register file", XK::Test::kQuadVertex, "vs_3_0",
       {"uniform vec4 xk_VSConstants[256];", "xk_VSConstants[11]", "xk_VSConstants[14]"}, {"_Global", "WorldViewProj"}},
      {"pixel constants have their own array", "float4 C : register(c5);\nfloat4 ps_main() : COLOR0 { return C; }",
       "ps_3_0", {"uniform vec4 xk_PSConstants[224];", "xk_PSConstants[5]"}, {}},
      {"a global const on a register becomes a uniform read",
       "const float4 Tint : register(c20);\nfloat4 vs_main(float4 p : POSITION) : POSITION { return p * Tint; }", "vs_3_0",
       {"xk_VSConstants[20]"}, {}},
      {"overlapping declarations share registers", XK::Test::kShaderCases[7].source, "vs_3_0",
       {"xk_VSConstants[11]", "xk_VSConstants[8]", "xk_VSConstants[19]"}, {}},
      {"constant arrays index from their first register", XK::Test::kShaderCases[1].source, "vs_3_0",
       {"74 + "}, {}},
      {"vertex inputs are named by semantic", XK::Test::kQuadVertex, "vs_3_0",
       {"in vec4 xk_in_POSITION0;", "in vec2 xk_in_TEXCOORD0;", "in vec4 xk_in_COLOR0;"}, {}},
      {"vertex outputs take their location from the semantic", XK::Test::kQuadVertex, "vs_3_0",
       {"layout(location = 0) out vec4 xk_io_TEXCOORD0;", "layout(location = 16) out vec4 xk_io_COLOR0;"}, {}},
      {"pixel inputs take their location from the semantic", XK::Test::kQuadPixel, "ps_3_0",
       {"layout(location = 0) in vec4 xk_io_TEXCOORD0;", "layout(location = 16) in vec4 xk_io_COLOR0;"}, {}},
      {"narrow vertex outputs travel as vec4 padded with zero", XK::Test::kQuadVertex, "vs_3_0",
       {"vec2 xk_v_TEXCOORD0;", "xk_io_TEXCOORD0 = vec4(xk_v_TEXCOORD0, 0.0, 0.0);"}, {"out vec2"}},
      {"narrow pixel inputs read their components of the vec4", XK::Test::kShaderCases[3].source, "ps_3_0",
       {"float xk_v_FOG0;", "xk_v_FOG0 = xk_io_FOG0.x;"}, {"in float"}},
      {"POSITION out is gl_Position", XK::Test::kQuadVertex, "vs_3_0", {"gl_Position ="}, {"xk_v_POSITION"}},
      {"PSIZE is the point size", XK::Test::kShaderCases[5].source, "vs_3_0", {"gl_PointSize = "}, {"xk_v_PSIZE", "= xk_PointSize"}},
      {"without PSIZE points take the point size state", XK::Test::kQuadVertex, "vs_3_0", {"gl_PointSize = xk_PointSize;"}, {}},
      {"VPOS is the integer pixel position", XK::Test::kShaderCases[6].source, "ps_3_0",
       {"gl_FragCoord.xy - vec2(0.5)"}, {"xk_VPOS"}},
      {"colour outputs are saturated", XK::Test::kQuadVertex, "vs_3_0", {"xk_v_COLOR0 = clamp(xk_v_COLOR0, 0.0, 1.0);"}, {}},
      {"positions keep the pixel-centre convention", XK::Test::kQuadVertex, "vs_3_0",
       {"gl_Position.xy += xk_PixelOffset * gl_Position.w;"}, {}},
      {"every pixel program runs the alpha test", XK::Test::kQuadPixel, "ps_3_0",
       {"uniform vec4 xk_AlphaTest;", "!xk_AlphaPass(xk_out_COLOR0.a)) discard;"}, {}},
      {"point sprites replace TEXCOORD0", XK::Test::kQuadPixel, "ps_3_0",
       {"xk_v_TEXCOORD0 = (xk_PointSprite != 0.0 ? gl_PointCoord : xk_io_TEXCOORD0.xy);"}, {}},
      {"sampler registers are texture units", XK::Test::kShaderCases[4].source, "ps_3_0",
       {"layout(binding = 1) uniform sampler2D ShadowMap;", "layout(binding = 0) uniform sampler2D Diffuse;"}, {}},
      {"lit is the helper", "float4 vs_main(float4 p : POSITION) : POSITION { return lit(p.x, p.y, p.z); }", "vs_3_0",
       {"pow("}, {}},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.name);
    std::string errors;
    const std::string glsl = Translate(r.source, r.profile, &errors);
    // Stops at the first program that does not translate, because searching an empty text would
    // only add misleading failures, and the absent checks would pass for no reason.
    ASSERT_FALSE(glsl.empty()) << errors;
    for (const char* e : r.expected) EXPECT_TRUE(Has(glsl, e)) << e << "\n" << glsl;
    for (const char* a : r.absent) EXPECT_FALSE(Has(glsl, a)) << a << "\n" << glsl;
  }
}

TEST(HlslTranslate, InterpolatorsTheVertexProgramLeavesOutAreSupplied) {
  const std::string vertex = Translate(XK::Test::kQuadVertex, "vs_3_0");  // writes TEXCOORD0 and COLOR0
  struct Case {
    const char* name;
    const char* pixel;
    std::vector<const char*> added;
  };
  // The second case adds nothing although the vertex program writes only two components of
  // TEXCOORD0, because narrow outputs already travel as a vec4 padded with zeros. In the others,
  // each missing semantic needs both a declaration at its own location and an assignment of zero.
  const Case cases[] = {
      {"all written", XK::Test::kQuadPixel, {}},
      {"written narrower than read", "float4 ps_main(float4 uv : TEXCOORD0) : COLOR0 { return uv; }", {}},
      {"one missing", XK::Test::kShaderCases[4].source,
       {"layout(location = 1) out vec4 xk_io_TEXCOORD1;", "xk_io_TEXCOORD1 = vec4(0.0);"}},
      {"fog and specular missing", "float4 ps_main(float f : FOG, float4 s : COLOR1) : COLOR0 { return s * f; }",
       {"layout(location = 20) out vec4 xk_io_FOG0;", "layout(location = 17) out vec4 xk_io_COLOR1;",
        "xk_io_FOG0 = vec4(0.0);", "xk_io_COLOR1 = vec4(0.0);"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function edits the text in place, so each case works on a fresh copy of the vertex
    // program.
    std::string supplied = vertex;
    // The return value tells whether anything was added, and when nothing was, the text must come
    // back unchanged.
    EXPECT_EQ(xk_Shader_SupplyInterpolators(Translate(c.pixel, "ps_3_0"), &supplied), !c.added.empty());
    if (c.added.empty()) {
      EXPECT_EQ(supplied, vertex);
    }
    for (const char* a : c.added) EXPECT_TRUE(Has(supplied, a)) << a << "\n" << supplied;
  }
}

TEST(HlslTranslate, ErrorsComeBackAsText) {
  struct Bad {
    const char* name;
    const char* source;
    const char* profile;
    const char* message;
  };
  // The register case declares eight registers from c250, which would reach c257, past the last
  // vertex register c255. Each message is only a fragment, so the rest of the wording may change
  // freely.
  const Bad cases[] = {
      {"syntax", "float4 vs_main(float4 p : POSITION) : POSITION { return p +; }", "vs_3_0", "ERROR"},
      {"missing entry point", "float4 other() : POSITION { return 0; }", "vs_3_0", "'vs_main' not found"},
      {"register beyond the file", "float4 C[8] : register(c250);\nfloat4 vs_main() : POSITION { return C[0]; }",
       "vs_3_0", "does not fit"},
      {"constant without a register", "float4 C;\nfloat4 vs_main() : POSITION { return C; }", "vs_3_0", "no register"},
      {"array without an index", "float4 C[2] : register(c0);\nfloat4 f(float4 a[2]) { return a[0]; }\n"
                                 "float4 vs_main() : POSITION { return f(C); }", "vs_3_0", "without an index"},
      {"unknown profile", "float4 ps_main() : COLOR0 { return 0; }", "gs_4_0", "profile"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so the test notices if a failed translation leaves earlier output in
    // place.
    std::string glsl = "stale", errors;
    // The unknown profile gs_4_0 falls to ps_main, which its source does define, so the profile is
    // the only thing left to reject.
    const char* entry = c.profile[0] == 'v' ? "vs_main" : "ps_main";
    EXPECT_EQ(xk_Shader_TranslateHlsl(c.source, entry, c.profile, &glsl, &errors), kGpuErrorCompile);
    EXPECT_TRUE(glsl.empty());
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

TEST(HlslTranslate, LitReferenceMatchesTheDocumentedResults) {
  struct Case { float l, h, m, expected[4]; };
  // The results are ambient, diffuse, specular and 1. In the first case the specular term is 0.5
  // to the power 2, or 0.25. A negative l removes both diffuse and specular, while a negative h
  // removes only the specular.
  const Case cases[] = {
      {0.5f, 0.5f, 2.0f, {1, 0.5f, 0.25f, 1}},
      {-0.5f, 0.5f, 2.0f, {1, 0, 0, 1}},
      {0.5f, -0.5f, 2.0f, {1, 0.5f, 0, 1}},
      {0.8f, 0.0f, 4.0f, {1, 0.8f, 0, 1}},
  };
  for (const Case& c : cases) {
    float out[4];
    XK::Test::LitReference(c.l, c.h, c.m, out);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]);
  }
}

}  // namespace
}  // namespace XK
