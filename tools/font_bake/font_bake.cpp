// Baking a TrueType font into a glyph page and a version-8 glyph table.
#include "tools/font_bake/font_bake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/images/image_map.h"
#include "engine/images/texture_file.h"
#include "tools/font_bake/freetype_face.h"

namespace XK::FontBake {
namespace {

using TexturePack::Put32;

// Copies the bit pattern, so the table holds the float itself and not a value converted to an
// integer.
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  Put32(out, w);
}

// The coverage is one byte a pixel, width * height bytes with no padding between rows. Pack sets x
// and y; until then they are 0 and mean nothing.
struct RenderedGlyph {
  uint32_t code;
  int width, height, left, top;
  float advance;
  std::vector<uint8_t> coverage;
  int x = 0, y = 0;  // place on the page
};

// Copies the picture out of the face's glyph slot, because the next glyph loaded into the face
// overwrites that slot. On false, out is left untouched.
bool Render(FT_Face face, uint32_t code, RenderedGlyph* out) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 is the font's "missing character" glyph. Rejecting it keeps placeholder boxes off the
  // page.
  if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER)) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& b = slot->bitmap;
  *out = {code, int(b.width), int(b.rows), slot->bitmap_left, slot->bitmap_top, float(slot->advance.x) / 64.0f, {}};
  out->coverage.resize(size_t(b.width) * b.rows);
  // Source rows are pitch bytes apart, which can be more than the width, so each row is copied on
  // its own. A glyph without rows, such as a space, copies nothing but still keeps its advance.
  for (unsigned row = 0; row < b.rows; ++row) std::memcpy(&out->coverage[row * b.width], b.buffer + long(row) * b.pitch, b.width);
  return true;
}

// Shelf packing with a pixel of space around every glyph; returns the page height used.
uint32_t Pack(std::vector<RenderedGlyph>& glyphs, uint32_t pageWidth) {
  std::vector<RenderedGlyph*> order;
  for (auto& g : glyphs) order.push_back(&g);
  // Tallest first, so the first glyph of a shelf sets its height and the lower ones waste little
  // room. The stable sort keeps glyphs of equal height in their given order, which makes the page
  // repeatable.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->height > b->height; });
  int x = 1, y = 1, shelf = 0;
  for (RenderedGlyph* g : order) {
    // The extra 1 keeps a free column at the right edge. On a page 64 wide, a glyph 10 wide still
    // fits at x = 53 (53 + 10 + 1 = 64), but at x = 54 it starts a new shelf.
    if (x + g->width + 1 > int(pageWidth)) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    g->x = x;
    g->y = y;
    x += g->width + 1;
    shelf = std::max(shelf, g->height);
  }
  return uint32_t(y + shelf + 1);
}

// The smallest power of two not below v: 300 gives 512, 256 stays 256, and 0 gives 1.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// FreeType measures in 64ths of a pixel: 1184 becomes 18.5.
float Pixels(FT_Pos v) { return float(v) / 64.0f; }

}  // namespace

std::vector<uint32_t> LatinCodes() {
  std::vector<uint32_t> codes;
  // The two ranges leave out 127 to 0x9F, which are control codes without a picture.
  for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
  for (uint32_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
  for (uint32_t c : {0x152u, 0x153u, 0x178u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u,
                     0x20ACu}) {
    codes.push_back(c);
  }
  return codes;
}

bool Bake(const BakeOptions& options, BakedFont* out, std::string* error) {
  FreeTypeFace ft;
  if (!ft.Open(options.fontPath, options.pixelSize, error)) return false;
  FT_Face face = ft.Face();
  std::vector<RenderedGlyph> glyphs;
  // A character the font lacks is dropped without a message; the bake fails only when none at all
  // is left.
  for (uint32_t code : options.codes) {
    RenderedGlyph g;
    if (Render(face, code, &g)) glyphs.push_back(std::move(g));
  }
  if (glyphs.empty()) return *error = "the font has none of the characters", false;
  const uint32_t width = options.pageWidth, height = NextPow2(Pack(glyphs, width));
  if (height > 4096) return *error = "the glyphs do not fit a page", false;
  TexturePack::Picture& page = out->page;
  // Empty pixels are white with zero alpha, not black, so filtering at a glyph's edge blends in no
  // dark fringe.
  page = {width, height, std::vector<uint32_t>(size_t(width) * height, 0x00FFFFFF)};
  for (const RenderedGlyph& g : glyphs) {
    for (int row = 0; row < g.height; ++row) {
      for (int col = 0; col < g.width; ++col) {
        page.argb[size_t(g.y + row) * width + size_t(g.x + col)] = uint32_t(g.coverage[size_t(row * g.width + col)]) << 24 | 0xFFFFFF;
      }
    }
  }
  const FT_Size_Metrics& m = face->size->metrics;
  // FreeType gives the descender as a negative number below the baseline; the table stores it as a
  // positive depth.
  const float ascender = Pixels(m.ascender), descent = -Pixels(m.descender);
  // Renders the character afresh, so it works even when the code is not among those baked. A
  // character the font lacks measures 0.
  const auto Measure = [&](uint32_t code, bool height) {
    RenderedGlyph g;
    return Render(face, code, &g) ? (height ? float(g.top) : g.advance) : 0.0f;
  };
  float widestDigit = 0.0f, widestGlyph = 0.0f;
  for (const RenderedGlyph& g : glyphs) {
    if (g.code >= '0' && g.code <= '9') widestDigit = std::max(widestDigit, g.advance);
    if (g.code >= 32 && g.code < 128) widestGlyph = std::max(widestGlyph, g.advance);
  }
  std::vector<uint8_t>& b = out->glyphBlock;
  b.clear();
  Put32(b, 8u << 16);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, uint32_t(glyphs.size()));
  // widestDigit, widestGlyph, spacing, lineGap, height1 (x height), baseline, height2 (capital
  // height), descent, height3 (ascender).
  for (float v : {widestDigit, widestGlyph, 0.0f, 0.0f, Measure('x', true), ascender, Measure('H', true), descent, ascender}) {
    PutFloat(b, v);
  }
  // The table is written in ascending code order. Sorting after the page is painted is harmless,
  // as each glyph carries its own place.
  std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& c) { return a.code < c.code; });
  for (const RenderedGlyph& g : glyphs) {
    // The page rectangle is stored as fractions of the page size: x = 64 on a page 256 wide
    // becomes 0.25. The advance and the two offsets stay in pixels.
    for (float v : {float(g.x) / float(width), float(g.x + g.width) / float(width), float(g.y) / float(height),
                    float(g.y + g.height) / float(height), g.advance, float(g.left), float(g.top)}) {
      PutFloat(b, v);
    }
    Put32(b, g.code);
    Put32(b, 0);
  }
  return true;
}

std::vector<uint8_t> WriteFontFile(const BakedFont& font, bool tdx) {
  if (tdx) {
    // Uncompressed, 8 bits a channel, full size and one level: glyph edges stay sharp.
    TexturePack::TdxOptions options;
    options.flagsA = XK_TDX_A_ALPHA | XK_TDX_A_KEEP_UNCOMPRESSED | XK_TDX_A_HIGH_COLOUR;
    options.flagsB = XK_TDX_B_KEEP_FULL_SIZE | XK_TDX_B_SINGLE_LEVEL;
    options.mips = false;
    options.extra = font.glyphBlock;
    return TexturePack::WriteTdx({font.page}, options);
  }
  TexturePack::ImgRecord record;
  record.picture = font.page;
  record.dataBlock = font.glyphBlock;
  record.flags = XK_IMG_KEEP_UNCOMPRESSED | XK_IMG_HIGH_COLOUR | XK_IMG_KEEP_FULL_SIZE | XK_IMG_SINGLE_LEVEL;
  return TexturePack::WriteImg({record});
}

}  // namespace XK::FontBake
