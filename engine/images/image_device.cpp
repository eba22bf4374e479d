/*
 * Makes, fills, locks and releases the GPU objects behind an image. Creation picks one of four
 * paths from the image's flags: render target, depth, managed texture or staging object. A staging
 * image is filled through lock and unlock, then xk_Image_Upload converts it into a managed texture
 * and drops the staging objects. The device pointers, capabilities and format answers are shared
 * by the whole file and set through xk_D3DDevice_Set. Device work is done under the render lock,
 * which is taken again in nested calls and so has to be re-entrant.
 */
#include "engine/images/image_device.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <tuple>
#include <mutex>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_formats.h"
#include "engine/images/pixel_convert.h"
#include "platform/gpu/format.h"
#include "platform/gpu/gpu.h"

using namespace XK;

using XK::GpuFormat;
using XK::GpuResourceType;
using XK::GpuSurface;
using XK::GpuTexture;

namespace {

XK::D3DDevice g_device;
XK::ImageDeviceStateHooks g_stateHooks;
// Creation adds to this total; releasing a texture does not take its bytes off again.
std::atomic<uint64_t> g_textureMemory{0};

// Format answers: the loader thread asks too.
std::mutex g_formatMutex;
// Keyed by format, resource type and usage. The answers hold for one device only, so setting a
// device empties the map.
std::map<std::tuple<uint32_t, uint32_t, uint32_t>, bool> g_formatAnswers;

XK::IGpuDevice* Device() { return g_device.device; }

bool MustPad() { return !g_device.caps.textureNonPow2; }

// Gives the smallest power of two not below v: 600 becomes 1024, 256 stays, and 0 gives 1. v must
// not exceed 2^31, or the shift runs to zero and the loop never ends.
uint32_t NextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Padded dimensions of a managed or staging texture; marks the image padded.
void TextureSize(xkImage* image, uint32_t* width, uint32_t* height) {
  *width = uint32_t(image->width);
  *height = uint32_t(image->height);
  // One odd side is enough to mark the image padded, but a side that already fits keeps its size:
  // 600 x 256 becomes 1024 x 256.
  if (MustPad() && (NextPowerOfTwo(*width) != *width || NextPowerOfTwo(*height) != *height)) {
    *width = NextPowerOfTwo(*width);
    *height = NextPowerOfTwo(*height);
    image->stateFlags.fetch_or(XK_IMAGE_STATE_PADDED);
  }
}

void CountMemory(GpuFormat format, uint32_t width, uint32_t height, uint32_t levels, bool cube) {
  uint64_t bytes = 0;
  for (uint32_t l = 0; l < levels; ++l) {
    // A side stops shrinking at 1 while the other goes on: 8 x 2 with four levels counts 16 + 4 +
    // 2 + 1 = 23 pixels.
    const uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
    bytes += uint64_t(w) * h * xk_D3DFormat_GetBytesPerPixel(format);
  }
  g_textureMemory += cube ? bytes * 6 : bytes;
}

// 1 asks for a single level; 0 leaves the number to the device, which is why callers read the
// level count back.
uint32_t LevelRule(const xkImage* image) { return image->layoutFlags & XK_IMAGE_LAYOUT_SINGLE_LEVEL ? 1 : 0; }

bool IsManaged(const xkImage* image) { return image->textureFlags & XK_IMAGE_TEX_MANAGED; }

void UnsetTextureStage(uint32_t stage) {
  // The hook replaces the direct device call when one is set, so the layer that installed it
  // handles the unbinding itself.
  if (g_stateHooks.unsetTextureStage) g_stateHooks.unsetTextureStage(stage);
  else Device()->SetTexture(stage, {});
}

void GiveClutPalette(xkImage* image) {
  if (image->type == XK_IMAGE_CLUT4 || image->type == XK_IMAGE_CLUT8) {
    // A palette image must own its 1024 bytes (256 entries of 4), so the shared identity table is
    // swapped for a private one. Alpha images stored as P8 only borrow the shared table, which is
    // why the const is cast away below.
    if (!image->palette || image->palette == xk_IdentityPalette()) {
      image->palette = static_cast<uint8_t*>(xk_Mem_Alloc(1024, XK::MEM_COPY, xk_IdentityPalette()));
    }
  } else if (image->type == XK_IMAGE_ALPHA && GpuFormat(image->deviceFormat) == GpuFormat::P8 && !image->palette) {
    image->palette = const_cast<uint8_t*>(xk_IdentityPalette());
  }
}

int CreateRenderTarget(xkImage* image) {
  const GpuFormat format = xk_Image_ChooseDeviceFormat(image);
  image->deviceFormat = uint32_t(format);
  XK::RenderLockScope lock;
  if (image->kind == XK_IMAGE_KIND_2D) {
    // A refusal by the device still returns 0 and leaves the image without a texture, so success
    // is seen from texture.id and not from the result. Targets are made at their exact size,
    // without padding.
    if (Device()->CreateTexture(image->width, image->height, 1, XK::kGpuUsageRenderTarget, format, &image->texture)) return 0;
    Device()->GetSurfaceLevel(image->texture, XK::GpuCubeFace::PositiveX, 0, &image->levelSurface);
    CountMemory(format, image->width, image->height, 1, false);
  } else if (image->kind == XK_IMAGE_KIND_CUBE) {
    if (Device()->CreateCubeTexture(image->width, 1, XK::kGpuUsageRenderTarget, format, &image->texture)) return 0;
    CountMemory(format, image->width, image->width, 1, true);
  }
  image->levelCount = 1;
  return 0;
}

int CreateDepth(xkImage* image) {
  const GpuFormat format = xk_Image_ChooseDeviceFormat(image);
  image->deviceFormat = uint32_t(format);
  // Cubes and images without a usable depth format end up with no texture, which also counts as
  // success.
  if (image->kind != XK_IMAGE_KIND_2D || format == GpuFormat::Unknown) return 0;
  XK::RenderLockScope lock;
  if (Device()->CreateTexture(image->width, image->height, 1, XK::kGpuUsageDepthStencil, format, &image->texture)) return 0;
  Device()->GetSurfaceLevel(image->texture, XK::GpuCubeFace::PositiveX, 0, &image->levelSurface);
  CountMemory(format, image->width, image->height, 1, false);
  image->levelCount = 1;
  return 0;
}

// A managed texture of the image's chosen format; 0, 11 or 69.
int CreateManaged(xkImage* image, GpuFormat format) {
  if (image->kind != XK_IMAGE_KIND_2D && image->kind != XK_IMAGE_KIND_CUBE) return ERR_UNSUPPORTED;
  if (format == GpuFormat::Unknown) return ERR_CREATE_TEXTURE;
  XK::RenderLockScope lock;
  if (image->kind == XK_IMAGE_KIND_2D) {
    uint32_t w = 0, h = 0;
    TextureSize(image, &w, &h);
    if (Device()->CreateTexture(w, h, LevelRule(image), 0, format, &image->texture)) return ERR_CREATE_TEXTURE;
    Device()->GetSurfaceLevel(image->texture, XK::GpuCubeFace::PositiveX, 0, &image->levelSurface);
    image->levelCount = uint8_t(Device()->GetLevelCount(image->texture));
    CountMemory(format, w, h, image->levelCount, false);
  } else {
    if (Device()->CreateCubeTexture(image->width, LevelRule(image), 0, format, &image->texture)) return ERR_CREATE_TEXTURE;
    image->levelCount = uint8_t(Device()->GetLevelCount(image->texture));
    CountMemory(format, image->width, image->width, image->levelCount, true);
  }
  // Written only once the texture exists, so a failed creation leaves the old format in the
  // record.
  image->deviceFormat = uint32_t(format);
  return 0;
}

int CreateStaging(xkImage* image) {
  const GpuFormat format = xk_Image_GetStagingFormat(image->type);
  image->deviceFormat = uint32_t(format);
  XK::RenderLockScope lock;
  if (image->kind == XK_IMAGE_KIND_2D) {
    // When the format cannot be used for a texture, an offscreen surface takes its place. That
    // surface has the unpadded size and no levels, so levelCount is left as it was.
    if (xk_CheckDeviceFormat(format, GpuResourceType::Texture, 0)) {
      uint32_t w = 0, h = 0;
      TextureSize(image, &w, &h);
      Device()->CreateTexture(w, h, LevelRule(image), 0, format, &image->stagingTexture);
    } else {
      Device()->CreateOffscreenPlainSurface(image->width, image->height, format, &image->plainSurface);
    }
  } else if (image->kind == XK_IMAGE_KIND_CUBE) {
    Device()->CreateCubeTexture(image->width, LevelRule(image), 0, format, &image->stagingTexture);
  } else {
    return ERR_CREATE_TEXTURE;
  }
  if (image->stagingTexture.id) image->levelCount = uint8_t(Device()->GetLevelCount(image->stagingTexture));
  return 0;
}

void ReleaseTexture(GpuTexture* texture) {
  // Clearing the handle makes a second release of the same field do nothing.
  if (texture->id) Device()->ReleaseTexture(*texture);
  *texture = {};
}

// Locks one surface with one retry for unmanaged objects.
int LockSurface(xkImage* image, GpuSurface surface, bool retry) {
  XK::GpuLockedRect locked{};
  int r = Device()->LockRect(surface, nullptr, 0, &locked);
  if (r && retry) {
    // The first attempt may have failed because the surface was still locked, so it is unlocked
    // before the one retry.
    Device()->UnlockRect(surface);
    r = Device()->LockRect(surface, nullptr, 0, &locked);
  }
  if (r) return ERR_IMGMAP_ADDRESS;
  uint32_t w = 0, h = 0;
  GpuFormat format = GpuFormat::Unknown;
  if (Device()->GetSurfaceDesc(surface, &w, &h, &format) == 0) {
    image->deviceFormat = uint32_t(format);
    image->bytesPerPixel = uint8_t(xk_D3DFormat_GetBytesPerPixel(format));
  } else {
    image->bytesPerPixel = 1;
  }
  // Remembered so that unlocking releases this very surface. The image's lock fields are written
  // only after the lock succeeded.
  image->lockedSurface = surface;
  image->pixels = static_cast<uint8_t*>(locked.bits);
  image->pitch = locked.pitch;
  return 0;
}

GpuSurface LevelOf(GpuTexture texture, int face) {
  GpuSurface s;
  // A negative face, used for two-dimensional images, selects face 0.
  Device()->GetSurfaceLevel(texture, XK::GpuCubeFace(face < 0 ? 0 : face), 0, &s);
  return s;
}

int UnlockLocked(xkImage* image) {
  const GpuSurface surface = image->lockedSurface;
  image->lockedSurface = {};
  image->pixels = nullptr;
  image->bytesPerPixel = 0;
  image->pitch = 0;
  Device()->UnlockRect(surface);
  const GpuTexture locked = image->layoutFlags & XK_IMAGE_LAYOUT_STAGING_LOCK ? image->stagingTexture : image->texture;
  // Level 0 may have been written during the lock, so the smaller levels are rebuilt from it. This
  // has to follow the unlock, and the staging flag is cleared only afterwards because it tells
  // which texture was locked.
  if (locked.id && Device()->GetLevelCount(locked) > 1) xk_Image_RegenerateMips(image);
  image->layoutFlags &= uint8_t(~XK_IMAGE_LAYOUT_STAGING_LOCK);
  return 0;
}

}  // namespace

const XK::D3DDevice& xk_D3DDevice() { return g_device; }

void xk_D3DDevice_Set(XK::IGpuSystem* system, XK::IGpuDevice* device) {
  // Only the pointers are kept. The caller owns both objects and must pass null here before
  // destroying them.
  g_device.system = system;
  g_device.device = device;
  g_device.caps = {};
  if (system) {
    system->GetCaps(&g_device.caps);
    XK::GpuDisplayMode mode{};
    if (system->GetAdapterDisplayMode(0, &mode) == 0) g_device.displayFormat = mode.format;
  }
  std::lock_guard lock(g_formatMutex);
  g_formatAnswers.clear();
}

void xk_ImageDevice_SetStateHooks(const XK::ImageDeviceStateHooks* hooks) { g_stateHooks = hooks ? *hooks : XK::ImageDeviceStateHooks{}; }

bool xk_CheckDeviceFormat(GpuFormat format, GpuResourceType type, uint32_t usage) {
  // Without a system the answer is false and is not stored, so the question is asked again once
  // there is one.
  if (!g_device.system || format == GpuFormat::Unknown) return false;
  std::lock_guard lock(g_formatMutex);
  const auto key = std::make_tuple(uint32_t(format), uint32_t(type), usage);
  if (auto it = g_formatAnswers.find(key); it != g_formatAnswers.end()) return it->second;
  // The mutex stays held during the query, so two threads asking about the same format cause one
  // query.
  const bool ok = g_device.system->CheckDeviceFormat(g_device.displayFormat, usage, type, format) == XK::kGpuOk;
  g_formatAnswers.emplace(key, ok);
  return ok;
}

int xk_Image_CreateDeviceObjects(xkImage* image) {
  if (!Device()) return xk_SetLastError(ERR_NO_D3D_INTERFACE);
  int result = 0;
  // The order decides for images with several flags: render target wins over depth, and depth over
  // managed.
  if (xk_Image_IsRenderTarget(image)) result = CreateRenderTarget(image);
  else if (xk_Image_IsDepth(image)) result = CreateDepth(image);
  else if (IsManaged(image)) result = CreateManaged(image, xk_Image_ChooseDeviceFormat(image));
  else result = CreateStaging(image);
  if (result) return xk_SetLastError(result);
  // Runs after creation because the choice for alpha images depends on the deviceFormat set there.
  GiveClutPalette(image);
  return 0;
}

// The new texture is created and filled beside the old objects, which are released only
// afterwards. If creation fails, the image keeps its staging data and can still be locked.
int xk_Image_Upload(xkImage* image) {
  if (!Device()) return xk_SetLastError(ERR_NO_D3D_INTERFACE);
  const GpuFormat format = xk_Image_ChooseDeviceFormat(image);
  if (xk_D3DFormat_IsCompressed(format)) image->textureFlags |= XK_IMAGE_TEX_COMPRESSED;
  XK::RenderLockScope lock;
  GpuTexture texture;
  // Starts as a failure so that an image of neither kind is refused below.
  int created = 1;
  if (image->kind == XK_IMAGE_KIND_2D) {
    uint32_t w = 0, h = 0;
    TextureSize(image, &w, &h);
    created = Device()->CreateTexture(w, h, LevelRule(image), 0, format, &texture);
  } else if (image->kind == XK_IMAGE_KIND_CUBE) {
    created = Device()->CreateCubeTexture(image->width, LevelRule(image), 0, format, &texture);
  }
  if (created) return xk_SetLastError(ERR_CREATE_TEXTURE);
  const int faces = image->kind == XK_IMAGE_KIND_CUBE ? 6 : 1;
  for (int face = 0; face < faces; ++face) {
    const GpuSurface source = image->stagingTexture.id ? LevelOf(image->stagingTexture, face) : image->plainSurface;
    const GpuSurface destination = LevelOf(texture, face);
    if (!source.id) continue;
    // deviceFormat still describes the staging data here; it is changed to the new format only
    // after the copying.
    if (GpuFormat(image->deviceFormat) == GpuFormat::A8) xk_Surface_LoadFromA8(destination, source);
    else xk_Surface_Load(Device(), destination, source, image->width, image->height, image->palette);
  }
  image->levelCount = uint8_t(Device()->GetLevelCount(texture));
  if (image->levelCount > 1) {
    Device()->GenerateMipLevels(texture);
    if (image->stagingTexture.id) Device()->GenerateMipLevels(image->stagingTexture);
  }
  if (image->levelSurface.id == 0 && image->kind == XK_IMAGE_KIND_2D)
    Device()->GetSurfaceLevel(texture, XK::GpuCubeFace::PositiveX, 0, &image->levelSurface);
  ReleaseTexture(&image->texture);
  image->texture = texture;
  // From here on locks go to the managed texture, since the staging objects are about to be
  // released.
  image->textureFlags |= XK_IMAGE_TEX_MANAGED;
  ReleaseTexture(&image->stagingTexture);
  if (image->plainSurface.id) Device()->ReleaseSurface(image->plainSurface);
  image->plainSurface = {};
  image->deviceFormat = uint32_t(format);
  xk_Image_TypeFromD3DFormat(image, nullptr);
  return 0;
}

void xk_Image_ReleaseDeviceObjects(xkImage* image) {
  if (Device()) {
    XK::RenderLockScope lock;
    ReleaseTexture(&image->texture);
    ReleaseTexture(&image->stagingTexture);
    if (image->plainSurface.id) Device()->ReleaseSurface(image->plainSurface);
  }
  // The handles are cleared even without a device, so the record never keeps stale ones. The level
  // surface is just dropped, as it belongs to the texture.
  image->texture = image->stagingTexture = {};
  image->levelSurface = image->plainSurface = {};
  // The identity palette is shared between images and must not be freed with one of them.
  if (image->palette && image->palette != xk_IdentityPalette()) xk_Mem_Free(image->palette);
  image->palette = nullptr;
}

void xk_Image_RegenerateMips(xkImage* image) {
  if (!Device()) return;
  XK::RenderLockScope lock;
  if (image->texture.id) Device()->GenerateMipLevels(image->texture);
  if (image->stagingTexture.id) Device()->GenerateMipLevels(image->stagingTexture);
}

int xk_Surface_LoadFromA8(GpuSurface destination, GpuSurface source) {
  if (!Device()) return xk_SetLastError(ERR_NO_D3D_INTERFACE);
  XK::RenderLockScope lock;
  uint32_t w = 0, h = 0;
  GpuFormat format{};
  if (Device()->GetSurfaceDesc(source, &w, &h, &format)) return xk_SetLastError(ERR_INVALID_PARAMETER);
  GpuSurface temporary;
  // A8 is first widened to A8R8G8B8 so that the ordinary surface load can convert it to the
  // destination's format.
  if (Device()->CreateOffscreenPlainSurface(w, h, GpuFormat::A8R8G8B8, &temporary)) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  XK::GpuLockedRect from{}, to{};
  int result = 0;
  if (Device()->LockRect(source, nullptr, XK::kGpuLockReadOnly, &from) == 0) {
    if (Device()->LockRect(temporary, nullptr, 0, &to) == 0) {
      // Row by row with both pitches.
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* a = static_cast<const uint8_t*>(from.bits) + size_t(y) * from.pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to.bits) + size_t(y) * to.pitch);
        // Coverage becomes alpha over white: 0x80 gives 0x80FFFFFF. A zero gives an entirely zero
        // pixel, not transparent white.
        for (uint32_t x = 0; x < w; ++x) out[x] = a[x] ? uint32_t(a[x]) << 24 | 0x00FFFFFF : 0;
      }
      Device()->UnlockRect(temporary);
    } else {
      result = ERR_IMGMAP_ADDRESS;
    }
    Device()->UnlockRect(source);
  } else {
    result = ERR_IMGMAP_ADDRESS;
  }
  if (!result && xk_Surface_Load(Device(), destination, temporary, w, h, nullptr)) result = ERR_BLIT;
  Device()->ReleaseSurface(temporary);
  return xk_SetLastError(result);
}

void xk_Images_ReleaseDefaultPoolTextures() {
  if (!Device()) return;
  XK::RenderLockScope lock;
  // Targets and textures are unbound before their release, so the device does not go on using
  // them.
  if (g_stateHooks.unsetTargets) g_stateHooks.unsetTargets();
  else Device()->SetDepthStencilSurface({});
  for (uint32_t stage = 0; stage < 16; ++stage) UnsetTextureStage(stage);
  if (g_stateHooks.clearEffectTextures) g_stateHooks.clearEffectTextures();
  for (xkImage* image = xk_Images_First(); image; image = image->nextInList) {
    // Only render targets and depth buffers are dropped. Their records keep size, type and flags,
    // from which xk_Images_RestoreDeviceTextures makes them again.
    if (!xk_Image_IsRenderTarget(image) && !xk_Image_IsDepth(image)) continue;
    ReleaseTexture(&image->texture);
    image->levelSurface = {};
  }
}

void xk_Images_RestoreDeviceTextures() {
  if (!Device()) return;
  for (xkImage* image = xk_Images_First(); image; image = image->nextInList)
    if (xk_Image_IsRenderTarget(image) || xk_Image_IsDepth(image)) xk_Image_CreateDeviceObjects(image);
}

void xk_Images_ReleaseDeviceTextures() {
  if (!Device()) return;
  XK::RenderLockScope lock;
  for (uint32_t stage = 0; stage < 8; ++stage) UnsetTextureStage(stage);
  for (xkImage* image = xk_Images_First(); image; image = image->nextInList) {
    // The image records, palettes and plain surfaces stay; just the textures and the level
    // surfaces that depend on them go.
    ReleaseTexture(&image->texture);
    ReleaseTexture(&image->stagingTexture);
    image->levelSurface = {};
  }
}

uint64_t xk_Images_TextureMemory() { return g_textureMemory; }

// A managed image locks its texture without a retry. Otherwise the first object present is used,
// in the order staging texture, texture, plain surface.
int xk_Image_LockKind2(xkImage* image) {
  XK::RenderLockScope lock;
  if (IsManaged(image)) {
    if (!image->texture.id) return ERR_IMGMAP_ADDRESS;
    return LockSurface(image, LevelOf(image->texture, 0), false);
  }
  if (image->stagingTexture.id) {
    // Tells the unlock which texture to check for smaller levels. It is taken back if the lock
    // fails, so a later unlock is not misled.
    image->layoutFlags |= XK_IMAGE_LAYOUT_STAGING_LOCK;
    const int r = LockSurface(image, LevelOf(image->stagingTexture, 0), true);
    if (r) image->layoutFlags &= uint8_t(~XK_IMAGE_LAYOUT_STAGING_LOCK);
    return r;
  }
  if (image->texture.id) return LockSurface(image, LevelOf(image->texture, 0), true);
  if (image->plainSurface.id) return LockSurface(image, image->plainSurface, true);
  return ERR_IMGMAP_ADDRESS;
}

// Follows the two-dimensional lock but picks a face and has no plain surface to fall back on, as
// cube staging is always a texture.
int xk_Image_LockKind4(xkImage* image, int face) {
  XK::RenderLockScope lock;
  if (IsManaged(image)) {
    if (!image->texture.id) return ERR_INVALID_PARAMETER;
    return LockSurface(image, LevelOf(image->texture, face), false);
  }
  if (image->stagingTexture.id) {
    image->layoutFlags |= XK_IMAGE_LAYOUT_STAGING_LOCK;
    const int r = LockSurface(image, LevelOf(image->stagingTexture, face), true);
    if (r) image->layoutFlags &= uint8_t(~XK_IMAGE_LAYOUT_STAGING_LOCK);
    return r;
  }
  if (image->texture.id) return LockSurface(image, LevelOf(image->texture, face), true);
  return ERR_IMGMAP_ADDRESS;
}

int xk_Image_UnlockKind2(xkImage* image) {
  XK::RenderLockScope lock;
  const int r = UnlockLocked(image);
  if (IsManaged(image) && image->texture.id) image->levelCount = uint8_t(Device()->GetLevelCount(image->texture));
  return r;
}

// The face is ignored because the lock stored the surface it took.
int xk_Image_UnlockKind4(xkImage* image, int) {
  XK::RenderLockScope lock;
  return UnlockLocked(image);
}
