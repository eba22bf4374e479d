// Sizes and layouts of pixel formats, and the CPU pixel converter that stands in for the
// format conversions, scaled copies and box-filtered mip levels the device does not do.
//
// Pixels are read into RGBA floats in 0..1 (float formats unclamped) and written back with
// rounding to nearest. Formats without a colour channel read it as 0 (A8) and without alpha read
// alpha as 1; luminance is written from the red channel. Block-compressed formats are copied as
// blocks only.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace XK {

struct GpuFormatInfo {
  uint32_t bytesPerPixel;  // bytes per block for block-compressed formats
  bool compressed;         // 4 x 4 blocks
  bool depth;
  bool stencil;
  bool convertible;        // the CPU converter reads and writes it
};

// Information on a format; bytesPerPixel 0 for a format the layer does not know.
GpuFormatInfo xk_Gpu_FormatInfo(GpuFormat format);
// Bytes in one row of a level (one row of blocks for compressed formats).
uint32_t xk_Gpu_RowPitch(GpuFormat format, uint32_t width);
// Rows in a level (rows of blocks for compressed formats).
uint32_t xk_Gpu_RowCount(GpuFormat format, uint32_t height);
// Levels in a full chain down to 1 x 1.
uint32_t xk_Gpu_FullLevelCount(uint32_t width, uint32_t height);

struct GpuPixels {
  GpuFormat format;
  uint32_t width, height;
  int32_t pitch;
  void* bits;
};

// Copies source to destination (both whole images), converting the format and scaling: point
// sampling, or with linear an average of the source pixels each destination pixel covers.
// kGpuErrorUnsupported for a format the converter does not read or write, or a compressed copy
// that would change format or size.
int xk_Gpu_ConvertPixels(const GpuPixels& source, const GpuPixels& destination, bool linear);

// One mip level from the level above it, with a 2 x 2 box filter (an odd edge repeats its last
// pixel). destination is max(1, size / 2) in each direction.
int xk_Gpu_BoxFilterLevel(const GpuPixels& source, const GpuPixels& destination);

}  // namespace XK
