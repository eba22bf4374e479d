#pragma once
// Fonts: a glyph image plus a glyph table and a few metrics. Fonts are loaded by name from the
// image store (the image's data block holds the glyph table), shared by their short name with a
// reference count, reachable through 32 numbered slots for the text codes, and coloured from
// their own colour set or from a fixed palette of 32 colour sets. A built-in 8 x 15 bitmap font
// serves whenever a caller passes no font.
//
// Threads: the font system has no lock of its own. Fonts are loaded and released on the thread
// that loads content; the text layouts read them under the text lock (text_layout.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct xkImage;

namespace XK {

// Four corner colours (top-left, top-right, bottom-left, bottom-right) and a blend preset.
struct ColourSet {
  uint32_t colours[4];
  int32_t blendMode;
};

struct FontGlyph {
  float u0, u1;      // left and right texture coordinate
  float v0, v1;      // top and bottom; the integer part of v0 is the page of the glyph
  float advance;     // pen advance in pixels
  float cellWidth;   // drawn width of the 8-bit wrapped drawing
  float xOffset;     // horizontal offset of the quad from the pen
  float yOffset;     // vertical offset for the alignment flags
  uint32_t extra;    // kept from version-7 and version-8 tables; drawing ignores it
  uint32_t code;     // character code (UTF-16 unit)
};

struct Material;

struct Font {
  uint32_t kind;          // 0-2: table indexed by code; 3: sorted by code and searched
  float lineHeight;
  float height1, height2, descent, height3;
  float widestDigit, widestGlyph;
  xkImage* image;         // one reference held
  int32_t paletteIndex;   // -1: the font's own colours
  int32_t shadowPaletteIndex;
  uint32_t colours[4];
  int32_t blendMode;
  float spacing;
  float scaleX;
  float lineGap;
  float scaleY;
  float baseline;
  int32_t slot;           // 0-31, or outside that range for none
  int32_t shadowX, shadowY;
  int32_t maxLineWidth, lastLineWidth;
  FontGlyph* glyphs;
  int32_t glyphCount;
  int32_t loadedGlyphCount;
  std::string fullName;   // upper case
  std::string shortName;  // after the last '\' or '/'; the key of the loaded-font map
  int32_t referenceCount;
  Font* rubyFont;
  float rubyScaleX, rubyScaleY, rubyRaise;
  std::map<xkImage*, Material*> meshMaterials[5];
  int32_t meshMaterialMap;
};

inline constexpr int kFontSlotCount = 32;
inline constexpr int kFontPaletteSize = 32;
// Highest glyph-table version a font file may carry.
inline constexpr uint32_t kFontMaxVersion = 8;

// --- System ---------------------------------------------------------------------------------

// Once, when the display starts: empty loaded-font map, empty slots, the palette, no default font.
void xk_Font_InitialiseSystem();
// The palette entry, or null outside 0-31.
const ColourSet* xk_Font_PaletteEntry(int32_t index);
// The font of a slot, or null.
Font* xk_Font_FromSlot(int32_t slot);

// --- Creation and lifetime --------------------------------------------------------------------

// A font loaded by name (a .tdx or .img whose data block holds the glyph table), or null. A font
// already loaded under the same short name gains a reference and is returned; slot is then ignored.
Font* xk_Font_Load(const char* name, int32_t slot);
// A new font with the defaults, glyphCount zeroed glyphs and count 1; slot 0-31 takes the slot.
Font* xk_Font_Create(int32_t glyphCount, int32_t slot);
// Drops one reference; at zero frees the font and releases its image.
void xk_Font_Release(Font* font);
// The built-in font, built on first use; lives until the program ends.
Font* xk_Font_GetDefault();

// Reads a glyph block (a font image's data block) into a new font: 0, or 262 when the version is
// above 8 or the records or count run past the block (nothing is kept then). imageWidth and
// imageHeight scale the pixel rectangles of version 0 and 1 tables.
int xk_Font_ReadGlyphBlock(const uint8_t* block, size_t size, int32_t imageWidth, int32_t imageHeight,
                           int32_t slot, Font** out);

// --- Lookup -----------------------------------------------------------------------------------

// The glyph of a kind-3 font (binary search), or null; a null font sets 105.
const FontGlyph* xk_Font_FindGlyph(const Font* font, uint32_t code);
// The glyph of a code whatever the kind, or null when absent.
const FontGlyph* xk_Font_Glyph(const Font* font, uint32_t code);
// The loaded font of an upper-case short name, or null.
Font* xk_Font_FindByName(const char* name);
// The same after stripping the path and upper-casing.
Font* xk_Font_FindByPath(const char* path);
// Stores both names (null clears them): 0, or 105 for a null font.
int xk_Font_SetName(const char* name, Font* font);

// --- Settings (a null font means the default font) -----------------------------------------

void xk_Font_GetScale(const Font* font, float* x, float* y);
void xk_Font_SetScale(Font* font, float x, float y);
void xk_Font_SetUniformScale(Font* font, float scale);
// Own colours = colour, palette entry -1, blend from the entry that was selected. 0 or 105.
int xk_Font_SetColour(Font* font, uint32_t colour);
int xk_Font_SetColourAlpha(uint32_t rgb, Font* font, float alpha);
int xk_Font_ApplyPaletteColour(Font* font, int32_t blendMode);
// The colour set the font draws with: its palette entry, or its own colours.
ColourSet xk_Font_ColourSet(const Font* font);

// --- Metrics ----------------------------------------------------------------------------------

float xk_Font_GetScaledLineHeight(Font* font);
float xk_Font_GetLineHeight(const Font* font);
void xk_Font_ComputeMetrics(Font* font);
void xk_Font_ScanWidths(Font* font);
void xk_Font_ScanWidthsByCode(Font* font);
// Sorts a version 3-8 table by code (ascending), as the loader does.
void xk_Font_SortGlyphs(Font* font);

// The page of a glyph: the integer part of its v0, or -1 outside 0 to kFontMaxPage (a damaged
// table's glyph, drawn from no image).
inline constexpr int32_t kFontMaxPage = 255;
int32_t xk_Font_GlyphPage(const FontGlyph& glyph);
// The image of a page of the font (page 0 is the font's image), or null.
xkImage* xk_Font_PageImage(const Font* font, int32_t page);

}  // namespace XK
