// The HLSL language object of the program builder, and the builder's start-up and shut-down.
#include <cstdlib>
#include <sstream>

#include "engine/materials/gpu_program/gpu_program.h"
#include "engine/materials/gpu_program/shader_clump.h"

namespace XK {
namespace {

// Writes the HLSL text for the pieces of a generated program: constants, parameter lists,
// structures, names and the output function's body. Socket types arrive as text such as "FLOAT 4";
// ParseDataType turns them into type objects, which then write their own declarations. The naming
// methods are shared by the code that declares things and the code that refers to them, so both
// sides must go through them. One global builder owns the language, its context and the scratch
// data, and exists from start-up to shut-down.
std::unique_ptr<GPUProgramBuilder> g_builder;

// Splits on whitespace and yields no empty words, so blank text gives an empty list.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A count word of a data type: 1 to 4.
bool Dimension(const std::string& word, int* out) {
  // Exactly one digit is accepted, so "0", "5" and "10" fail and leave the output as it was.
  if (word.size() != 1 || word[0] < '1' || word[0] > '4') return false;
  *out = word[0] - '0';
  return true;
}

}  // namespace

std::string HLSL_and_CG_GPUProgramLanguage::InstanceMemberName(const IShaderChunk& chunk, int index,
                                                               const std::string& suffix) const {
  // Chunk "noise" with index 2 and suffix "result" gives "noise_2_result".
  return chunk.GetName() + "_" + std::to_string(index) + "_" + suffix;
}

bool HLSL_and_CG_GPUProgramLanguage::ConstantText(const GPUProgramConstant& constant, std::string* out,
                                                  std::string* error) const {
  return ConstantTextByKind(constant.kind, constant.count, constant.values, out, error);
}

bool HLSL_and_CG_GPUProgramLanguage::ConstantTextByKind(const std::string& kind, int count, const std::string& values,
                                                        std::string* out, std::string* error) const {
  // Cleared first and filled only at the very end, so a failed call leaves the output empty and
  // the reason in `error`.
  out->clear();
  if (kind.empty()) { *error = "Constant info does not contain a valid type"; return false; }
  if (kind != "float" && kind != "double" && kind != "int" && kind != "bool") {
    *error = "Constant info contains an unknown type";
    return false;
  }
  std::string list = values;
  // Commas and spaces separate values equally, and empty entries vanish: "1,,2" holds two values.
  for (char& c : list) if (c == ',') c = ' ';
  const std::vector<std::string> words = Words(list);
  // A count of zero or less accepts however many values there are; a positive count has to match
  // exactly.
  if (words.empty() || (count > 0 && int(words.size()) != count)) { *error = "invalid data found in values string"; return false; }
  // The number of values sets the width: kind "float" with "1, 0.5, 0" becomes "float3(1, 0.5,
  // 0)", while a single value gets no digit, as in "float(1)".
  std::string text = kind + (words.size() >= 2 ? std::to_string(words.size()) : "") + "(";
  for (size_t i = 0; i < words.size(); ++i) {
    const char* w = words[i].c_str();
    char* end = nullptr;
    if (kind == "int") {
      const long v = std::strtol(w, &end, 10);
      // Text left over after the number rejects the word, so "1.5" is no int. What passes is
      // written back from the parsed value, which turns "007" into 7.
      if (*end) { *error = "invalid data found in values string"; return false; }
      text += (i ? ", " : "") + std::to_string(v);
      continue;
    }
    if (kind != "bool") {
      std::strtod(w, &end);
      // One trailing "f" is allowed: "0.5f" passes and "0.5ff" does not.
      if (*end && std::string(end) != "f") { *error = "invalid data found in values string"; return false; }
    } else if (words[i] != "true" && words[i] != "false" && words[i] != "0" && words[i] != "1") {
      *error = "invalid data found in values string";
      return false;
    }
    text += (i ? ", " : "") + words[i];  // as written
  }
  *out = text + ")";
  return true;
}

std::string HLSL_and_CG_GPUProgramLanguage::SocketReference(const std::string& instanceName,
                                                            const std::string& socketName) const {
  // An empty instance name means the socket is in scope by itself and needs no prefix.
  return instanceName.empty() ? socketName : instanceName + "." + socketName;
}

bool HLSL_and_CG_GPUProgramLanguage::ParseDataType(const std::string& text, std::unique_ptr<IGPUProgramDataType>* out) const {
  out->reset();
  const std::vector<std::string> w = Words(text);
  if (w.empty()) return false;
  // "ANY" succeeds but leaves the type null, so callers have to test both the result and the
  // pointer before using it.
  if (w[0] == "ANY" && w.size() == 1) return true;
  if ((w[0] == "TEXTURE" || w[0] == "SAMPLER") && w.size() == 1) {
    if (w[0] == "TEXTURE") *out = std::make_unique<HLSL_and_CG_TypeTexture>();
    else *out = std::make_unique<HLSL_and_CG_TypeSampler>();
    return true;
  }
  int rows = 1, columns = 1;
  // Missing dimensions stay 1: "FLOAT 4" has 4 rows and 1 column, "FLOAT 4 4" has 4 of each.
  // "FLOAT 5" fails, and so does "FLOAT4", whose joined word matches no type name below.
  if (w.size() > 3 || (w.size() >= 2 && !Dimension(w[1], &rows)) || (w.size() == 3 && !Dimension(w[2], &columns))) return false;
  if (w[0] == "FLOAT") *out = std::make_unique<HLSL_and_CG_TypeFloat>(rows, columns);
  else if (w[0] == "HALF") *out = std::make_unique<HLSL_and_CG_TypeHalf>(rows, columns);
  else if (w[0] == "INT") *out = std::make_unique<HLSL_and_CG_TypeInt>(rows, columns);
  else if (w[0] == "BOOL") *out = std::make_unique<HLSL_and_CG_TypeBool>(rows, columns);
  return *out != nullptr;
}

std::string HLSL_and_CG_GPUProgramLanguage::ClumpInputs(const GPUProgramClump& clump) const {
  std::string list;
  for (const auto& input : clump.Inputs()) {
    std::unique_ptr<IGPUProgramDataType> type;
    // Text that does not parse falls back to float4, and so does "ANY". A "TYPE_OF x" type takes
    // the same path, since "x" is not a dimension; it is not resolved here.
    const std::string declaration =
        ParseDataType(input->type, &type) && type ? type->Declaration(input->name) : "float4 " + input->name;
    list += (list.empty() ? "" : ", ") + declaration;
  }
  return list;
}

std::string HLSL_and_CG_GPUProgramLanguage::OperationInstanceName(const IShaderChunk& operation, int index) const {
  // Special operations carry no index. An ordinary one named "blur" with index 3 becomes
  // "op_blur_3".
  return "op_" + operation.GetName() + (operation.IsSpecial() ? "" : "_" + std::to_string(index));
}

std::string HLSL_and_CG_GPUProgramLanguage::InstanceName(const std::string& name, int index) const {
  // Operand in the operations file builds its references with this method too, so a changed
  // pattern reaches both.
  return name + "_instance_" + std::to_string(index);
}

std::string HLSL_and_CG_GPUProgramLanguage::ResultStructForChunk(const IShaderChunk& chunk) const {
  return "struct " + chunk.GetName() + "_resultStruct\n{\n\tfloat4 result;\n};\n";
}

std::string HLSL_and_CG_GPUProgramLanguage::OutputFunctionBody(const GPUProgramGraph& graph) const {
  // Without a clump the structure is simply called "result".
  const std::string structName = graph.clump ? ResultStructName(graph.clump->GetName()) : "result";
  std::string body = "\t// Declare an instance of the output structure that will be filled with values and returned.\n";
  body += "\t" + structName + " Out;\n";
  for (const GPUProgramLink& link : graph.variables) {
    // Only links that end in an output and have a source produce an assignment; the others are
    // skipped without an error.
    if (!link.target || link.target->input || !link.source) continue;
    std::string source = link.source->name;
    // A value from another clump is read through that clump's instance, giving for example
    // "Out.color = noise_instance_0.result;".
    if (link.sourceInstance && link.sourceInstance->clump)
      source = InstanceName(link.sourceInstance->clump->GetName(), link.sourceInstance->index) + "." + source;
    body += "\tOut." + link.target->name + " = " + source + ";\n";
  }
  body += "\t// return the output structure.\n";
  body += "\treturn Out;\n";
  return body;
}

std::string HLSL_and_CG_GPUProgramLanguage::StructureDeclaration(
    const std::string& name, const std::vector<std::unique_ptr<GPUProgramLinkSocket>>& members) const {
  std::string text = "struct " + name + "\n{\n";
  for (const auto& m : members) {
    std::unique_ptr<IGPUProgramDataType> type;
    // Uses the same float4 fallback as ClumpInputs, so a socket is declared alike as a parameter
    // and as a member.
    text += "\t" + (ParseDataType(m->type, &type) && type ? type->Declaration(m->name) : "float4 " + m->name) + ";\n";
  }
  return text + "};\n";
}

void HLSL_and_CG_GPUProgramLanguage::RegisterBuiltInOperations() {
  // The operations keep working with this context, so it has to be set before registration.
  // Registering again replaces the entries under the same keys.
  GPUProgramContext* c = m_context;
  m_operations["*add*"] = std::make_unique<HLSL_and_CG_GPUProgramOpAdd>(c);
  m_operations["*sub*"] = std::make_unique<HLSL_and_CG_GPUProgramOpSub>(c);
  m_operations["*mul*"] = std::make_unique<HLSL_and_CG_GPUProgramOpMul>(c);
  m_operations["*div*"] = std::make_unique<HLSL_and_CG_GPUProgramOpDiv>(c);
  m_operations["*add_equals*"] = std::make_unique<HLSL_and_CG_GPUProgramOpAddEquals>(c);
  m_operations["*sub_equals*"] = std::make_unique<HLSL_and_CG_GPUProgramOpSubEquals>(c);
  m_operations["*mul_equals*"] = std::make_unique<HLSL_and_CG_GPUProgramOpMulEquals>(c);
  m_operations["*div_equals*"] = std::make_unique<HLSL_and_CG_GPUProgramOpDivEquals>(c);
  // The second argument is the lookup's dimension, with 4 standing for a cube map.
  m_operations["*texture_lookup_1d*"] = std::make_unique<HLSL_and_CG_GPUProgramTextureLookup>(c, 1);
  m_operations["*texture_lookup_2d*"] = std::make_unique<HLSL_and_CG_GPUProgramTextureLookup>(c, 2);
  m_operations["*texture_lookup_3d*"] = std::make_unique<HLSL_and_CG_GPUProgramTextureLookup>(c, 3);
  m_operations["*texture_lookup_cube*"] = std::make_unique<HLSL_and_CG_GPUProgramTextureLookup>(c, 4);
}

void xk_GPUProgram_Startup() {
  // A repeated start keeps the existing builder and whatever it holds.
  if (g_builder) return;
  auto builder = std::make_unique<GPUProgramBuilder>();
  builder->context = std::make_unique<GPUProgramContext>();
  builder->language = std::make_unique<HLSL_and_CG_GPUProgramLanguage>(builder->context.get());
  // The context and the language refer to each other, so the context is created first and receives
  // its pointer back once the language exists.
  builder->context->language = builder->language.get();
  builder->scratch = std::make_unique<GPUProgramScratch>();
  builder->language->RegisterBuiltInOperations();
  // Published only when complete: until this line xk_GPUProgram_Builder still returns null, and an
  // exception on the way leaves no half-built global behind.
  g_builder = std::move(builder);
}

void xk_GPUProgram_Shutdown() {
  if (!g_builder) return;
  // The language goes first, while the context it was given is still alive; the last reset frees
  // the context. Afterwards a new start-up is possible.
  g_builder->language.reset();
  g_builder->scratch.reset();
  g_builder.reset();
}

// Null before start-up and after shut-down. The caller gets a borrowed pointer and must not delete
// it.
GPUProgramBuilder* xk_GPUProgram_Builder() { return g_builder.get(); }

}  // namespace XK
