// Effect files: any text through the effect reader, the program text it would compile, and the
// effect built without a device from what reads when it has no programs (its values and pool).
// Programs are not translated here: the HLSL front end underneath has crashes of its own on
// malformed function bodies, which are not this reader's. Whatever the bytes, the reader returns
// with a reason or a description.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/gpu/effect/effect.h"
#include "platform/gpu/effect/effect_local.h"
#include "platform/gpu/tests/effect_probe.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  XK::Fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<XK::GpuEffectMacro> macros = {{"DEBUG_SAFE_VS_3_0", "vs_3_0"}, {"DEBUG_SAFE_PS_3_0", "ps_3_0"}};
  XK::GpuEffectDescription description;
  std::string error;
  if (!XK::xk_Effect_Parse(text, macros, &description, &error)) return 0;
  XK::xk_Effect_ProgramText(description, macros);
  if (!description.programs.empty()) return 0;
  XK::GpuEffectPool pool;
  XK::GpuEffectOptions options;
  options.macros = macros;
  options.pool = &pool;
  int result = 0;
  if (auto effect = XK::GpuEffect::Create(nullptr, text, options, &result, &error)) {
    for (uint32_t i = 0; i < effect->ParameterCount(); ++i) {
      const XK::GpuEffectHandle h = effect->GetParameter(i);
      float values[64] = {};
      effect->SetFloatArray(h, values, 64);
      XK::GpuEffectProbe::GetFloatArray(*effect, h, values, 16);
    }
  }
  return 0;
}
