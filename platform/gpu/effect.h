// Effects (the effect-file framework of the original platform) do not exist on this device:
// every creation reports them unavailable, so the engine takes its specified fallback paths.
#pragma once

#include <string>
#include <string_view>

namespace XK {

// Always kGpuErrorEffectsUnavailable, with the reason in *errors.
int xk_Gpu_CreateEffect(std::string_view source, std::string* errors);

}  // namespace XK
