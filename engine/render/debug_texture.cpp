/*
 * Paints vertical gradients into images pixel by pixel on the CPU. xk_DebugTexture_Fill does the
 * work; creating a texture and clearing the shared panel image both go through it. It refuses
 * unsuitable images before locking, so those paths have nothing to undo.
 */
#include "engine/render/debug_texture.h"

#include "engine/foundation/core/colour.h"
#include "engine/foundation/core/error.h"
#include "engine/images/image.h"

namespace XK {

int xk_DebugTexture_Fill(xkImage* image, const int32_t* gradient) {
  if (!image) return xk_SetLastError(ERR_IMGMAP_VOID);
  if (image->textureFlags & XK_IMAGE_TEX_COMPRESSED) return xk_SetLastError(ERR_UNSUPPORTED);
  if (image->kind != XK_IMAGE_KIND_2D) return xk_SetLastError(ERR_INVALID_PARAMETER);
  if (image->textureFlags & XK_IMAGE_TEX_LOCKED) return xk_SetLastError(ERR_IMGMAP_LOCKED);
  if (const int code = xk_Image_Lock(image, -1)) return code;
  const int width = image->width, height = image->height;
  int code = 0;
  // Stops at the first pixel that fails. The last of 64 rows is at 63 / 64, 98.4 per cent, so the
  // final key is approached but not reached.
  for (int y = 0; y < height && !code; ++y) {
    const uint32_t c = xk_Colour_Gradient(gradient, float(y) / float(height) * 100.0f);
    for (int x = 0; x < width && !code; ++x)
      code = xk_Image_SetPixel(image, x, y, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24));
  }
  // Reached after a failed pixel too, so the lock is always given back.
  xk_Image_Unlock(image, -1);
  return code ? xk_SetLastError(code) : 0;
}

xkImage* xk_DebugTexture_Create(const int32_t* gradient) {
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL | XK_IMAGE_CREATE_KEEP_UNCOMPRESSED |
                                       XK_IMAGE_CREATE_HIGH_COLOUR,
                                   "DebugTexture", 64, 64, XK_IMAGE_8888);
  // A half-filled texture is not handed out: its reference is dropped here.
  if (image && xk_DebugTexture_Fill(image, gradient)) {
    xk_Image_Release(image);
    return nullptr;
  }
  return image;
}

xkImage*& xk_DebugTexture_GlobalImage() {
  static xkImage* image = nullptr;
  return image;
}

int xk_DebugTexture_FillGlobal() {
  static constexpr int32_t kBlack[] = {1, 0};
  xkImage* image = xk_DebugTexture_GlobalImage();
  return image ? xk_DebugTexture_Fill(image, kBlack) : 0;
}

}  // namespace XK
