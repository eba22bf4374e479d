// Glyph tables of font files, versions 0 to 8, read from an image's data block. Every read is
// checked against the block's size: a table whose records or count run past the block is refused.
#include <algorithm>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/render/text/font_local.h"

namespace XK {
namespace {

// A bounded view of the block; reads past its end fail and give 0.
struct BlockReader {
  // The view borrows its bytes and owns nothing, so the block has to stay alive while a reader is
  // in use.
  const uint8_t* data;
  size_t size;
  // Testing offset first keeps size - offset from wrapping, and offset + bytes is never formed, so
  // a huge offset cannot overflow into range. With size 10, offset 8 and 4 bytes, 4 <= 2 fails.
  // Zero bytes at offset == size pass, which ReadTable relies on.
  bool Has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
  uint32_t Word(size_t offset) const {
    uint32_t v = 0;
    // Joining the bytes low end first gives the same value on hosts of either byte order and needs
    // no alignment of data.
    if (Has(offset, 4)) v = uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
                           uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24;
    return v;
  }
  float Float(size_t offset) const {
    const uint32_t w = Word(offset);
    float f;
    // Copying the bits avoids breaking the aliasing rules. Any pattern is taken as it is, NaN and
    // infinities included.
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
  int32_t Int(size_t offset) const { return int32_t(Word(offset)); }
};

// Which glyph fields a record holds, in order, and what follows the records.
enum Field : uint8_t { U0, U1, V0, V1, Advance, CellWidth, XOffset, YOffset, Code, Extra };
// The values index the pointer array in SetMetric, so both lists must keep the same order.
enum Metric : uint8_t { LineHeight, WidestDigit, WidestGlyph, Spacing, LineGap, Height1, Height2, Descent, Height3, Baseline };

// One version's table in one of two shapes. Fixed: version word, records, metrics. Counted: count
// at byte 16, metrics, then records. It only points at its arrays, so they must outlive it.
struct TableLayout {
  uint32_t kind;
  int32_t fixedCount;             // 0: the count is the word at byte 16
  size_t metricsAt;               // offset of the metrics before the records (counted tables)
  const Field* fields;
  size_t fieldCount;
  const Metric* metrics;          // after the records (fixed tables) or before them (counted)
  size_t metricCount;
};

// Each field takes one 4-byte word, which is why ReadTable can step by 4 and size a record as 4 *
// fieldCount.
void SetField(FontGlyph* g, Field field, const BlockReader& r, size_t at) {
  switch (field) {
    case U0: g->u0 = r.Float(at); break;
    case U1: g->u1 = r.Float(at); break;
    case V0: g->v0 = r.Float(at); break;
    case V1: g->v1 = r.Float(at); break;
    case Advance: g->advance = r.Float(at); break;
    case CellWidth: g->cellWidth = r.Float(at); break;
    case XOffset: g->xOffset = r.Float(at); break;
    case YOffset: g->yOffset = r.Float(at); break;
    case Code: g->code = r.Word(at); break;
    case Extra: g->extra = r.Word(at); break;
  }
}

void SetMetric(Font* font, Metric metric, float v) {
  float* targets[] = {&font->lineHeight, &font->widestDigit, &font->widestGlyph, &font->spacing, &font->lineGap,
                      &font->height1,    &font->height2,     &font->descent,     &font->height3, &font->baseline};
  *targets[metric] = v;
}

// Makes a font from the table that layout describes, or returns null. Sizes are checked before the
// font is created, so a refused table never takes the slot.
Font* ReadTable(const uint8_t* block, size_t size, int32_t slot, const TableLayout& layout) {
  const BlockReader r{block, size};
  // Records of a fixed table start right after the version word.
  size_t recordsAt = 4;
  int64_t count = layout.fixedCount;
  if (!count) {
    if (!r.Has(16, 4)) return nullptr;
    // Read as signed, so a word of 0xFFFFFFFF becomes -1 and is refused below.
    count = r.Int(16);
    // Version 7 gives 20 + 4 * 8 = 52, version 8 with its ninth metric 56.
    recordsAt = layout.metricsAt + 4 * layout.metricCount;
  }
  const size_t recordBytes = 4 * layout.fieldCount;
  const size_t trailer = layout.fixedCount ? 4 * layout.metricCount : 0;
  // The order matters: the start must lie in the block before size - recordsAt is formed, and
  // dividing avoids a product that could overflow. A version 8 block with two glyphs has 128
  // bytes; a count of 3 exceeds (128 - 56) / 36 = 2 and is refused. A count of 0 passes and gives
  // a font without glyphs.
  if (count < 0 || !r.Has(recordsAt, 0) || uint64_t(count) > (size - recordsAt) / recordBytes ||
      !r.Has(recordsAt + size_t(count) * recordBytes, trailer)) {
    return nullptr;
  }
  Font* font = xk_Font_Create(int32_t(count), slot);
  font->kind = layout.kind;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    FontGlyph* g = &font->glyphs[i];
    // The index stands as the code unless the layout has a Code field, which then overwrites it.
    g->code = uint32_t(i);
    for (size_t f = 0; f < layout.fieldCount; ++f) SetField(g, layout.fields[f], r, recordsAt + size_t(i) * recordBytes + 4 * f);
  }
  // In a fixed table the metrics follow the last record: for version 2 that is 4 + 128 * 24 =
  // 3076.
  const size_t metricsAt = layout.fixedCount ? recordsAt + size_t(count) * recordBytes : layout.metricsAt;
  for (size_t m = 0; m < layout.metricCount; ++m) SetMetric(font, layout.metrics[m], r.Float(metricsAt + 4 * m));
  // Kinds 2 and 3 have no LineHeight metric, so it is derived here, after the metrics are read.
  // Heights 10 and 12 with descent 3 give 15.
  if (layout.kind >= 2) {
    font->lineHeight = std::max(font->height2, font->height3) + font->descent;
    if (font->lineHeight == 0.0f) font->lineHeight = 30.0f;
  }
  return font;
}

constexpr Field kFields2[] = {U0, U1, V0, V1, Advance, CellWidth};
constexpr Field kFields3[] = {U0, U1, V0, V1, Advance, CellWidth, XOffset};
// Seven words like kFields3, but without CellWidth, so these glyphs keep the cellWidth that
// xk_Font_Create left.
constexpr Field kFields6[] = {U0, U1, V0, V1, Advance, XOffset, YOffset};
constexpr Field kFields7[] = {U0, U1, V0, V1, Advance, XOffset, YOffset, Code, Extra};
constexpr Metric kMetrics2[] = {LineHeight, WidestDigit, WidestGlyph};
constexpr Metric kMetrics4[] = {LineHeight, WidestDigit, WidestGlyph, Spacing};
constexpr Metric kMetrics6[] = {WidestDigit, WidestGlyph, Spacing, LineGap, Height1, Height2, Descent, Height3};
// Baseline sits between Height1 and Height2, so every later metric moves by one word against
// kMetrics6. The arrays follow the order in the block, not that of the enum.
constexpr Metric kMetrics8[] = {WidestDigit, WidestGlyph, Spacing, LineGap, Height1, Baseline, Height2, Descent, Height3};

// F and M are deduced from the arrays, so the counts cannot drift from them. The 20 is the byte
// after the count word and is used only when count is 0.
template <size_t F, size_t M>
constexpr TableLayout Layout(uint32_t kind, int32_t count, const Field (&fields)[F], const Metric (&metrics)[M]) {
  return {kind, count, 20, fields, F, metrics, M};
}

}  // namespace

// Turns pixel rectangles into texture coordinates by dividing by the image size. Codes equal
// indices here, so the glyphs are in order without sorting.
Font* xk_Font_FromLegacyData(const uint8_t* block, size_t size, int32_t imageWidth, int32_t imageHeight, int32_t slot) {
  const BlockReader r{block, size};
  constexpr int32_t kCount = 128;
  // Needs 4 + 128 * 12 = 1540 bytes, and positive image sizes because they are divisors below.
  if (!r.Has(4, size_t(kCount) * 12) || imageWidth <= 0 || imageHeight <= 0) return nullptr;
  // The low half of the first word is the cell height and the high half the version: 0x0001000F is
  // version 1 with height 15.
  const float cellHeight = float(r.Word(0) & 0xFFFF);
  Font* font = xk_Font_Create(kCount, slot);
  font->kind = 1;
  font->lineHeight = cellHeight;
  for (int32_t i = 0; i < kCount; ++i) {
    const size_t at = 4 + size_t(i) * 12;
    const float x = float(r.Int(at)), y = float(r.Int(at + 4));
    const int32_t width = r.Int(at + 8);
    FontGlyph* g = &font->glyphs[i];
    g->u0 = x / float(imageWidth);
    g->u1 = (x + float(width)) / float(imageWidth);
    g->v0 = y / float(imageHeight);
    g->v1 = (y + cellHeight) / float(imageHeight);
    // Widths of 0 or less give 0, so no glyph gets a negative advance.
    g->advance = g->cellWidth = width > 0 ? float(width) : 0.0f;
    g->code = uint32_t(i);
    font->widestGlyph = std::max(font->widestGlyph, g->advance);
    if (i >= '0' && i <= '9') font->widestDigit = std::max(font->widestDigit, g->advance);
  }
  return font;
}

Font* xk_Font_ConvertV2(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(0, 128, kFields2, kMetrics2)); }
Font* xk_Font_ConvertV3(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(0, 128, kFields3, kMetrics2)); }
Font* xk_Font_ConvertV4(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(0, 128, kFields3, kMetrics4)); }
Font* xk_Font_ConvertV5(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(0, 256, kFields3, kMetrics4)); }
Font* xk_Font_ConvertV6(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(2, 256, kFields6, kMetrics6)); }
// A count of 0 selects the counted shape, where the block itself says how many records follow.
Font* xk_Font_ConvertV7(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(3, 0, kFields7, kMetrics6)); }
Font* xk_Font_ConvertV8(const uint8_t* b, size_t n, int32_t slot) { return ReadTable(b, n, slot, Layout(3, 0, kFields7, kMetrics8)); }

// Picks the reader by version. On success *out is a font for the caller to release; on failure it
// is null and the error code is returned.
int xk_Font_ReadGlyphBlock(const uint8_t* block, size_t size, int32_t imageWidth, int32_t imageHeight, int32_t slot,
                           Font** out) {
  *out = nullptr;
  const BlockReader r{block, size};
  if (!block || !r.Has(0, 4)) return xk_SetLastError(ERR_FONT_DATA);
  const uint32_t version = r.Word(0) >> 16;
  Font* font = nullptr;
  switch (version) {
    case 0: case 1: font = xk_Font_FromLegacyData(block, size, imageWidth, imageHeight, slot); break;
    case 2: font = xk_Font_ConvertV2(block, size, slot); break;
    case 3: font = xk_Font_ConvertV3(block, size, slot); break;
    case 4: font = xk_Font_ConvertV4(block, size, slot); break;
    case 5: font = xk_Font_ConvertV5(block, size, slot); break;
    case 6: font = xk_Font_ConvertV6(block, size, slot); break;
    case 7: font = xk_Font_ConvertV7(block, size, slot); break;
    case 8: font = xk_Font_ConvertV8(block, size, slot); break;
    default: break;
  }
  // Unknown versions and refused tables both arrive here as null.
  if (!font) {
    xk_Log_Printf("FONTS: [glyph block] version %u refused: unknown version or records past the block (%zu bytes)",
                  version, size);
    return xk_SetLastError(ERR_FONT_DATA);
  }
  // Records of versions 7 and 8 carry their own codes in any order, and lookups by code after
  // reading depend on this sort.
  if (version >= 3) xk_Font_SortGlyphs(font);
  font->loadedGlyphCount = font->glyphCount;
  *out = font;
  return 0;
}

}  // namespace XK
