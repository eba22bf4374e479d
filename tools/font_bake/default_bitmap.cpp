// The built-in font's one-bit bitmap, rendered from a monospaced TrueType font.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/font_bake/font_bake.h"
#include "tools/font_bake/freetype_face.h"

namespace XK::FontBake {
namespace {

// A row of 32 cells, each 8 pixels wide, is 256 pixels, which fills exactly the 8 words of 32 bits
// in a row of bits. The highest code baked, 126, falls in cell row 3, so its pixels end at row 59
// of the 64.
constexpr int kCellWidth = 8, kCellHeight = 15, kCellsPerRow = 32;
// The pixel height at which the monospaced font's cells fit 8 x 15.
constexpr int kPixelSize = 13;

}  // namespace

bool BakeDefaultBitmap(const std::string& fontPath, uint32_t bits[64][8], std::string* error) {
  // The size is spelled out because an array parameter is really a pointer, so sizeof bits would
  // give only the size of a pointer. The clearing is needed since pixels are only ever switched on
  // below.
  std::memset(bits, 0, sizeof(uint32_t) * 64 * 8);
  FreeTypeFace ft;
  if (!ft.Open(fontPath, kPixelSize, error)) return false;
  FT_Face face = ft.Face();
  const int ascender = int(face->size->metrics.ascender >> 6);
  for (uint32_t code = 33; code < 127; ++code) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    const int cellX = int(code % kCellsPerRow) * kCellWidth, cellY = int(code / kCellsPerRow) * kCellHeight;
    // A glyph reaching below the cell (the underscore) is lifted into it.
    const int left = face->glyph->bitmap_left;
    // With an ascender of 13, a one-row glyph whose top is -2 would start at row 15. The limit 15
    // - 1 moves it to row 14, the last of the cell.
    const int top = std::max(0, std::min(ascender - face->glyph->bitmap_top, kCellHeight - int(b.rows)));
    for (int row = 0; row < int(b.rows); ++row) {
      for (int col = 0; col < int(b.width); ++col) {
        const int x = left + col, y = top + row;
        if (x < 0 || x >= kCellWidth || y < 0 || y >= kCellHeight) continue;
        // FreeType packs mono pixels with the leftmost in the highest bit, whereas the output
        // wants the leftmost in the lowest, hence the opposite shifts here and below.
        if (!(b.buffer[long(row) * b.pitch + col / 8] & (0x80 >> (col % 8)))) continue;
        const int px = cellX + x, py = cellY + y;
        bits[py][px / 32] |= 1u << (px % 32);
      }
    }
  }
  return true;
}

std::string DefaultBitmapSource(const uint32_t bits[64][8]) {
  std::string out =
      "// The built-in 8 x 15 font: printable ASCII in cells of 8 x 15 pixels, 32 cells a row, as\n"
      "// 64 rows of 8 words with the least significant bit leftmost. Made by tools/font_bake\n"
      "// --default-bitmap from DejaVu Sans Mono (see content/fonts/LICENSE-DejaVu).\n"
      "#include \"engine/render/text/default_font.h\"\n\nnamespace XK {\n\n"
      "const uint32_t kDefaultFontBits[64][8] = {\n";
  char line[128];
  for (int row = 0; row < 64; ++row) {
    out += "    {";
    for (int word = 0; word < 8; ++word) {
      std::snprintf(line, sizeof line, "0x%08X%s", bits[row][word], word < 7 ? ", " : "");
      out += line;
    }
    out += "},\n";
  }
  out += "};\n\n}  // namespace XK\n";
  return out;
}

}  // namespace XK::FontBake
