/*
 * Refuses every effect request by filling the error text and returning one fixed code.
 */
#include "platform/gpu/effect.h"

#include "platform/gpu/gpu_types.h"

namespace XK {

int xk_Gpu_CreateEffect(std::string_view, std::string* errors) {
  *errors = "effects are not available on this device";
  return kGpuErrorEffectsUnavailable;
}

}  // namespace XK
