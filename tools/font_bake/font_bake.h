#pragma once
// font_bake: renders a TrueType font with FreeType into a glyph image (a .tdx or .img) whose data
// block holds a version-8 glyph table, and makes the one-bit bitmap of the engine's built-in
// 8 x 15 font.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/texture_pack/texture_write.h"

namespace XK::FontBake {

struct BakeOptions {
  std::string fontPath;
  int pixelSize = 16;
  std::vector<uint32_t> codes;  // characters to bake, in any order
  uint32_t pageWidth = 256;     // the page grows in height (powers of two)
  bool tdx = true;              // else an image map (.img)
};

struct BakedFont {
  TexturePack::Picture page;        // white glyphs, coverage in alpha
  std::vector<uint8_t> glyphBlock;  // the version-8 glyph table
};

// The codes of Latin text in English, French, German and Spanish (printable ASCII, Latin-1,
// the French ligatures, quotes, dashes, the euro and the layout's fallback bullet).
std::vector<uint32_t> LatinCodes();

// Renders the font: true, or false with a message.
bool Bake(const BakeOptions& options, BakedFont* out, std::string* error);
// The file bytes of a baked font (.tdx or .img).
std::vector<uint8_t> WriteFontFile(const BakedFont& font, bool tdx);

// The built-in font's bitmap: 64 rows of 8 words (least significant bit leftmost) holding the
// printable ASCII characters of a monospaced font in 8 x 15 cells, 32 cells a row.
bool BakeDefaultBitmap(const std::string& fontPath, uint32_t bits[64][8], std::string* error);
// The bitmap as a C++ source file defining XK::kDefaultFontBits.
std::string DefaultBitmapSource(const uint32_t bits[64][8]);

}  // namespace XK::FontBake
