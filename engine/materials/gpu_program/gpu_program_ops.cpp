// The built-in operations of the program builder and the code they write.
#include "engine/materials/gpu_program/gpu_program.h"
#include "engine/materials/gpu_program/shader_clump.h"

namespace XK {
namespace {

// Defines the built-in operations' sockets and writes the HLSL expression for each from the links
// that feed them. A WriteCode method finds its links by target socket name, turns their sources
// into text with Operand, and joins the pieces in the operation's own string. It returns a
// reference to that string, so the next call on the same object overwrites the earlier result. The
// lookups by name serve the graph's variables as well, and a missing name gives null.
const GPUProgramLinkSocket* FindSocket(const std::vector<std::unique_ptr<GPUProgramLinkSocket>>& sockets,
                                       const std::string& name) {
  for (const auto& s : sockets)
    if (s->name == name) return s.get();
  return nullptr;
}

// The first link with this target wins; links without a target are passed over.
const GPUProgramLink* LinkInto(const std::vector<GPUProgramLink>& links, const std::string& name) {
  for (const GPUProgramLink& l : links)
    if (l.target && l.target->name == name) return &l;
  return nullptr;
}

// What a link reads: a clump instance's member, a constant's text, or the source socket's name.
std::string Operand(const GPUProgramLink* link) {
  // A missing link becomes empty text rather than an error, so WriteCode has to check the inputs
  // it cannot do without.
  if (!link || !link->source) return {};
  IGPUProgramLanguage* language = IGPUProgramLanguage::Instance();
  if (link->sourceInstance && link->sourceInstance->clump && language)
    return language->SocketReference(
        language->InstanceName(link->sourceInstance->clump->GetName(), link->sourceInstance->index), link->source->name);
  // A constant is written out as its value, such as "float2(1, 2)". If its text is invalid, the
  // operand is empty and the error message is dropped.
  if (const auto* constant = dynamic_cast<const GPUProgramConstant*>(link->sourceChunk); constant && language) {
    std::string text, error;
    return language->ConstantText(*constant, &text, &error) ? text : std::string();
  }
  return link->source->name;
}

// A string object rather than a literal, because GetName returns a reference that must outlive the
// call.
const std::string kUnnamedSpecialOp = "You need to implement the special op get name function";

}  // namespace

const GPUProgramLinkSocket* IGPUProgramOperation::FindInput(const std::string& name) const { return FindSocket(m_inputs, name); }
const GPUProgramLinkSocket* IGPUProgramOperation::FindOutput(const std::string& name) const { return FindSocket(m_outputs, name); }

const GPUProgramLink* GPUProgramGraph::FindVariable(const std::string& targetName) const { return LinkInto(variables, targetName); }

std::string IGPUProgramStandardDataType::TypeName() const {
  std::string name = m_base;
  // With base "float", 1 by 1 stays "float", 4 by 1 becomes "float4" and 4 by 4 becomes
  // "float4x4". One row with three columns gives "float1x3", as the row count is written whenever
  // either dimension exceeds 1.
  if (!m_dimensioned || (m_rows <= 1 && m_columns <= 1)) return name;
  name += std::to_string(m_rows);
  if (m_columns > 1) name += "x" + std::to_string(m_columns);
  return name;
}

GPUProgramTextureLookup::GPUProgramTextureLookup(GPUProgramContext* owner, int dimension, bool projective)
    : GPUProgramSpecialOp(owner), m_dimension(dimension), m_projective(projective) {
  static const char* const kNames[] = {"texture_lookup_1d", "texture_lookup_2d", "texture_lookup_3d", "texture_lookup_cube"};
  // A dimension outside 1 to 4 takes the 2D name, which keeps the index inside the table.
  m_name = kNames[(dimension >= 1 && dimension <= 4 ? dimension : 2) - 1];
  SetUpSockets();
}

void GPUProgramTextureLookup::SetUpSockets() {
  // Cleared first so that calling this again does not double the sockets.
  m_inputs.clear();
  m_outputs.clear();
  AddInput("sampler", "SAMPLER");
  AddInput("texture", "TEXTURE");
  AddInput("tex_coords", "ANY");
  // These six may stay unlinked; WriteCode picks the form of the lookup by which of them are
  // present.
  for (const char* optional : {"offset", "bias", "comparison", "ddx", "ddy", "level"}) AddInput(optional, "ANY", true);
  AddOutput("result", "FLOAT 4");
}

const std::string& HLSL_and_CG_GPUProgramTextureLookup::WriteCode(const std::vector<GPUProgramLink>& inputs) {
  m_code.clear();
  const GPUProgramLink* sampler = LinkInto(inputs, "sampler");
  const GPUProgramLink* coords = LinkInto(inputs, "tex_coords");
  // Without a sampler or coordinates the code stays empty, which is how a caller can tell that
  // nothing was written.
  if (!sampler || !coords) return m_code;
  static const char* const kFunctions[] = {"tex1D", "tex2D", "tex3D", "texCUBE"};
  const std::string function = kFunctions[(m_dimension >= 1 && m_dimension <= 4 ? m_dimension : 2) - 1];
  const GPUProgramLink* ddx = LinkInto(inputs, "ddx");
  const GPUProgramLink* ddy = LinkInto(inputs, "ddy");
  const GPUProgramLink* level = LinkInto(inputs, "level");
  const GPUProgramLink* bias = LinkInto(inputs, "bias");
  const std::string s = Operand(sampler), uv = Operand(coords);
  // Fills the coordinates up to three components, leaving the fourth for the level or bias: in 2D
  // the argument is "float4( uv, 0.0, level )", in 1D "float4( uv, 0.0, 0.0, level )". Cube and 3D
  // coordinates already have three.
  const std::string padding = m_dimension == 1 ? ", 0.0, 0.0, " : m_dimension == 2 ? ", 0.0, " : ", ";
  // Gradients come first and count only as a pair; a lone ddx falls through to the forms below. A
  // projective lookup in turn ignores level and bias, and level wins over bias.
  if (ddx && ddy) {
    m_code = function + "grad( " + s + ", " + uv + ", " + Operand(ddx) + ", " + Operand(ddy) + " )";
  } else if (m_projective) {
    m_code = function + "proj( " + s + ", " + uv + " )";
  } else if (level || bias) {
    // The level or bias goes in the fourth component; both parentheses are closed.
    m_code = function + (level ? "lod( " : "bias( ") + s + ", float4( " + uv + padding + Operand(level ? level : bias) + " ) )";
  } else if (!LinkInto(inputs, "offset") && !LinkInto(inputs, "comparison")) {
    // A linked offset or comparison has no form here, so the code stays empty instead of dropping
    // that input.
    m_code = function + "( " + s + ", " + uv + " )";
  }
  return m_code;
}

HLSL_and_CG_GPUProgram_2InputSpecialOp::HLSL_and_CG_GPUProgram_2InputSpecialOp(GPUProgramContext* owner,
                                                                               std::string operatorText, std::string name)
    : GPUProgramSpecialOp(owner, std::move(name)), m_operator(std::move(operatorText)) {
  SetUpSockets();
}

const std::string& HLSL_and_CG_GPUProgram_2InputSpecialOp::GetName() const {
  // An operation without a name reports this message as its name.
  return m_name.empty() ? kUnnamedSpecialOp : m_name;
}

void HLSL_and_CG_GPUProgram_2InputSpecialOp::SetUpSockets() {
  m_inputs.clear();
  m_outputs.clear();
  AddInput("lhs", "ANY");
  AddInput("rhs", "ANY");
  // The result takes the type of the left operand, so the order of the operands matters for typing
  // too.
  AddOutput("result", "TYPE_OF lhs");
}

const std::string& HLSL_and_CG_GPUProgram_2InputSpecialOp::WriteCode(const std::vector<GPUProgramLink>& inputs) {
  // No brackets are added, since Operand yields a reference, a constructor or a plain name. An
  // unlinked side is left blank.
  m_code = Operand(LinkInto(inputs, "lhs")) + m_operator + Operand(LinkInto(inputs, "rhs"));
  return m_code;
}

HLSL_and_CG_GPUProgram_ModifierSpecialOp::HLSL_and_CG_GPUProgram_ModifierSpecialOp(GPUProgramContext* owner,
                                                                                   std::string operatorText, std::string name)
    : GPUProgramSpecialOp(owner, std::move(name)), m_operator(std::move(operatorText)) {
  SetUpSockets();
}

const std::string& HLSL_and_CG_GPUProgram_ModifierSpecialOp::GetName() const {
  return m_name.empty() ? kUnnamedSpecialOp : m_name;
}

void HLSL_and_CG_GPUProgram_ModifierSpecialOp::SetUpSockets() {
  m_inputs.clear();
  m_outputs.clear();
  AddInput("val", "ANY");
  // The result has the same type as the single input.
  AddOutput("result", "TYPE_OF val");
}

const std::string& HLSL_and_CG_GPUProgram_ModifierSpecialOp::WriteCode(const std::vector<GPUProgramLink>& inputs) {
  // The operator is put in front of the operand, with no space between them.
  m_code = m_operator + Operand(LinkInto(inputs, "val"));
  return m_code;
}

}  // namespace XK
