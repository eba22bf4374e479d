// The built-in font: a version-0 glyph table over the one-bit bitmap, made into the image
// "DefaultFont" once a device exists.
#include "engine/render/text/default_font.h"

#include <algorithm>

#include "engine/images/image.h"
#include "engine/render/render_device.h"
#include "engine/render/text/font.h"
#include "engine/render/text/font_local.h"

namespace XK {
namespace {

constexpr int kWidth = 256, kHeight = 64, kCellsPerRow = kWidth / kDefaultFontCellWidth;

xkImage* MakeImage() {
  if (!xk_Render_Device()) return nullptr;
  // Uncompressed and 8 bits a channel: a compressed or 16-bit format would blur the edges.
  constexpr uint16_t kFlags =
      XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL | XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR;
  xkImage* image = xk_Image_Create(kFlags, "DefaultFont", kWidth, kHeight, XK_IMAGE_8888);
  if (!image) return nullptr;
  if (xk_Image_Lock(image, -1) != 0) {
    xk_Image_Release(image);
    return nullptr;
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool set = (kDefaultFontBits[y][x / 32] >> (x % 32)) & 1;
      const uint8_t v = set ? 255 : 0;
      xk_Image_SetPixel(image, x, y, v, v, v, v);
    }
  }
  xk_Image_Unlock(image, -1);
  return image;
}

// A version-0 table: cell height 15, 128 cells 8 wide, in rows of 32.
Font* MakeFont() {
  uint8_t block[4 + 128 * 12] = {};
  const auto Put = [&block](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  Put(0, kDefaultFontCellHeight);
  for (uint32_t i = 0; i < 128; ++i) {
    Put(4 + i * 12, (i % kCellsPerRow) * kDefaultFontCellWidth);
    Put(8 + i * 12, (i / kCellsPerRow) * kDefaultFontCellHeight);
    Put(12 + i * 12, kDefaultFontCellWidth);
  }
  Font* font = xk_Font_FromLegacyData(block, sizeof block, kWidth, kHeight, -1);
  font->loadedGlyphCount = font->glyphCount;
  font->paletteIndex = 0;
  font->lineGap = 15.0f;
  font->shadowX = font->shadowY = 2;
  font->shadowPaletteIndex = 31;
  return font;
}

}  // namespace

Font* xk_Font_GetDefault() {
  static Font* font = MakeFont();
  // A device that went away took the texture with it: make the image again on the new one.
  if (font->image && !font->image->texture.id && xk_Render_Device()) {
    xk_Image_Release(font->image);
    font->image = nullptr;
  }
  if (!font->image) font->image = MakeImage();
  return font;
}

}  // namespace XK
