// The effect layer's own parts: the tokens of an effect file, what the reader makes of it, the
// state names it knows and the program text it hands the translator.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gpu/effect/effect.h"

namespace XK {

// Effect keywords and state names compare without regard to case.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

enum class EffectTokenKind { Identifier, Number, String, Punct, End };

struct EffectToken {
  EffectTokenKind kind;
  std::string_view text;
  uint32_t line;
  size_t offset;  // in the text, for the code kept as it stands
};

// Splits the text; comments are dropped. False with the reason (and line) for a character that
// starts no token, an unterminated comment or string, or a preprocessor directive.
bool xk_Effect_Tokenise(std::string_view text, std::vector<EffectToken>* tokens, std::string* error);

// The value of a parameter: its registers (four floats each) in the layout the programs read,
// its texture, or its text.
struct GpuEffectValue {
  GpuEffectParamDesc desc;
  bool rowMajor = false;
  std::vector<float> registers;
  GpuTexture texture;
  std::string text;
};

struct EffectAnnotation {
  GpuEffectParamType type = GpuEffectParamType::Void;
  std::string name;
  std::string value;
};

struct EffectSampler {
  std::string texture;  // the texture parameter it reads
  std::string hlslType; // sampler, sampler2D, samplerCUBE ...
  std::vector<std::pair<GpuSamplerState, uint32_t>> states;
  uint32_t registerIndex = 0;
};

struct EffectParameter {
  GpuEffectParamDesc desc;
  bool rowMajor = false;
  std::string hlslType;             // the declared type word
  std::vector<EffectAnnotation> annotations;
  std::vector<float> initial;       // initial values in setter order; empty: zeros
  std::string initialText;          // of a string
  uint32_t firstRegister = 0, registerCount = 0;  // numeric parameters
  EffectSampler sampler;            // sampler parameters
};

struct EffectStateAssignment {
  GpuRenderState state;
  uint32_t value;
};

struct EffectProgram {
  bool pixel = false;
  std::string profile;
  std::string entry;
};

struct EffectPass {
  std::string name;
  std::vector<EffectAnnotation> annotations;
  std::vector<EffectStateAssignment> states;
  int vertexProgram = -1;  // index into the programs; -1 keeps the device's
  int pixelProgram = -1;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectAnnotation> annotations;
  std::vector<EffectPass> passes;
};

struct GpuEffectDescription {
  std::vector<EffectParameter> parameters;
  std::vector<EffectTechnique> techniques;
  std::vector<EffectProgram> programs;
  std::string code;  // structures, functions and static globals, as written
  uint32_t registerCount = 0;
  uint32_t samplerCount = 0;
};

// Limits of what an effect may declare: the pixel stage's register file and sampler count.
inline constexpr uint32_t kEffectMaxRegisters = kGpuPixelConstantCount;
inline constexpr uint32_t kEffectMaxSamplers = kGpuSamplerCount;
inline constexpr uint32_t kEffectMaxArrayElements = kEffectMaxRegisters;

// Reads an effect. False with the reason and its line.
bool xk_Effect_Parse(std::string_view text, const std::vector<GpuEffectMacro>& macros, GpuEffectDescription* out,
                     std::string* error);

// Render states a pass may assign, by name (any case); false for a name or value the layer does
// not know.
bool xk_Effect_RenderState(std::string_view name, std::string_view value, EffectStateAssignment* out);
bool xk_Effect_SamplerState(std::string_view name, std::string_view value, GpuSamplerState* state, uint32_t* out);

// The HLSL text every program of the effect is compiled from.
std::string xk_Effect_ProgramText(const GpuEffectDescription& description, const std::vector<GpuEffectMacro>& macros);

// Registers and value layout of numeric parameters.
uint32_t xk_Effect_RegisterCount(const GpuEffectParamDesc& desc, bool rowMajor);
// Whether count values given in setter order fit a numeric parameter.
bool xk_Effect_ValuesFit(const GpuEffectParamDesc& desc, uint32_t count);
// Where value i (in setter order) of a numeric parameter lives in its registers: the index of
// the float, four to a register.
uint32_t xk_Effect_ValueSlot(const GpuEffectValue& value, uint32_t i);
// Stores count values given in setter order into the registers; false when they do not fit.
bool xk_Effect_StoreValues(GpuEffectValue* value, const float* values, uint32_t count);

}  // namespace XK
