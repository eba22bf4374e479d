// The state names and values a pass or a sampler_state block may assign.
#include <cstdlib>
#include <cstring>

#include "platform/gpu/effect/effect_local.h"

namespace XK {
namespace {


struct Named {
  const char* name;
  uint32_t value;
};

// Selects the name table that Value searches. Number has no table, so it takes numerals only.
enum class Kind { Bool, Number, Blend, Compare, Cull, Fill, BlendOp, Address, Filter };

constexpr Named kBools[] = {{"true", 1}, {"false", 0}};
// Values here and in the tables below match the Direct3D 9 enumerations, so they must not be
// renumbered. Blend values 12 and 13 have no name here.
constexpr Named kBlends[] = {{"Zero", 1},         {"One", 2},           {"SrcColor", 3},     {"InvSrcColor", 4},
                             {"SrcAlpha", 5},     {"InvSrcAlpha", 6},   {"DestAlpha", 7},    {"InvDestAlpha", 8},
                             {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BlendFactor", 14},
                             {"InvBlendFactor", 15}};
constexpr Named kCompares[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                               {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
constexpr Named kCulls[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
constexpr Named kFills[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
constexpr Named kBlendOps[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
constexpr Named kAddresses[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
// The same word can differ by kind: "None" is 0 for a filter but 1 for culling, which is why the
// tables are kept apart.
constexpr Named kFilters[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};

// N is deduced from the array, so a table can gain rows without a count to update. A miss leaves
// out untouched.
template <size_t N>
bool Lookup(const Named (&table)[N], std::string_view value, uint32_t* out) {
  for (const Named& n : table)
    if (EqualNoCase(n.name, value)) { *out = n.value; return true; }
  return false;
}

// Numerals are tried first and are accepted for every kind without a range check, so a cull mode
// of "2" gives the same result as "CW". Text that starts with neither a digit nor a minus sign
// goes to the table of its kind.
bool Value(Kind kind, std::string_view value, uint32_t* out) {
  if (!value.empty() && (std::isdigit(uint8_t(value[0])) || value[0] == '-')) {
    const std::string s(value);
    char* end = nullptr;
    // Base 0 also takes hexadecimal and octal: "0x0F" gives 15 and "010" gives 8.
    const long n = std::strtol(s.c_str(), &end, 0);
    // The whole text must be consumed, so "12abc" fails, as does a lone "-", where strtol converts
    // nothing and leaves end at the start.
    if (*end) return false;
    *out = uint32_t(n);
    // A negative numeral wraps to unsigned, so "-1" is stored with all 32 bits set.
    return true;
  }
  switch (kind) {
    case Kind::Bool: return Lookup(kBools, value, out);
    case Kind::Number: return false;
    case Kind::Blend: return Lookup(kBlends, value, out);
    case Kind::Compare: return Lookup(kCompares, value, out);
    case Kind::Cull: return Lookup(kCulls, value, out);
    case Kind::Fill: return Lookup(kFills, value, out);
    case Kind::BlendOp: return Lookup(kBlendOps, value, out);
    case Kind::Address: return Lookup(kAddresses, value, out);
    case Kind::Filter: return Lookup(kFilters, value, out);
  }
  // Each enumerator returns above, so this is reached only by a value outside the enum.
  return false;
}

// The kind decides how the text assigned to the state is parsed.
struct RenderStateName {
  const char* name;
  GpuRenderState state;
  Kind kind;
};

// A state can be assigned by name only if it has a row here. The names are distinct, so row order
// does not affect the result.
constexpr RenderStateName kRenderStates[] = {
    {"ZEnable", GpuRenderState::ZEnable, Kind::Bool},
    {"ZWriteEnable", GpuRenderState::ZWriteEnable, Kind::Bool},
    {"ZFunc", GpuRenderState::ZFunc, Kind::Compare},
    {"FillMode", GpuRenderState::FillMode, Kind::Fill},
    {"CullMode", GpuRenderState::CullMode, Kind::Cull},
    {"AlphaTestEnable", GpuRenderState::AlphaTestEnable, Kind::Bool},
    {"AlphaRef", GpuRenderState::AlphaRef, Kind::Number},
    {"AlphaFunc", GpuRenderState::AlphaFunc, Kind::Compare},
    {"AlphaBlendEnable", GpuRenderState::AlphaBlendEnable, Kind::Bool},
    {"SrcBlend", GpuRenderState::SrcBlend, Kind::Blend},
    {"DestBlend", GpuRenderState::DestBlend, Kind::Blend},
    {"BlendOp", GpuRenderState::BlendOp, Kind::BlendOp},
    {"SeparateAlphaBlendEnable", GpuRenderState::SeparateAlphaBlendEnable, Kind::Bool},
    {"SrcBlendAlpha", GpuRenderState::SrcBlendAlpha, Kind::Blend},
    {"DestBlendAlpha", GpuRenderState::DestBlendAlpha, Kind::Blend},
    {"BlendOpAlpha", GpuRenderState::BlendOpAlpha, Kind::BlendOp},
    {"ColorWriteEnable", GpuRenderState::ColorWriteEnable, Kind::Number},
    {"StencilEnable", GpuRenderState::StencilEnable, Kind::Bool},
    {"StencilFunc", GpuRenderState::StencilFunc, Kind::Compare},
    {"StencilRef", GpuRenderState::StencilRef, Kind::Number},
    {"StencilMask", GpuRenderState::StencilMask, Kind::Number},
    {"StencilWriteMask", GpuRenderState::StencilWriteMask, Kind::Number},
    {"DepthBias", GpuRenderState::DepthBias, Kind::Number},
    {"SlopeScaleDepthBias", GpuRenderState::SlopeScaleDepthBias, Kind::Number},
};

struct SamplerStateName {
  const char* name;
  GpuSamplerState state;
  Kind kind;
};

// Searched separately from the render states, so a sampler state name is not accepted as a render
// state or the reverse.
constexpr SamplerStateName kSamplerStates[] = {
    {"AddressU", GpuSamplerState::AddressU, Kind::Address},   {"AddressV", GpuSamplerState::AddressV, Kind::Address},
    {"AddressW", GpuSamplerState::AddressW, Kind::Address},   {"MagFilter", GpuSamplerState::MagFilter, Kind::Filter},
    {"MinFilter", GpuSamplerState::MinFilter, Kind::Filter},  {"MipFilter", GpuSamplerState::MipFilter, Kind::Filter},
    {"MaxAnisotropy", GpuSamplerState::MaxAnisotropy, Kind::Number},
    {"MaxMipLevel", GpuSamplerState::MaxMipLevel, Kind::Number},
    {"BorderColor", GpuSamplerState::BorderColor, Kind::Number},
};

}  // namespace

// False covers both an unknown name and a bad value, and the caller cannot tell them apart from
// the result. With a bad value out->state has already been set while out->value has not, so out is
// meaningful only after true.
bool xk_Effect_RenderState(std::string_view name, std::string_view value, EffectStateAssignment* out) {
  for (const RenderStateName& s : kRenderStates) {
    if (!EqualNoCase(s.name, name)) continue;
    out->state = s.state;
    return Value(s.kind, value, &out->value);
  }
  return false;
}

// Follows the same contract as xk_Effect_RenderState: state is written as soon as the name
// matches, out only once the value parses.
bool xk_Effect_SamplerState(std::string_view name, std::string_view value, GpuSamplerState* state, uint32_t* out) {
  for (const SamplerStateName& s : kSamplerStates) {
    if (!EqualNoCase(s.name, name)) continue;
    *state = s.state;
    return Value(s.kind, value, out);
  }
  return false;
}

}  // namespace XK
