// The images' start-up and shut-down services: the engine links the image layer, so these are
// the defaults of their hooks.

#include "engine/startup/engine_hooks_local.h"

#include "engine/images/image_device.h"
#include "engine/images/image_loader.h"

namespace XK {

void xk_Engine_ImagesHooks(EngineHookFn (&hooks)[kEngineHookCount]) {
  hooks[static_cast<int>(EngineHook::ImageLoaderState)] = xk_Engine_CallService<xk_ImageLoader_Init>;
  hooks[static_cast<int>(EngineHook::ImageLoaderFallbackRelease)] = xk_Engine_CallService<xk_ImageLoader_Shutdown>;
  hooks[static_cast<int>(EngineHook::DeviceTexturesRelease)] = xk_Engine_CallService<xk_Images_ReleaseDeviceTextures>;
}

} // namespace XK
