// Font records: the palette, the slots, the loaded-font map, creation, release and settings.
#include "engine/render/text/font.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/images/image.h"
#include "engine/render/text/font_local.h"

namespace XK {
namespace {

// The map and the slots hold plain pointers that count as no reference; xk_Font_Release takes a
// font out of both before freeing it.
struct FontSystem {
  std::map<std::string, Font*> loaded;
  Font* slots[kFontSlotCount] = {};
  ColourSet palette[kFontPaletteSize] = {};
};

FontSystem& System() {
  static FontSystem system;
  return system;
}

// Entries 0-9 come from the table, 31 is opaque black, and 10-30 are fully transparent. All four
// corners of an entry get the same colour.
void FillPalette(ColourSet* palette) {
  static constexpr uint32_t kColours[10] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FFFF, 0xFF000000, 0xC8000000,
                                            0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFFFFFFFF};
  for (int i = 0; i < kFontPaletteSize; ++i) {
    const uint32_t c = i < 10 ? kColours[i] : i == 31 ? 0xFF000000 : 0;
    palette[i] = {{c, c, c, c}, 0};
  }
}

int PadPointer() { return xk_SetLastError(ERR_PAD_POINTER); }

}  // namespace

// Entries are dropped without releasing their fonts, so a font loaded before this call can no
// longer be found by name or slot.
void xk_Font_InitialiseSystem() {
  FontSystem& s = System();
  s.loaded.clear();
  std::fill(std::begin(s.slots), std::end(s.slots), nullptr);
  FillPalette(s.palette);
}

const ColourSet* xk_Font_PaletteEntry(int32_t index) {
  // The static's initialiser fills the palette on the first call, so entries are valid even before
  // xk_Font_InitialiseSystem has run.
  static const bool filled = (FillPalette(System().palette), true);
  (void)filled;
  return index >= 0 && index < kFontPaletteSize ? &System().palette[index] : nullptr;
}

Font* xk_Font_FromSlot(int32_t slot) {
  return slot >= 0 && slot < kFontSlotCount ? System().slots[slot] : nullptr;
}

void xk_Font_RegisterLoaded(Font* font) { System().loaded[font->shortName] = font; }

// The pointer is compared as well as the name: another font may have been registered under the
// same name since, and its entry must stay.
void xk_Font_UnregisterLoaded(Font* font) {
  auto& loaded = System().loaded;
  const auto it = loaded.find(font->shortName);
  if (it != loaded.end() && it->second == font) loaded.erase(it);
}

// A negative count is treated as 0 and leaves glyphs null. A slot already in use is simply
// overwritten; its former font is not released and keeps its own slot number.
Font* xk_Font_Create(int32_t glyphCount, int32_t slot) {
  Font* font = new Font{};
  font->glyphCount = std::max(glyphCount, 0);
  font->glyphs = font->glyphCount ? new FontGlyph[size_t(font->glyphCount)]{} : nullptr;
  font->shadowPaletteIndex = 4;
  std::fill(std::begin(font->colours), std::end(font->colours), 0xFFFFFFFFu);
  font->scaleX = font->scaleY = 1.0f;
  font->shadowX = font->shadowY = 6;
  font->referenceCount = 1;
  font->slot = slot;
  if (slot >= 0 && slot < kFontSlotCount) System().slots[slot] = font;
  return font;
}

void xk_Font_Release(Font* font) {
  if (!font || --font->referenceCount > 0) return;
  // A later font may have taken the slot, so it is cleared only while it still points to this one.
  if (font->slot >= 0 && font->slot < kFontSlotCount && System().slots[font->slot] == font) {
    System().slots[font->slot] = nullptr;
  }
  if (!font->shortName.empty()) xk_Font_UnregisterLoaded(font);
  if (font->image) xk_Image_Release(font->image);
  delete[] font->glyphs;
  delete font;
}

// The table must be sorted by ascending code. With duplicate codes the first entry is the one
// found.
const FontGlyph* xk_Font_FindGlyph(const Font* font, uint32_t code) {
  if (!font) {
    PadPointer();
    return nullptr;
  }
  const FontGlyph* begin = font->glyphs;
  const FontGlyph* end = begin + font->glyphCount;
  const FontGlyph* it = std::lower_bound(begin, end, code, [](const FontGlyph& g, uint32_t c) { return g.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

const FontGlyph* xk_Font_Glyph(const Font* font, uint32_t code) {
  if (!font) return nullptr;
  if (font->kind == 3) return xk_Font_FindGlyph(font, code);
  if (font->kind > 3 || code >= uint32_t(font->glyphCount)) return nullptr;
  const FontGlyph* g = &font->glyphs[code];
  // In a table indexed by code, an absent character still has an entry; equal left and right
  // coordinates mark it as empty.
  return g->u0 != g->u1 ? g : nullptr;
}

Font* xk_Font_FindByName(const char* name) {
  if (!name) return nullptr;
  const auto& loaded = System().loaded;
  const auto it = loaded.find(name);
  return it == loaded.end() ? nullptr : it->second;
}

namespace {
// Keeps the extension: "fonts/Small.tdx" gives "SMALL.TDX". The cast to uint8_t matters because
// toupper is undefined for negative char values.
std::string ShortUpper(const char* path) {
  const char* tail = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') tail = p + 1;
  }
  std::string out(tail);
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}
}  // namespace

Font* xk_Font_FindByPath(const char* path) { return path ? xk_Font_FindByName(ShortUpper(path).c_str()) : nullptr; }

// The old map entry is removed while the old short name is still there to find it. The new name is
// not entered in the map; the caller does that with xk_Font_RegisterLoaded.
int xk_Font_SetName(const char* name, Font* font) {
  if (!font) return PadPointer();
  if (!font->shortName.empty()) xk_Font_UnregisterLoaded(font);
  if (!name) {
    font->fullName.clear();
    font->shortName.clear();
    return 0;
  }
  font->fullName = name;
  for (char& c : font->fullName) c = char(std::toupper(uint8_t(c)));
  font->shortName = ShortUpper(name);
  return 0;
}

void xk_Font_GetScale(const Font* font, float* x, float* y) {
  if (!font) font = xk_Font_GetDefault();
  if (x) *x = font->scaleX;
  if (y) *y = font->scaleY;
}

// With a null font this changes the shared default font, and so the text of everyone who draws
// with it.
void xk_Font_SetScale(Font* font, float x, float y) {
  if (!font) font = xk_Font_GetDefault();
  font->scaleX = x;
  font->scaleY = y;
}

void xk_Font_SetUniformScale(Font* font, float scale) { xk_Font_SetScale(font, scale, scale); }

int xk_Font_SetColour(Font* font, uint32_t colour) {
  if (!font) return PadPointer();
  // The blend mode has to be read before paletteIndex becomes -1, after which the entry can't be
  // reached. A font already using its own colours keeps its blend mode.
  if (const ColourSet* entry = xk_Font_PaletteEntry(font->paletteIndex)) font->blendMode = entry->blendMode;
  std::fill(std::begin(font->colours), std::end(font->colours), colour);
  font->paletteIndex = -1;
  return 0;
}

// Alpha is expected in the range 0 to 1 and is truncated: 0.5 gives 127, so the top byte becomes
// 0x7F. Any top byte in rgb is ignored.
int xk_Font_SetColourAlpha(uint32_t rgb, Font* font, float alpha) {
  return xk_Font_SetColour(font, uint32_t(int32_t(alpha * 255.0f)) << 24 | (rgb & 0xFFFFFF));
}

// Copies the palette entry's corner colours into the font before detaching from it, but takes the
// blend mode from the caller, not from the entry.
int xk_Font_ApplyPaletteColour(Font* font, int32_t blendMode) {
  if (!font) return PadPointer();
  if (const ColourSet* entry = xk_Font_PaletteEntry(font->paletteIndex)) {
    std::copy(std::begin(entry->colours), std::end(entry->colours), font->colours);
  }
  font->paletteIndex = -1;
  font->blendMode = blendMode;
  return 0;
}

// A valid palette index wins over the font's own colours. The font must not be null.
ColourSet xk_Font_ColourSet(const Font* font) {
  if (const ColourSet* entry = xk_Font_PaletteEntry(font->paletteIndex)) return *entry;
  ColourSet own{};
  std::copy(std::begin(font->colours), std::end(font->colours), own.colours);
  own.blendMode = font->blendMode;
  return own;
}

int32_t xk_Font_GlyphPage(const FontGlyph& glyph) {
  const float page = std::floor(glyph.v0);
  // The range is tested as a float because converting an out-of-range float to an integer is
  // undefined; a NaN fails both tests and gives -1. A v0 of 2.25 gives page 2.
  return page >= 0.0f && page <= float(kFontMaxPage) ? int32_t(page) : -1;
}

xkImage* xk_Font_PageImage(const Font* font, int32_t page) {
  xkImage* image = font ? font->image : nullptr;
  // Page 2 is two steps along the sub-image chain; a chain that is too short ends in null.
  for (int32_t i = 0; image && i < page; ++i) image = image->nextSubImage;
  return page >= 0 ? image : nullptr;
}

}  // namespace XK
