// Effects set their device states through the display's caches, so the caches stay true for the
// draws that follow.
#include "engine/materials/effects/effect_shared_local.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

// Passes the states, textures, programs and constants that an effect sets to the engine's own
// setters instead of straight to the device. Later draws compare against those caches, so a change
// made behind them could cause a needed state to be skipped.
class EngineStates final : public IGpuEffectStates {
 public:
  void SetRenderState(GpuRenderState state, uint32_t value) override { xk_RenderState_Set(state, value); }
  void SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override {
    xk_SetSamplerState(sampler, state, value);
  }
  void SetTexture(uint32_t stage, GpuTexture texture) override { xk_SetDeviceTextureCached(stage, texture); }
  void SetVertexProgram(GpuProgram program) override { xk_SetVertexShaderCached(program); }
  void SetPixelProgram(GpuProgram program) override { xk_SetPixelShader(program); }
  void SetVertexConstants(uint32_t first, const float* data, uint32_t count) override {
    xk_SetVSConstantsCached(first, data, count);
  }
  void SetPixelConstants(uint32_t first, const float* data, uint32_t count) override {
    xk_SetPSConstantsCached(first, data, count);
  }
};

}  // namespace

// The object has no data of its own, and the caller owns the one returned.
std::unique_ptr<IGpuEffectStates> xk_Effect_CreateEngineStates() { return std::make_unique<EngineStates>(); }

}  // namespace XK
