/*
 * Runs a program through text, SPIR-V and text again, with fix-ups at both ends. The HLSL is
 * preprocessed first so that the constant rewrite sees expanded macros; the result is then
 * compiled to SPIR-V. Before SPIRV-Cross emits GLSL, the inputs and outputs get predictable names
 * and locations taken from their semantics. The emitted text is then edited by searching for
 * exactly those names, so the naming and the edits must change together. Errors travel up as false
 * plus a message, and the entry point turns them into one error code. A last function matches a
 * finished vertex text to a finished pixel text.
 */
#include "platform/gpu/shader/hlsl_translate.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/shader/constant_registers_local.h"

namespace XK {
namespace {

// glslang keeps process-wide tables; they are set up once and torn down at exit.
struct FrontEnd {
  FrontEnd() { glslang::InitializeProcess(); }
  ~FrontEnd() { glslang::FinalizeProcess(); }
};

// The language makes initialisation of a local static happen once, and concurrent first callers
// wait for it to finish.
void EnsureFrontEnd() {
  static FrontEnd frontEnd;
}

struct Semantic {
  std::string name;  // upper case, without the index
  unsigned index = 0;
};

// "texcoord3" gives TEXCOORD with index 3. Without digits the index is 0, so COLOR and COLOR0 are
// the same semantic.
Semantic ParseSemantic(std::string_view s) {
  Semantic out;
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(uint8_t(s[digits - 1]))) --digits;
  for (char c : s.substr(0, digits)) out.name += char(std::toupper(uint8_t(c)));
  if (digits < s.size()) out.index = unsigned(std::strtoul(std::string(s.substr(digits)).c_str(), nullptr, 10));
  return out;
}

// Interpolator locations shared by vertex outputs and pixel inputs; -1 for a semantic that
// cannot pass between the stages.
int InterpolatorLocation(const Semantic& s) {
  if (s.name == "TEXCOORD" && s.index < 16) return int(s.index);
  if (s.name == "COLOR" && s.index < 4) return 16 + int(s.index);
  if (s.name == "FOG" && s.index == 0) return 20;
  if (s.name == "NORMAL" && s.index < 2) return 21 + int(s.index);
  if (s.name == "TANGENT" && s.index == 0) return 23;
  if (s.name == "BINORMAL" && s.index == 0) return 24;
  if (s.name == "BLENDWEIGHT" && s.index == 0) return 25;
  if (s.name == "PSIZE" && s.index == 0) return 26;
  return -1;
}

// Outputs that are the pipeline's own values rather than interpolators.
spv::BuiltIn OutputBuiltIn(GpuStage stage, const Semantic& s) {
  if (stage == GpuStage::Vertex && s.name == "POSITION" && s.index == 0) return spv::BuiltInPosition;
  if (stage == GpuStage::Vertex && s.name == "PSIZE" && s.index == 0) return spv::BuiltInPointSize;
  if (stage == GpuStage::Pixel && s.name == "DEPTH" && s.index == 0) return spv::BuiltInFragDepth;
  return spv::BuiltInMax;
}

std::string SemanticText(const Semantic& s) { return s.name + std::to_string(s.index); }

// An interpolator as the program sees it: xk_v_<SEMANTIC><n> of its own width. Between the
// stages it travels as the vec4 xk_io_<SEMANTIC><n>, so that stages which disagree on the width
// still link, and the unwritten components read zero as they do in Direct3D.
struct Interpolator {
  std::string semantic;
  int location;
  unsigned width;
};

// These three tables are indexed by vector width, 1 to 4. A width of 2 gives "vec4(v, 0.0, 0.0)"
// when written and ".xy" when read.
const char* const kFloatTypes[] = {"", "float", "vec2", "vec3", "vec4"};
const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
const char* const kZeroPadding[] = {"", ", 0.0, 0.0, 0.0", ", 0.0, 0.0", ", 0.0", ""};

const char kVertexUniforms[] = "uniform vec2 xk_PixelOffset;\nuniform float xk_PointSize;\n";
// The alpha is rounded to a multiple of 1/255 before the comparison, so the equality tests can
// match a reference of that form: 0.5 becomes floor(128.0) / 255 = 128/255. A function value
// outside 2 to 8 passes nothing.
const char kPixelUniforms[] =
    "uniform vec4 xk_AlphaTest;\n"
    "uniform float xk_PointSprite;\n"
    "bool xk_AlphaPass(float a)\n"
    "{\n"
    "  float f = xk_AlphaTest.x;\n"
    "  float r = xk_AlphaTest.y;\n"
    "  a = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "  return f == 8.0 || (f == 2.0 && a < r) || (f == 3.0 && a == r) || (f == 4.0 && a <= r) ||\n"
    "         (f == 5.0 && a > r) || (f == 6.0 && a != r) || (f == 7.0 && a >= r);\n"
    "}\n";

// Inserts text after the "#version" line.
void InsertAfterVersion(std::string* glsl, std::string_view text) {
  const size_t eol = glsl->find('\n');
  glsl->insert(eol == std::string::npos ? glsl->size() : eol + 1, text);
}

// Inserts statements at the end of main(), which SPIRV-Cross emits last.
void InsertAtEndOfMain(std::string* glsl, std::string_view text) {
  // Each call adds just before the same closing brace, so text from later calls runs after text
  // from earlier ones.
  const size_t close = glsl->rfind('}');
  glsl->insert(close, text);
}

void InsertAtStartOfMain(std::string* glsl, std::string_view text) {
  const size_t open = glsl->find('{', glsl->find("void main()"));
  // Skips the brace and the newline behind it, so the emitted text must have nothing else on the
  // brace's line.
  glsl->insert(open + 2, text);
}

// Replaces the interface declaration of each interpolator with a private variable of its own
// width and a vec4 at its location, and returns the statements that copy between the two.
std::string WidenInterpolators(std::string* glsl, GpuStage stage, const std::vector<Interpolator>& list) {
  const bool vertex = stage == GpuStage::Vertex;
  std::string copies;
  for (const Interpolator& i : list) {
    const std::string own = "xk_v_" + i.semantic, io = "xk_io_" + i.semantic;
    // The space and the ';' make the match exact, so TEXCOORD1 does not find TEXCOORD10. The
    // declaration precedes every use, so the first hit is the declaration.
    const size_t at = glsl->find(" " + own + ";");
    const size_t start = glsl->rfind('\n', at) + 1;
    // The whole line goes, including the layout qualifier and the interpolation keywords, if
    // present; its newline stays.
    glsl->replace(start, glsl->find('\n', at) - start,
                  std::string(kFloatTypes[i.width]) + " " + own + ";\nlayout(location = " + std::to_string(i.location) +
                      (vertex ? ") out vec4 " : ") in vec4 ") + io + ";");
    if (vertex) {
      copies += "    " + io + " = vec4(" + own + kZeroPadding[i.width] + ");\n";
      continue;
    }
    std::string read = io + kSwizzles[i.width];
    // With point sprites on, TEXCOORD0 is the position within the sprite.
    if (i.semantic == "TEXCOORD0") {
      static const char* const kSprite[] = {"", "gl_PointCoord.x", "gl_PointCoord", "vec3(gl_PointCoord, 0.0)",
                                            "vec4(gl_PointCoord, 0.0, 1.0)"};
      read = "(xk_PointSprite != 0.0 ? " + std::string(kSprite[i.width]) + " : " + read + ")";
    }
    copies += "    " + own + " = " + read + ";\n";
  }
  return copies;
}

void ReplaceAll(std::string* s, size_t from, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains the searched word
  // cannot loop.
  for (size_t at = s->find(what, from); at != std::string::npos; at = s->find(what, at + with.size()))
    s->replace(at, what.size(), with);
}

// Always returns false, so callers can set the message and leave in one statement.
bool Fail(std::string* errors, std::string text) {
  *errors = std::move(text);
  return false;
}

bool CompileToSpirv(const std::string& hlsl, const std::string& entry, GpuStage stage, std::vector<uint32_t>* spirv,
                    std::string* errors) {
  const EShLanguage language = stage == GpuStage::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* text = hlsl.c_str();
  shader.setStrings(&text, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setSourceEntryPoint(entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Keeps the HLSL semantics as decorations in the SPIR-V. SpirvToGlsl reads them back and has no
  // other source for them.
  shader.setEnvTargetHlslFunctionality1();
  shader.setHlslIoMapping(true);
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  const EShMessages messages =
      EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslDX9Compatible | EShMsgHlslLegalization);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) return Fail(errors, shader.getInfoLog());
  // Declared after the shader so that it is destroyed first: the program holds a pointer to the
  // shader.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) return Fail(errors, program.getInfoLog());
  glslang::SpvOptions options;
  options.disableOptimizer = false;  // the HLSL legalisation passes run in the optimiser
  spv::SpvBuildLogger logger;
  spirv->clear();
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &logger, &options);
  // The generator returns no status, so an empty result is taken as the failure.
  if (spirv->empty()) return Fail(errors, logger.getAllMessages());
  return true;
}

// Stage and messages match the later compile, so conditionals are resolved for the same language.
// Failure shows in *errors, which the caller tests, and not in the returned text. The includer
// refuses every #include.
std::string Preprocess(const std::string& hlsl, GpuStage stage, std::string* errors) {
  const EShLanguage language = stage == GpuStage::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* text = hlsl.c_str();
  shader.setStrings(&text, 1);
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  glslang::TShader::ForbidIncluder includer;
  std::string out;
  const EShMessages messages = EShMessages(EShMsgReadHlsl | EShMsgHlslDX9Compatible);
  if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, messages, &out, includer)) {
    *errors = shader.getInfoLog();
    return {};
  }
  return out;
}

// SPIR-V to GLSL 450 with the device's names, locations and fix-ups.
bool SpirvToGlsl(std::vector<uint32_t> spirv, GpuStage stage, std::string_view constantsName, std::string* glsl,
                 std::string* errors) {
  spirv_cross::CompilerGLSL compiler(std::move(spirv));
  spirv_cross::CompilerGLSL::Options options;
  options.version = 450;
  options.es = false;
  options.enable_420pack_extension = true;
  compiler.set_common_options(options);
  spirv_cross::ShaderResources resources = compiler.get_shader_resources();
  auto semanticOf = [&](spirv_cross::ID id) {
    return ParseSemantic(compiler.get_decoration_string(id, spv::DecorationHlslSemanticGOOGLE));
  };

  for (const spirv_cross::Resource& r : resources.uniform_buffers) {
    // All register constants live in the one array the rewrite declared.
    compiler.flatten_buffer_block(r.id);
    compiler.set_name(r.base_type_id, std::string(constantsName));
  }
  std::vector<std::string> colourOutputs;
  std::vector<Interpolator> interpolators;
  unsigned vposWidth = 0;
  auto builtIn = [&](spirv_cross::ID id) { return compiler.has_decoration(id, spv::DecorationBuiltIn); };
  auto addInterpolator = [&](const spirv_cross::Resource& r, const Semantic& s, int location) {
    const spirv_cross::SPIRType& type = compiler.get_type(r.type_id);
    // The copies go through a single vec4, so matrices, arrays and integers cannot be carried.
    // This also keeps vecsize within 1 to 4 for the width tables.
    if (type.basetype != spirv_cross::SPIRType::Float || type.columns != 1 || !type.array.empty()) return false;
    compiler.set_name(r.id, "xk_v_" + SemanticText(s));
    compiler.set_decoration(r.id, spv::DecorationLocation, uint32_t(location));
    interpolators.push_back({SemanticText(s), location, type.vecsize});
    return true;
  };
  for (const spirv_cross::Resource& r : resources.stage_inputs) {
    // Variables that are built-ins already have a fixed GLSL name and need no location.
    if (builtIn(r.id)) continue;
    const Semantic s = semanticOf(r.id);
    if (stage == GpuStage::Vertex) {
      compiler.set_name(r.id, "xk_in_" + SemanticText(s));
      continue;
    }
    if (s.name == "VPOS") {
      // Read from the built-in below; this input is dropped from the text.
      compiler.set_name(r.id, "xk_VPOS");
      // Lies beyond the interpolator locations, so it cannot collide with one before the
      // declaration is erased.
      compiler.set_decoration(r.id, spv::DecorationLocation, 31);
      // Also serves as the flag that the program reads VPOS; 0 means it does not.
      vposWidth = compiler.get_type(r.type_id).vecsize;
      continue;
    }
    const int location = InterpolatorLocation(s);
    if (location < 0) return Fail(errors, "pixel input semantic " + SemanticText(s) + " cannot be interpolated");
    if (!addInterpolator(r, s, location)) return Fail(errors, "pixel input " + SemanticText(s) + " is not a float vector");
  }
  for (const spirv_cross::Resource& r : resources.stage_outputs) {
    if (builtIn(r.id)) continue;
    const Semantic s = semanticOf(r.id);
    // Must come before the location lookup: POSITION has no interpolator location and would be
    // reported as an error there.
    if (const spv::BuiltIn b = OutputBuiltIn(stage, s); b != spv::BuiltInMax) {
      compiler.set_decoration(r.id, spv::DecorationBuiltIn, b);
      continue;
    }
    if (stage == GpuStage::Pixel) {
      compiler.set_name(r.id, "xk_out_" + SemanticText(s));
      // The semantic index selects the colour attachment: COLOR1 is written to location 1.
      if (s.name == "COLOR") compiler.set_decoration(r.id, spv::DecorationLocation, s.index);
      continue;
    }
    const int location = InterpolatorLocation(s);
    if (location < 0) return Fail(errors, "vertex output semantic " + SemanticText(s) + " cannot be interpolated");
    if (!addInterpolator(r, s, location)) return Fail(errors, "vertex output " + SemanticText(s) + " is not a float vector");
    if (s.name == "COLOR") colourOutputs.push_back("xk_v_" + SemanticText(s));
  }

  // SPIRV-Cross reports what it cannot express by throwing; this turns it into the false and
  // message used everywhere else here.
  try {
    *glsl = compiler.compile();
  } catch (const spirv_cross::CompilerError& e) {
    return Fail(errors, std::string("translation to GLSL failed: ") + e.what());
  }

  const std::string copies = WidenInterpolators(glsl, stage, interpolators);
  if (stage == GpuStage::Vertex) {
    std::string tail;
    // The clamps must stand before the copies, or the unclamped colours would already be in the
    // xk_io_ outputs.
    for (const std::string& c : colourOutputs) tail += "    " + c + " = clamp(" + c + ", 0.0, 1.0);\n";
    tail += copies;
    // Without a PSIZE output, points take the device's point size state.
    if (glsl->find("gl_PointSize") == std::string::npos) tail += "    gl_PointSize = xk_PointSize;\n";
    // Scaled by w because the division by w comes later: with w = 2 and an offset of 0.01, x moves
    // by 0.02 and ends up 0.01 further after the division.
    tail += "    gl_Position.xy += xk_PixelOffset * gl_Position.w;\n";
    InsertAtEndOfMain(glsl, tail);
    InsertAfterVersion(glsl, kVertexUniforms);
    return true;
  }
  if (vposWidth) {
    // VPOS is the integer position of the pixel: the built-in less the half-pixel centre.
    static const char* const kVPos[] = {"", "(gl_FragCoord.x - 0.5)", "(gl_FragCoord.xy - vec2(0.5))",
                                        "vec3(gl_FragCoord.xy - vec2(0.5), 0.0)", "vec4(gl_FragCoord.xy - vec2(0.5), 0.0, 1.0)"};
    // Takes out the whole declaration line with its newline. The name is then left only in the
    // code from main() on, where each use becomes the expression: gl_FragCoord.x = 10.5 reads as
    // 10.
    const size_t declaration = glsl->rfind("\n", glsl->find(" xk_VPOS;"));
    glsl->erase(declaration + 1, glsl->find('\n', declaration + 1) - declaration);
    ReplaceAll(glsl, glsl->find("void main()"), "xk_VPOS", kVPos[std::min(vposWidth, 4u)]);
  }
  // The private variables hold nothing until these copies run, so they must come before the
  // program's own statements.
  InsertAtStartOfMain(glsl, copies);
  // The test needs the final colour, so it goes last in main(). A program that does not write
  // COLOR0 gets no test, since there is no alpha to compare.
  if (glsl->find("xk_out_COLOR0") != std::string::npos)
    InsertAtEndOfMain(glsl, "    if (xk_AlphaTest.z != 0.0 && !xk_AlphaPass(xk_out_COLOR0.a)) discard;\n");
  InsertAfterVersion(glsl, kPixelUniforms);
  return true;
}

// Whether the text has a function of that name (a name followed by an opening parenthesis);
// the front end would otherwise translate an empty program.
bool DefinesFunction(std::string_view text, std::string_view name) {
  auto identifier = [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; };
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    size_t next = at + name.size();
    if ((at > 0 && identifier(text[at - 1])) || (next < text.size() && identifier(text[next]))) continue;
    while (next < text.size() && std::isspace(uint8_t(text[next]))) ++next;
    if (next < text.size() && text[next] == '(') return true;
  }
  return false;
}

}  // namespace

// Only the first three characters matter and the case of the letters does not: "VS_3_0" and
// "vs_2_0" both select the vertex stage. *stage is left untouched on failure.
bool xk_Shader_StageFromProfile(std::string_view profile, GpuStage* stage) {
  if (profile.size() < 3 || profile[2] != '_') return false;
  const char a = char(std::tolower(uint8_t(profile[0]))), b = char(std::tolower(uint8_t(profile[1])));
  if (a == 'v' && b == 's') { *stage = GpuStage::Vertex; return true; }
  if (a == 'p' && b == 's') { *stage = GpuStage::Pixel; return true; }
  return false;
}

int xk_Shader_TranslateHlsl(std::string_view hlsl, std::string_view entryPoint, std::string_view profile,
                            std::string* glsl, std::string* errors) {
  glsl->clear();
  errors->clear();
  GpuStage stage;
  if (!xk_Shader_StageFromProfile(profile, &stage)) {
    *errors = "unknown profile '" + std::string(profile) + "'";
    return kGpuErrorCompile;
  }
  EnsureFrontEnd();
  const bool vertex = stage == GpuStage::Vertex;
  const std::string_view constantsName = vertex ? "xk_VSConstants" : "xk_PSConstants";
  const std::string preprocessed = Preprocess(std::string(hlsl), stage, errors);
  // An empty text could be a valid result, so the message decides.
  if (!errors->empty()) return kGpuErrorCompile;
  // Checked on the preprocessed text, where a name produced by a macro is already expanded and
  // comments are gone.
  if (!DefinesFunction(preprocessed, entryPoint)) {
    *errors = "entry point '" + std::string(entryPoint) + "' not found";
    return kGpuErrorCompile;
  }
  std::string rewritten;
  if (!xk_Shader_RewriteConstantRegisters(preprocessed, constantsName,
                                          vertex ? kGpuVertexConstantCount : kGpuPixelConstantCount, &rewritten, errors))
    return kGpuErrorCompile;
  std::vector<uint32_t> spirv;
  if (!CompileToSpirv(rewritten, std::string(entryPoint), stage, &spirv, errors)) return kGpuErrorCompile;
  if (!SpirvToGlsl(std::move(spirv), stage, constantsName, glsl, errors)) {
    // The GLSL may already be written or half edited when a later step fails, so it is cleared to
    // keep the promise of empty output.
    glsl->clear();
    return kGpuErrorCompile;
  }
  return kGpuOk;
}

// Works on the text that WidenInterpolators wrote, so the two search strings must match its format
// exactly. In "layout(location = 3) in vec4 xk_io_TEXCOORD3;" the hit is at the ')': the name is
// read after it up to the ';', and the location is the "3" before it.
bool xk_Shader_SupplyInterpolators(std::string_view pixelGlsl, std::string* vertexGlsl) {
  constexpr std::string_view kInput = ") in vec4 xk_io_", kLocation = "layout(location = ";
  std::string declarations, zeros;
  for (size_t at = pixelGlsl.find(kInput); at != std::string_view::npos; at = pixelGlsl.find(kInput, at + 1)) {
    const size_t name = at + kInput.size() - std::string_view("xk_io_").size();
    const std::string io(pixelGlsl.substr(name, pixelGlsl.find(';', name) - name));
    // The added declarations have this same form, so a second call with the same pair finds them
    // and returns false.
    if (vertexGlsl->find(" out vec4 " + io + ";") != std::string::npos) continue;
    const size_t location = pixelGlsl.rfind(kLocation, at) + kLocation.size();
    declarations += "layout(location = " + std::string(pixelGlsl.substr(location, at - location)) + ") out vec4 " + io + ";\n";
    zeros += "    " + io + " = vec4(0.0);\n";
  }
  // The vertex text has only been searched up to this point, so returning here leaves it
  // unchanged.
  if (declarations.empty()) return false;
  InsertAtEndOfMain(vertexGlsl, zeros);
  InsertAfterVersion(vertexGlsl, declarations);
  return true;
}

}  // namespace XK
