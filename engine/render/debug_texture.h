#pragma once
// Images the engine fills itself: vertical gradients (a key count n followed by n 0xAARRGGBB
// keys spread evenly from the top row to the bottom) and a new 64 x 64 gradient texture.
//
// Main thread; the fills lock the image (and the render lock for device images).

#include <cstdint>

struct xkImage;

namespace XK {

// Fills every row with the gradient's colour at row / height x 100 per cent. 0; 24 for a null
// image, 69 for a compressed one, 30 for an image that cannot be written, 13 when it is already
// locked. The image is unchanged on failure.
int xk_DebugTexture_Fill(xkImage* image, const int32_t* gradient);
// A new 64 x 64 8888 texture filled with the gradient (one reference for the caller), or null.
xkImage* xk_DebugTexture_Create(const int32_t* gradient);

// The frame-timing panel's image, which the statistics display sets (null while there is none).
xkImage*& xk_DebugTexture_GlobalImage();
// Clears the frame-timing panel's image to 0; nothing without one. 0 or xk_DebugTexture_Fill's error.
int xk_DebugTexture_FillGlobal();

}  // namespace XK
