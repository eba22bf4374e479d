// Locking images for pixel access and the per-pixel writer.
#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"

using namespace XK;

using XK::GpuFormat;

namespace {

// An image with the CPU option stops counting as CPU-only once it has a staging texture; lock,
// unlock and pixel writes then take the device path.
bool IsCpuOnly(const xkImage* image) {
  return (image->creationOptions & XK_IMAGE_OPTION_CPU) && !image->stagingTexture.id;
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

// The locked flag is set only on success, so a failed lock needs no unlock, and a second lock is
// refused. The face is checked for cube images only; other kinds accept any value, such as -1.
int xk_Image_Lock(xkImage* image, int face) {
  if (!image) return xk_SetLastError(ERR_IMGMAP_VOID);
  if (image->kind == XK_IMAGE_KIND_CUBE && (face < 0 || face > 5)) return xk_SetLastError(ERR_INVALID_PARAMETER);
  if (image->textureFlags & XK_IMAGE_TEX_LOCKED) return xk_SetLastError(ERR_IMGMAP_LOCKED);
  if (IsCpuOnly(image)) {
    image->textureFlags |= XK_IMAGE_TEX_LOCKED;
    return 0;
  }
  if (image->type == 13) return xk_SetLastError(ERR_INVALID_PARAMETER);
  if (!xk_D3DDevice().device) return xk_SetLastError(ERR_NO_D3D_INTERFACE);
  image->layoutFlags &= uint8_t(~XK_IMAGE_LAYOUT_STAGING_LOCK);
  // Kinds other than 2D and cube match neither branch below and return this error.
  int result = ERR_INVALID_PARAMETER;
  if (image->kind == XK_IMAGE_KIND_2D) result = xk_Image_LockKind2(image);
  else if (image->kind == XK_IMAGE_KIND_CUBE) result = xk_Image_LockKind4(image, face);
  if (result) return xk_SetLastError(result);
  image->textureFlags |= XK_IMAGE_TEX_LOCKED;
  return 0;
}

int xk_Image_Unlock(xkImage* image, int face) {
  if (!image) return xk_SetLastError(ERR_IMGMAP_VOID);
  if (!(image->textureFlags & XK_IMAGE_TEX_LOCKED)) return xk_SetLastError(ERR_IMGMAP_ADDRESS);
  // Cleared before the device unlock, so the flag is gone even if that unlock fails, and a second
  // unlock gets ERR_IMGMAP_ADDRESS.
  image->textureFlags &= uint8_t(~XK_IMAGE_TEX_LOCKED);
  if (IsCpuOnly(image)) return 0;
  if (image->kind == XK_IMAGE_KIND_2D) return xk_SetLastError(xk_Image_UnlockKind2(image));
  if (image->kind == XK_IMAGE_KIND_CUBE) return xk_SetLastError(xk_Image_UnlockKind4(image, face));
  return xk_SetLastError(ERR_UNSUPPORTED);
}

int xk_Image_SetPixel(xkImage* image, int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height)
    return xk_SetLastError(ERR_INVALID_PARAMETER);
  uint8_t* p = image->pixels + size_t(y) * image->pitch + size_t(x) * image->bytesPerPixel;
  // A CPU-only image is laid out by its type, any other by its device format.
  if (IsCpuOnly(image)) {
    switch (image->type) {
      case XK_IMAGE_88: p[0] = alpha; p[1] = red; break;
      case XK_IMAGE_888: p[0] = blue; p[1] = green; p[2] = red; p[3] = 255; break;
      case XK_IMAGE_8888: p[0] = blue; p[1] = green; p[2] = red; p[3] = alpha; break;
      case XK_IMAGE_ALPHA: p[0] = alpha; break;
      default: break;
    }
    return 0;
  }
  switch (GpuFormat(image->deviceFormat)) {
    case GpuFormat::A8R8G8B8: p[0] = blue; p[1] = green; p[2] = red; p[3] = alpha; return 0;
    // Both get three bytes: R8G8B8 has no fourth, and a write there would hit the next pixel.
    case GpuFormat::X8R8G8B8:
    case GpuFormat::R8G8B8: p[0] = blue; p[1] = green; p[2] = red; return 0;
    // Low bits are cut, not rounded: red 255, green 128, blue 8 give 0xF800 | 0x0400 | 1 = 0xFC01.
    case GpuFormat::R5G6B5: Put16(p, (red & 0xF8u) << 8 | (green & 0xFCu) << 3 | blue >> 3); return 0;
    case GpuFormat::X1R5G5B5:
    case GpuFormat::A1R5G5B5:
      // Alpha shrinks to bit 15, set from 128 up.
      Put16(p, (alpha & 0x80u) << 8 | (red & 0xF8u) << 7 | (green & 0xF8u) << 2 | blue >> 3);
      return 0;
    case GpuFormat::A4R4G4B4: Put16(p, (alpha & 0xF0u) << 8 | (red & 0xF0u) << 4 | (green & 0xF0u) | blue >> 4); return 0;
    case GpuFormat::A8: p[0] = alpha; return 0;
    case GpuFormat::P8:
      // A P8 byte is normally a palette index and no colour search is done here, so only alpha
      // images, which store the alpha itself, can be written.
      if (image->type != XK_IMAGE_ALPHA) return xk_SetLastError(ERR_UNSUPPORTED);
      p[0] = alpha;
      return 0;
    case GpuFormat::A8L8: p[0] = red; p[1] = alpha; return 0;
    default: return xk_SetLastError(ERR_UNSUPPORTED);
  }
}
