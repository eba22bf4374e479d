#pragma once
// Private to the font files: the loaded-font map and the table converters of each version.

#include <cstddef>
#include <cstdint>

#include "engine/render/text/font.h"

namespace XK {

// Enters a font under its short name.
void xk_Font_RegisterLoaded(Font* font);
void xk_Font_UnregisterLoaded(Font* font);

// Converters of each glyph-table version: a new font, or null when the block is too short.
Font* xk_Font_FromLegacyData(const uint8_t* block, size_t size, int32_t imageWidth, int32_t imageHeight, int32_t slot);
Font* xk_Font_ConvertV2(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV3(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV4(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV5(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV6(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV7(const uint8_t* block, size_t size, int32_t slot);
Font* xk_Font_ConvertV8(const uint8_t* block, size_t size, int32_t slot);

}  // namespace XK
