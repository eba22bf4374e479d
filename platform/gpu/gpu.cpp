/*
 * Routes system creation to a backend; the null one ignores the presentation and leaves *result at
 * kGpuOk.
 */
#include "platform/gpu/gpu.h"

#include "platform/gpu/gl/gl_system.h"
#include "platform/gpu/null/null_device.h"

namespace XK {

std::unique_ptr<IGpuSystem> xk_Gpu_CreateSystem(GpuBackend backend, GpuPresentation presentation, int* result) {
  *result = kGpuOk;
  if (backend == GpuBackend::Null) return xk_Gpu_CreateNullSystem();
  return xk_Gpu_CreateGlSystem(presentation, result);
}

}  // namespace XK
