// Texture files (XK_FUZZ_IMAGE_MAP 0) and image maps (1) read from memory onto the null device;
// whatever the bytes, the reader returns and leaves no image behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/image_map.h"
#include "engine/images/texture_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/null/null_device.h"

namespace {

std::unique_ptr<XK::IGpuSystem> g_system;
std::unique_ptr<XK::IGpuDevice> g_device;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  XK::Fuzz::Init();
  g_system = XK::xk_Gpu_CreateNullSystem();
  XK::GpuPresentParameters params{};
  params.backBufferWidth = params.backBufferHeight = 16;
  params.backBufferFormat = XK::GpuFormat::A8R8G8B8;
  params.windowed = true;
  int result = 0;
  g_device = g_system->CreateDevice(params, &result);
  xk_D3DDevice_Set(g_system.get(), g_device.get());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if XK_FUZZ_IMAGE_MAP
  xk_Image_Release(xk_ImageMap_Parse(data, size, "FUZZ"));
#else
  xkImage* image = xk_Image_NewRecord("FUZZ");
  xk_Texture_ReadFromMemory(image, data, size);
  xk_Image_Release(image);
#endif
  if (xk_Images_LiveCount() != 0) std::abort();
  return 0;
}
