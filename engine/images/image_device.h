#pragma once
// Device objects of images: the display device images are made on, texture creation per image
// class, upload of CPU-written images, mip regeneration, and device loss.
//
// The display layer (above this one) hands the device over with xk_D3DDevice_Set when it has made
// it and takes it back (null) before it destroys it; without a device, image functions that need
// one return error 5. Every device call here is made under the engine's render lock, from
// whichever thread (loading, loader or main).
//
// Image classes and their objects: a render target has a one-level texture (and its level-0
// surface for two-dimensional targets); a depth image a one-level depth texture and its surface;
// a managed image a texture with a full chain (or one level); a CPU-writable image a staging
// texture of its staging format, or a scratch plain surface when no texture of that format can be
// made, until it is uploaded; a CPU image keeps its pixels in memory and has no device objects.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct xkImage;

namespace XK {

class IGpuSystem;
class IGpuDevice;

// The display device as images see it.
struct D3DDevice {
  IGpuSystem* system = nullptr;
  IGpuDevice* device = nullptr;  // null before display start-up
  GpuFormat displayFormat = GpuFormat::X8R8G8B8;
  GpuCaps caps{};
};

// The device state the display layer keeps in its caches; images unset targets and stages through
// it before a device reset and at shut-down. Null members use the device directly.
struct ImageDeviceStateHooks {
  void (*unsetTargets)() = nullptr;                // colour targets 1-3 and the depth-stencil surface
  void (*unsetTextureStage)(uint32_t stage) = nullptr;  // with the depth-texture flush of the stage
  void (*clearEffectTextures)() = nullptr;         // the shared effect's texture parameters
};

}  // namespace XK

// The current device record (device null when there is none). Main thread sets; any thread reads.
const XK::D3DDevice& xk_D3DDevice();
// Installs the device (null: none) and reads its capabilities; clears the format answers.
void xk_D3DDevice_Set(XK::IGpuSystem* system, XK::IGpuDevice* device);
void xk_ImageDevice_SetStateHooks(const XK::ImageDeviceStateHooks* hooks);
// Whether the adapter supports the format for the resource type and usage; answers are cached.
bool xk_CheckDeviceFormat(XK::GpuFormat format, XK::GpuResourceType type, uint32_t usage);

// 0, 5 (no device), 11 (no managed texture, or a CPU-writable image of another kind) or 69 (a
// managed image of another kind). Render-target, depth and CPU-writable objects that cannot be
// made leave the image without them and return 0.
int xk_Image_CreateDeviceObjects(xkImage* image);
// Turns a CPU-written image into a managed texture; 0 or an error code (the image then stays
// unmanaged with its staging object).
int xk_Image_Upload(xkImage* image);
// Releases texture, staging texture, level surface and plain surface, and the owned palette.
void xk_Image_ReleaseDeviceObjects(xkImage* image);
// Refills levels 1.. of the texture and of the staging texture from level 0.
void xk_Image_RegenerateMips(xkImage* image);
// Converts an A8 surface into the destination through a temporary A8R8G8B8 copy.
int xk_Surface_LoadFromA8(XK::GpuSurface destination, XK::GpuSurface source);

// Device loss: before a reset every render-target and depth image releases its texture; after it
// they are made again. At shut-down every image releases its device objects.
void xk_Images_ReleaseDefaultPoolTextures();
void xk_Images_RestoreDeviceTextures();
void xk_Images_ReleaseDeviceTextures();

// Bytes of render-target, depth and managed textures made so far.
uint64_t xk_Images_TextureMemory();

// Lock workers behind xk_Image_Lock / xk_Image_Unlock.
int xk_Image_LockKind2(xkImage* image);
int xk_Image_LockKind4(xkImage* image, int face);
int xk_Image_UnlockKind2(xkImage* image);
int xk_Image_UnlockKind4(xkImage* image, int face);
