/*
 * Works out which device format an image gets and how many bytes it takes. The image's type and
 * texture flags first give a requested format, then a fallback chain matching the image's class
 * (target, depth or plain texture) turns that into one the adapter accepts, asking through
 * xk_CheckDeviceFormat. The reverse mapping sets an image's type from a device format already
 * stored in it. Pitch and size helpers count compressed formats in 4 x 4 blocks. Unknown is the
 * failure value throughout, so callers must test for it before making a texture.
 */
#include "engine/images/image_formats.h"

#include <algorithm>
#include <initializer_list>

#include "engine/images/image.h"
#include "engine/images/image_device.h"

using XK::GpuFormat;
using XK::GpuResourceType;

namespace {

// The question is put for textures, not surfaces, so a target or depth format counts only when it
// can be made as a texture with that usage.
bool Supported(GpuFormat f, uint32_t usage) { return xk_CheckDeviceFormat(f, GpuResourceType::Texture, usage); }

// The order of the list is the order of preference: the search stops at the first format accepted,
// so moving an entry changes the format picked on adapters that take several.
GpuFormat FirstSupported(std::initializer_list<GpuFormat> chain, uint32_t usage) {
  for (GpuFormat f : chain)
    if (Supported(f, usage)) return f;
  return GpuFormat::Unknown;
}


}  // namespace

// The class is tested before the flags: render target, then depth, then uncompressed, then
// compressed. The same type can therefore give different answers; XK_IMAGE_565 is R5G6B5 as a
// target or kept uncompressed, but DXT1 otherwise. This is only the wish, with no support check.
GpuFormat xk_Image_GetD3DFormat(const xkImage* image) {
  const int type = image->type;
  const bool high = image->textureFlags & XK_IMAGE_TEX_HIGH_COLOUR;
  const bool oneBit = image->textureFlags & XK_IMAGE_TEX_ONE_BIT_ALPHA;
  if (xk_Image_IsRenderTarget(image)) {
    switch (type) {
      case XK_IMAGE_888: return GpuFormat::X8R8G8B8;
      case XK_IMAGE_565: return GpuFormat::R5G6B5;
      case XK_IMAGE_4444: return GpuFormat::A4R4G4B4;
      case XK_IMAGE_8888: return GpuFormat::A8R8G8B8;
      case XK_IMAGE_R5G6B5: return GpuFormat::R5G6B5;
      case XK_IMAGE_G16R16: return GpuFormat::G16R16;
      case XK_IMAGE_G16R16F: return GpuFormat::G16R16F;
      case XK_IMAGE_A16B16G16R16: return GpuFormat::A16B16G16R16;
      case XK_IMAGE_A16B16G16R16F: return GpuFormat::A16B16G16R16F;
      case XK_IMAGE_R32F: return GpuFormat::R32F;
      case XK_IMAGE_G32R32F: return GpuFormat::G32R32F;
      case XK_IMAGE_A32B32G32R32F: return GpuFormat::A32B32G32R32F;
      case XK_IMAGE_NULL: return GpuFormat::Null;
      default: return GpuFormat::Unknown;
    }
  }
  if (xk_Image_IsDepth(image)) {
    switch (type) {
      case XK_IMAGE_D16: return GpuFormat::D16;
      case XK_IMAGE_D24: return GpuFormat::D24S8;
      case XK_IMAGE_D32: return GpuFormat::D32;
      case XK_IMAGE_D32F: return GpuFormat::D32FLockable;
      default: return GpuFormat::Unknown;
    }
  }
  if (image->textureFlags & XK_IMAGE_TEX_KEEP_UNCOMPRESSED) {
    switch (type) {
      case XK_IMAGE_88: return GpuFormat::A8L8;
      // Without the high-colour flag, 32-bit types are halved to 16 bits: a 256 x 256 image of
      // this type takes 131072 bytes at level 0 instead of 262144.
      case XK_IMAGE_888: return high ? GpuFormat::X8R8G8B8 : GpuFormat::R5G6B5;
      case XK_IMAGE_565: return GpuFormat::R5G6B5;
      case XK_IMAGE_4444: return GpuFormat::A4R4G4B4;
      case XK_IMAGE_8888: return high ? GpuFormat::A8R8G8B8 : GpuFormat::A4R4G4B4;
      case XK_IMAGE_1555: return GpuFormat::A1R5G5B5;
      case XK_IMAGE_332: return GpuFormat::R5G6B5;
      case XK_IMAGE_CLUT4:
      case XK_IMAGE_CLUT8:
        // Palette images are expanded to direct colour here. The one-bit flag decides whether the
        // format has an alpha channel and high colour decides its depth, so one-bit alpha without
        // high colour gives A1R5G5B5.
        if (high) return oneBit ? GpuFormat::A8R8G8B8 : GpuFormat::X8R8G8B8;
        return oneBit ? GpuFormat::A1R5G5B5 : GpuFormat::R5G6B5;
      case XK_IMAGE_ALPHA: return GpuFormat::A8L8;
      default: return GpuFormat::Unknown;
    }
  }
  switch (type) {
    case XK_IMAGE_88: return GpuFormat::A8L8;
    case XK_IMAGE_888:
    case XK_IMAGE_565:
    case XK_IMAGE_1555:
    case XK_IMAGE_332:
    case XK_IMAGE_CLUT4:
    case XK_IMAGE_CLUT8: return GpuFormat::DXT1;
    case XK_IMAGE_4444:
    // One-bit alpha fits DXT1, at 8 bytes a block; graded alpha needs DXT5, at 16.
    case XK_IMAGE_8888: return oneBit ? GpuFormat::DXT1 : GpuFormat::DXT5;
    case XK_IMAGE_ALPHA: return GpuFormat::A8L8;
    default: return GpuFormat::Unknown;
  }
}

// The table is indexed by type - 1, so its order must follow the numbering of the image types.
// Types 8 and 9 have no staging format and give Unknown, as does a number outside 1 to 12.
GpuFormat xk_Image_GetStagingFormat(int type) {
  static constexpr GpuFormat kStaging[] = {
      GpuFormat::A8L8,   GpuFormat::X8R8G8B8, GpuFormat::R5G6B5,  GpuFormat::A4R4G4B4,
      GpuFormat::A8R8G8B8, GpuFormat::A1R5G5B5, GpuFormat::R3G3B2, GpuFormat::Unknown,
      GpuFormat::Unknown, GpuFormat::P8,     GpuFormat::P8,      GpuFormat::A8};
  return type >= 1 && type <= 12 ? kStaging[type - 1] : GpuFormat::Unknown;
}

// Reads image->deviceFormat, which must be set before the call. The mapping is not one to one:
// X1R5G5B5 comes back as XK_IMAGE_565, so the type alone can't restore the device format.
void xk_Image_TypeFromD3DFormat(xkImage* image, const xkTextureHeader* header) {
  switch (GpuFormat(image->deviceFormat)) {
    case GpuFormat::A8R8G8B8: image->type = XK_IMAGE_8888; image->bytesPerPixel = 4; return;
    case GpuFormat::X8R8G8B8: image->type = XK_IMAGE_888; image->bytesPerPixel = 4; return;
    case GpuFormat::R5G6B5:
    case GpuFormat::X1R5G5B5: image->type = XK_IMAGE_565; image->bytesPerPixel = 2; return;
    case GpuFormat::A1R5G5B5: image->type = XK_IMAGE_1555; image->bytesPerPixel = 2; return;
    case GpuFormat::A4R4G4B4: image->type = XK_IMAGE_4444; image->bytesPerPixel = 2; return;
    case GpuFormat::A8: image->type = XK_IMAGE_ALPHA; image->bytesPerPixel = 1; return;
    case GpuFormat::P8:
      // P8 doesn't tell what its indices mean, so the header decides. Bit 0x10 is tested first and
      // wins: flags 0x11 give XK_IMAGE_ALPHA, 0x01 gives CLUT4, 0x00 gives CLUT8. With no header
      // the type keeps its earlier value.
      if (header) {
        image->type = header->flagsA & 0x10 ? XK_IMAGE_ALPHA : header->flagsA & 0x01 ? XK_IMAGE_CLUT4 : XK_IMAGE_CLUT8;
      }
      image->bytesPerPixel = 1;
      return;
    case GpuFormat::A8L8: image->type = XK_IMAGE_88; image->bytesPerPixel = 2; return;
    case GpuFormat::DXT1:
    case GpuFormat::DXT2:
    case GpuFormat::DXT4:
      image->type = XK_IMAGE_ILLEGAL;
      image->textureFlags |= XK_IMAGE_TEX_COMPRESSED;
      image->bytesPerPixel = 0;
      return;
    default: image->type = XK_IMAGE_ILLEGAL; return;
  }
}

uint32_t xk_D3DFormat_GetBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::R8G8B8: return 3;
    case GpuFormat::A8R8G8B8:
    case GpuFormat::X8R8G8B8:
    case GpuFormat::A2B10G10R10:
    case GpuFormat::G16R16:
    case GpuFormat::X8L8V8U8:
    case GpuFormat::Q8W8V8U8:
    case GpuFormat::V16U16:
    case GpuFormat::A2W10V10U10:
    case GpuFormat::D32:
    case GpuFormat::D24S8:
    case GpuFormat::D24X8:
    case GpuFormat::D24X4S4:
    case GpuFormat::Index32: return 4;
    case GpuFormat::R5G6B5:
    case GpuFormat::X1R5G5B5:
    case GpuFormat::A1R5G5B5:
    case GpuFormat::A4R4G4B4:
    case GpuFormat::A8R3G3B2:
    case GpuFormat::X4R4G4B4:
    case GpuFormat::A8P8:
    case GpuFormat::A8L8:
    case GpuFormat::V8U8:
    case GpuFormat::L6V5U5:
    case GpuFormat::D16Lockable:
    case GpuFormat::D15S1:
    case GpuFormat::D16:
    case GpuFormat::Index16:
    case GpuFormat::YUY2:
    case GpuFormat::UYVY: return 2;
    default: return 1;
  }
}

bool xk_D3DFormat_IsCompressed(GpuFormat format) {
  return format == GpuFormat::DXT1 || format == GpuFormat::DXT2 || format == GpuFormat::DXT3 ||
         format == GpuFormat::DXT4 || format == GpuFormat::DXT5;
}

uint32_t xk_D3DFormat_LevelPitch(GpuFormat format, uint32_t width) {
  // Compressed formats must be caught before the per-pixel path, which would count them as one
  // byte a pixel. Widths round up to whole blocks: 10 pixels make (10 + 3) / 4 = 3 blocks, 24
  // bytes in DXT1 or 48 in the others. Width 0 still counts as one block.
  if (xk_D3DFormat_IsCompressed(format))
    return (std::max(width, 4u) + 3) / 4 * (format == GpuFormat::DXT1 ? 8 : 16);
  return width * xk_D3DFormat_GetBytesPerPixel(format);
}

uint32_t xk_D3DFormat_LevelSize(GpuFormat format, uint32_t width, uint32_t height) {
  // Rows are block rows for compressed formats, matching the pitch: a 10 x 6 DXT1 level has (6 +
  // 3) / 4 = 2 rows of 24 bytes, 48 in total.
  const uint32_t rows = xk_D3DFormat_IsCompressed(format) ? (std::max(height, 4u) + 3) / 4 : height;
  return xk_D3DFormat_LevelPitch(format, width) * rows;
}

// Tries a chain of close relatives first, then a general list of colour formats. A format without
// a case goes straight to the general list.
GpuFormat xk_TextureFormat_ChooseSupported(GpuFormat format, bool keepUncompressed) {
  using F = GpuFormat;
  GpuFormat chosen = F::Unknown;
  switch (format) {
    case F::R8G8B8: chosen = FirstSupported({F::R8G8B8, F::X8R8G8B8}, 0); break;
    // Four bits of alpha are preferred to one when the full format is refused.
    case F::A8R8G8B8: chosen = FirstSupported({F::A8R8G8B8, F::A4R4G4B4, F::A1R5G5B5}, 0); break;
    case F::X8R8G8B8: chosen = FirstSupported({F::X8R8G8B8, F::R8G8B8}, 0); break;
    case F::R5G6B5: case F::X1R5G5B5: case F::R3G3B2: case F::G16R16: case F::A8P8: case F::P8:
    case F::A8L8: case F::A4L4: case F::V8U8: case F::L6V5U5: case F::X8L8V8U8: case F::Q8W8V8U8:
    case F::V16U16: case F::A2W10V10U10: case F::DXT1: case F::DXT2: case F::DXT3: case F::DXT4:
    case F::DXT5: case F::YUY2: case F::UYVY:
      chosen = FirstSupported({format}, 0);
      break;
    case F::A1R5G5B5: chosen = FirstSupported({F::A1R5G5B5, F::A4R4G4B4, F::A8R8G8B8}, 0); break;
    case F::A4R4G4B4: chosen = FirstSupported({F::A4R4G4B4, F::A8R8G8B8}, 0); break;
    case F::A8:
      // The substitute for A8 respects the caller's wish: DXT5 is offered only when compression is
      // allowed.
      chosen = FirstSupported({F::A8, keepUncompressed ? F::A8R8G8B8 : F::DXT5}, 0);
      // P8 can stand in for alpha only where the device supports palettes with alpha, hence the
      // capability test.
      if (chosen == F::Unknown && xk_D3DDevice().caps.textureAlphaPalette) chosen = FirstSupported({F::P8}, 0);
      break;
    case F::A8R3G3B2: chosen = FirstSupported({F::A8R3G3B2, F::A4R4G4B4, F::A8R8G8B8}, 0); break;
    case F::X4R4G4B4: chosen = FirstSupported({F::X4R4G4B4, F::A4R4G4B4}, 0); break;
    case F::A2B10G10R10: chosen = FirstSupported({F::A2B10G10R10, F::A8R8G8B8, F::A4R4G4B4}, 0); break;
    case F::L8: chosen = FirstSupported({F::L8, F::P8}, 0); break;
    default: break;
  }
  if (chosen != F::Unknown) return chosen;
  // Last resort, where keeping alpha is no longer a goal: a refused DXT5 becomes R5G6B5 if that is
  // supported. The result is Unknown when these are refused too.
  return FirstSupported({F::R5G6B5, F::X1R5G5B5, F::R8G8B8, F::X8R8G8B8, F::A8R8G8B8}, 0);
}

// Unlike plain textures, targets have no general fallback. The 16-bit-per-channel formats swap
// between integer and float of the same layout, which keeps the pixel size; the others are taken
// as asked or not at all.
GpuFormat xk_RenderTargetFormat_ChooseSupported(GpuFormat format) {
  using F = GpuFormat;
  const uint32_t usage = XK::kGpuUsageRenderTarget;
  switch (format) {
    case F::Null: case F::A8R8G8B8: case F::X8R8G8B8: case F::R5G6B5: case F::A4R4G4B4: case F::R32F:
    case F::G32R32F: case F::A32B32G32R32F:
      return FirstSupported({format}, usage);
    case F::G16R16: return FirstSupported({F::G16R16, F::G16R16F}, usage);
    case F::A16B16G16R16: return FirstSupported({F::A16B16G16R16, F::A16B16G16R16F}, usage);
    case F::G16R16F: return FirstSupported({F::G16R16F, F::G16R16}, usage);
    case F::A16B16G16R16F: return FirstSupported({F::A16B16G16R16F, F::A16B16G16R16}, usage);
    default: return F::Unknown;
  }
}

GpuFormat xk_DepthFormat_ChooseSupported(GpuFormat format) {
  using F = GpuFormat;
  const uint32_t usage = XK::kGpuUsageDepthStencil;
  switch (format) {
    case F::D24S8:
    // Both 24-bit requests share one chain, so D24X8 may come back with stencil bits. DF24 is
    // tried before D16 to keep the depth precision.
    case F::D24X8: return FirstSupported({F::D24S8, F::D24X8, F::DF24, F::D16, F::DF16}, usage);
    case F::D16: return FirstSupported({F::D16, F::DF16}, usage);
    default: return F::Unknown;
  }
}

// The class tests follow the order used for the request, so the format and its chain belong
// together. An XK_IMAGE_8888 image without flags asks for DXT5 and, if refused, goes to the
// last-resort list. The image itself isn't changed.
GpuFormat xk_Image_ChooseDeviceFormat(const xkImage* image) {
  const GpuFormat requested = xk_Image_GetD3DFormat(image);
  if (xk_Image_IsRenderTarget(image)) return xk_RenderTargetFormat_ChooseSupported(requested);
  if (xk_Image_IsDepth(image)) return xk_DepthFormat_ChooseSupported(requested);
  return xk_TextureFormat_ChooseSupported(requested, image->textureFlags & XK_IMAGE_TEX_KEEP_UNCOMPRESSED);
}
