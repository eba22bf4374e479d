// Render-to-texture targets of viewports.
#include "engine/render/viewport_target.h"

#include "engine/images/image.h"
#include "engine/render/viewport.h"

namespace XK {
namespace {

// Made with a depth image in its chain, or null.
::xkImage* CreateTargetImages(int32_t width, int32_t height, int32_t format) {
  ::xkImage* colour = xk_Image_Create(XK_IMAGE_CREATE_RENDER_TARGET, "RenderToTexture", width, height, format);
  if (!colour || !colour->texture.id) {
    xk_Image_Release(colour);
    return nullptr;
  }
  xk_Image_SetParentSlot(colour);
  ::xkImage* depth = xk_Image_Create(XK_IMAGE_CREATE_DEPTH, "RTT depth", width, height, XK_IMAGE_D24);
  xk_Image_SetParentSlot(nullptr);
  if (!depth || !depth->texture.id) {
    // A depth image that joined the chain goes with the colour image.
    if (depth) xk_Image_Release(depth);
    xk_Image_Release(colour);
    return nullptr;
  }
  return colour;
}

}  // namespace

bool xk_Viewport_CreateTarget(Viewport* viewport, int32_t width, int32_t height, int32_t format) {
  ::xkImage* colour = CreateTargetImages(width, height, format);
  if (!colour) return false;
  viewport->flags = (viewport->flags & ~uint32_t(kViewportEarlyPassA | kViewportEarlyAlsoOrdinary)) |
                    kViewportRenderToTexture;
  xk_Viewport_SetTargetImage(colour, viewport);
  // The creation references of both images; the viewport's keeps the chain.
  xk_Image_Release(colour->nextSubImage);
  xk_Image_Release(colour);
  viewport->targetWidth = viewport->targetWidthCopy = width;
  viewport->targetFormat = format;
  return true;
}

bool xk_Viewport_ResizeTarget(Viewport* viewport, int32_t width) {
  if (!(viewport->flags & (kViewportRenderToTexture | kViewportEarlyPassA))) return false;
  if (viewport->flags & kViewportRenderToTexture) xk_Viewport_ReleaseTarget(viewport);
  return xk_Viewport_CreateTarget(viewport, width, width, viewport->targetFormat);
}

void xk_Viewport_ReleaseTarget(Viewport* viewport) {
  xk_Image_Release(viewport->targetImage);
  viewport->targetImage = nullptr;
}

void xk_Viewport_SetTargetImage(::xkImage* image, Viewport* viewport) {
  xk_Image_AddRef(image);
  xk_Image_Release(viewport->targetImage);
  viewport->targetImage = image;
}

}  // namespace XK
