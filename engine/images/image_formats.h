#pragma once
// Texture formats of images: the format an image asks for, the fallback chains that turn a
// requested format into one the device supports (textures, render targets, depth textures), the
// engine type a device format maps back to, and format sizes. Support questions go to
// xk_CheckDeviceFormat (image_device.h). Any thread that may make device calls.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct xkImage;

// The part of a texture file header the format mapping reads (flags A).
struct xkTextureHeader {
  uint16_t version;
  uint16_t width;
  uint16_t height;
  uint16_t levelCount;
  uint8_t flagsA;
  uint8_t flagsB;
  uint32_t storedFormat;
};

XK::GpuFormat xk_Image_GetD3DFormat(const xkImage* image);
XK::GpuFormat xk_Image_GetStagingFormat(int type);
// Sets the image's type and bytes per pixel from its device format (header: flags A decide P8).
void xk_Image_TypeFromD3DFormat(xkImage* image, const xkTextureHeader* header);
uint32_t xk_D3DFormat_GetBytesPerPixel(XK::GpuFormat format);
bool xk_D3DFormat_IsCompressed(XK::GpuFormat format);
// Bytes of one stored row of a level (a row of 4 x 4 blocks for DXT formats), and of the level.
uint32_t xk_D3DFormat_LevelPitch(XK::GpuFormat format, uint32_t width);
uint32_t xk_D3DFormat_LevelSize(XK::GpuFormat format, uint32_t width, uint32_t height);

// The first supported format of the chain, or Unknown.
XK::GpuFormat xk_TextureFormat_ChooseSupported(XK::GpuFormat format, bool keepUncompressed);
XK::GpuFormat xk_RenderTargetFormat_ChooseSupported(XK::GpuFormat format);
XK::GpuFormat xk_DepthFormat_ChooseSupported(XK::GpuFormat format);
XK::GpuFormat xk_Image_ChooseDeviceFormat(const xkImage* image);
