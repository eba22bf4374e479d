#pragma once
// Pixel conversions the device layer does not do itself: 4 x 4 block compression (DXT1, DXT3,
// DXT5) in both directions, palette expansion, and the surface-to-surface load that uses them.
// Pure CPU code except xk_Surface_Load, which locks surfaces (render lock held by the caller).

#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace XK {
class IGpuDevice;
}

// Decodes one block into 16 A8R8G8B8 pixels (rows of 4).
void xk_Dxt_DecodeBlock(XK::GpuFormat format, const uint8_t* block, uint32_t* argb);
// Encodes 16 A8R8G8B8 pixels into one block (8 bytes for DXT1, 16 for DXT3 and DXT5).
void xk_Dxt_EncodeBlock(XK::GpuFormat format, const uint32_t* argb, uint8_t* block);

// Reads width x height pixels of any format the images use into A8R8G8B8 (palette for P8,
// R, G, B, A bytes per entry). False for a format it cannot read.
bool xk_Pixels_ToArgb(XK::GpuFormat format, const uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height,
                      const uint8_t* palette, uint32_t* argb);
// Writes A8R8G8B8 pixels into a format (block formats compressed). False when it cannot.
bool xk_Pixels_FromArgb(XK::GpuFormat format, const uint32_t* argb, uint32_t width, uint32_t height, uint8_t* bits,
                        int32_t pitch);

// Copies the top-left width x height pixels of source into destination, converting the format
// (palette for a P8 source). 0 or a GPU layer error.
int xk_Surface_Load(XK::IGpuDevice* device, XK::GpuSurface destination, XK::GpuSurface source, uint32_t width,
                    uint32_t height, const uint8_t* palette);
