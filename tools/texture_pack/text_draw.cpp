// A line of text over a picture, rendered with FreeType from a TrueType font.
#include <algorithm>
#include <cmath>

#include "tools/font_bake/freetype_face.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

// The characters of UTF-8 text; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* codes) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = uint8_t(text[i]);
    // The lead byte's high bits give the number of bytes that follow, from 0 to 3; a stray
    // continuation byte gives -1.
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // The last byte of the sequence is at i + extra, so a cut-off one is caught before it is read:
    // E4 B8 alone wants two more bytes, and 0 + 2 >= 2 refuses it.
    if (extra < 0 || i + size_t(extra) >= text.size()) return false;
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following bytes. C2 A9
    // gives 2, then 2 << 6 | 0x29 = 0xA9.
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = uint8_t(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    codes->push_back(code);
    i += size_t(extra) + 1;
  }
  return true;
}

}  // namespace

// Works in two passes, measuring and then drawing. Decoding, opening the font and looking up the
// characters all come before the first pixel is changed, so a false return leaves the picture as
// it was.
bool DrawText(const std::string& fontPath, int pixelSize, uint32_t argb, float centreX, float centreY,
              const std::string& text, Picture* picture, std::string* error) {
  std::vector<uint32_t> codes;
  if (!DecodeUtf8(text, &codes)) return *error = "text: not UTF-8", false;
  FontBake::FreeTypeFace ft;
  if (!ft.Open(fontPath, pixelSize, error)) return false;
  FT_Face face = ft.Face();
  // The line's width first (advances in 26.6 pixels), to centre it.
  long width = 0;
  for (uint32_t code : codes) {
    if (!FT_Get_Char_Index(face, code) || FT_Load_Char(face, code, FT_LOAD_DEFAULT)) return *error = "text: the font cannot draw character " + std::to_string(code), false;
    width += face->glyph->advance.x;
  }
  const int ascender = int(face->size->metrics.ascender >> 6), descender = int(face->size->metrics.descender >> 6);
  long penX = std::lround(centreX * float(picture->width) * 64.0f) - width / 2;
  // The descender is negative below the baseline. With 30 and -8 about row 32 the baseline is 32 +
  // 11 = 43, and the box from 13 to 51 has its middle at 32.
  const int baseline = int(std::lround(centreY * float(picture->height))) + (ascender + descender) / 2;
  for (uint32_t code : codes) {
    FT_Load_Char(face, code, FT_LOAD_RENDER);
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const int left = int(penX >> 6) + glyph->bitmap_left, top = baseline - glyph->bitmap_top;
    for (int row = 0; row < int(bitmap.rows); ++row)
      for (int column = 0; column < int(bitmap.width); ++column) {
        const int x = left + column, y = top + row;
        // Glyphs that reach past the picture are clipped pixel by pixel.
        if (x < 0 || y < 0 || x >= int(picture->width) || y >= int(picture->height)) continue;
        const uint8_t cover = bitmap.buffer[row * bitmap.pitch + column];
        if (!cover) continue;
        uint32_t& pixel = picture->argb[size_t(y) * picture->width + size_t(x)];
        pixel = CoverOver(pixel, argb, float(cover) / 255.0f);
      }
    penX += glyph->advance.x;
  }
  return true;
}

}  // namespace XK::TexturePack
