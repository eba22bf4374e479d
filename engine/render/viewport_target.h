#pragma once
// A viewport's render-to-texture target: a colour image and a depth image of its size, the depth
// image in the colour image's chain so that the viewport's one reference keeps both. A viewport
// with a target (flag kViewportRenderToTexture) is drawn only by the frame's render-to-texture
// pass, into the target.
//
// Main thread.

#include <cstdint>

struct xkImage;

namespace XK {

struct Viewport;

// A width x height target of the image type; false (the viewport unchanged) when either image
// cannot be made.
bool xk_Viewport_CreateTarget(Viewport* viewport, int32_t width, int32_t height, int32_t format);
// A square width x width target of the stored type for a viewport that renders to a target or in
// the first early pass; false for others.
bool xk_Viewport_ResizeTarget(Viewport* viewport, int32_t width);
void xk_Viewport_ReleaseTarget(Viewport* viewport);
// Takes a reference on the image's chain, then drops the previous target's.
void xk_Viewport_SetTargetImage(::xkImage* image, Viewport* viewport);

}  // namespace XK
