/*
 * Keeps a part's own copy of its text, counts its lines and draws it. New text passes through
 * Show, which frees the old one and takes ownership of the copy. Measuring and drawing both start
 * at TakeFont, then prepare the font entry before the text layer uses it, because scale, colour
 * and alpha are set on font objects that come from the registry. Render draws either a window of
 * single lines starting at m_topLine or the whole text in one call.
 */
#include "engine/menu/parts/text_block.h"

#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu_item_part.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/text/text_layout.h"

#include <algorithm>
#include <cmath>

namespace XK {

namespace {

// m holds the x axis in 0 and 1, the y axis in 2 and 3 and the origin in 4 and 5. The move is
// scaled and turned with the part: at scale 2, a move of (10, 5) shifts the origin by (20, 10).
void MoveInOwnAxes(float m[6], float dx, float dy)
{
    m[4] += dx * m[0] + dy * m[2];
    m[5] += dx * m[1] + dy * m[3];
}

std::int32_t ClampToInt(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

LubeTextBlock::~LubeTextBlock()
{
    Clear();
}

// m_displayed can point at the owned text, so both pointers are dropped together.
void LubeTextBlock::Clear()
{
    xk_Text_Delete(m_owned);
    m_owned = nullptr;
    m_displayed = nullptr;
    m_fade.reset();
}

// Takes ownership of text, which must be a fresh copy and not the current one, since Clear frees
// that first. The fade table goes too, so it has to be set again after each new text.
void LubeTextBlock::Show(xkText* text)
{
    Clear();
    m_owned = text;
    m_displayed = text;
}

void LubeTextBlock::SetText(const char* bytes)
{
    Show(xk_Text_NewFromAscii(bytes ? bytes : ""));
}

void LubeTextBlock::SetText(const xkText& text)
{
    // Copied before the old text goes: the source may be the part's own text.
    Show(xk_Text_NewCopy(&text));
}

LubeFont* LubeTextBlock::TakeFont()
{
    // The default is looked up only while no font is set; once found it is kept, until
    // ScriptSetFont replaces it.
    if (!m_font)
        m_font = xk_Lube_GetDefaultFont();
    return m_font;
}

LubeFont* LubeTextBlock::PrepareMeasure()
{
    LubeFont* entry = TakeFont();
    if (!entry || !entry->font)
        return nullptr;
    // Set before each measurement, as the font may still carry the scale of an earlier use. An
    // entry scale of 2 with a text scale of 0.5 measures at 1.
    xk_Font_SetScale(entry->font, entry->scaleX * m_textScaleX, entry->scaleY * m_textScaleY);
    if (m_secondaryFont)
        xk_LubeFont_Apply(m_secondaryFont);
    return entry;
}

std::int32_t LubeTextBlock::TotalLines()
{
    LubeFont* entry = PrepareMeasure();
    if (!entry || !m_displayed)
        return 0;
    const float width = m_part.m_size.x;
    // Asks for the non-scrolling flags even in scrolling mode, because the whole text is counted
    // and not the window.
    std::uint32_t flags = xk_LubeText_Anchor(m_alignment, width, m_part.m_size.y, false).flags;
    if (m_scaleToFitX)
        flags |= XK_TEXT_FIT_WIDTH;
    if (m_secondaryFont && m_secondaryFont->font)
        return xk_Text_MeasureWidth(m_displayed, m_secondaryFont->font, entry->font, flags, width);
    return xk_Text_MeasureHeight(entry->font, m_displayed, flags, width);
}

std::int32_t LubeTextBlock::LinesShown()
{
    const LubeFont* entry = TakeFont();
    if (!entry || !entry->font)
        return 0;
    // A set count wins over the height, but only once a font is there; without one the result is 0
    // either way.
    if (m_linesShown > 0)
        return m_linesShown;
    const float step = entry->font->lineHeight + entry->font->spacing;
    return step != 0.0f ? ClampToInt(std::int64_t(std::floor(m_part.m_size.y / step))) : 0;
}

float LubeTextBlock::LineStep(const LubeFont* entry)
{
    if (!entry->font)
        return 10.0f;
    // A gap of 2 and a height of 12 at scale 1.5 give 21, plus 1 is a step of 22.
    return std::ceil((entry->font->lineGap + entry->font->lineHeight) * entry->font->scaleY) + 1.0f;
}

void LubeTextBlock::ClampTopLine(std::int64_t top)
{
    // With 7 lines and 3 shown the last top is 4, so a request for 98 ends there. A text shorter
    // than the window makes last negative, which is why the limit to 0 comes second.
    const std::int64_t last = std::int64_t(TotalLines()) - LinesShown();
    m_topLine = ClampToInt(std::max<std::int64_t>(std::min(top, last), 0));
}

void LubeTextBlock::Render(const xkM23& world, std::uint32_t alpha)
{
    if (!m_displayed || m_displayed->empty())
        return;
    LubeFont* entry = TakeFont();
    if (!entry)
        return;
    const float a = float(m_part.AlphaByte()) / 255.0f * float(alpha) / 255.0f;
    // The colour's top byte is masked off because alpha is passed separately, as the part's alpha
    // times the inherited one, scaled to 0 to 1.
    xk_LubeFont_SetColourAlpha(entry, m_part.m_packedColour & 0x00FFFFFF, a);
    xk_LubeFont_Apply(entry);
    Font* iconFont = nullptr;
    if (m_secondaryFont) {
        xk_LubeFont_SetAlpha(m_secondaryFont, a);
        xk_LubeFont_Apply(m_secondaryFont);
        iconFont = m_secondaryFont->font;
    }
    if (entry->font)
        xk_Font_ApplyPaletteColour(entry->font, m_blendMode);

    const float w = m_part.m_size.x, h = m_part.m_size.y;
    const LubeTextAnchor anchor = xk_LubeText_Anchor(m_alignment, w, h, m_scroll);
    std::uint32_t flags = anchor.flags;
    if (m_scaleToFitX)
        flags |= XK_TEXT_FIT_WIDTH;
    if (m_scaleToFitXY)
        flags |= XK_TEXT_FIT_HEIGHT;
    const float step = LineStep(entry);
    std::int32_t lines = 0;
    // Stays 0 outside scrolling mode, and also when the height holds no full step; 0 selects the
    // whole-text drawing further down.
    if (m_scroll)
        lines = m_linesShown > 0 ? m_linesShown : step != 0.0f ? ClampToInt(std::int64_t(std::floor(h / step))) : 0;
    if (anchor.y < 0.0f)
        return;

    float m[6] = {world.m00, world.m01, world.m10, world.m11, world.tx, world.ty};
    const float maxWidth = w + 0.5f;
    if (lines > 0) {
        // Lines keep their index in the whole text, so the origin is moved up by the lines
        // skipped: a step of 22 and a top line of 2 lift it by 44.
        MoveInOwnAxes(m, anchor.x, anchor.y - std::trunc(step) * float(m_topLine));
        // Added in 64 bits, so a very large set count cannot overflow the end of the window.
        const std::int64_t end = std::int64_t(m_topLine) + lines;
        for (std::int64_t line = m_topLine; line < end && line < kTextMaxLines; ++line) {
            if (iconFont)
                xk_Text_DrawWithIconFont(iconFont, entry->font, flags, m_displayed, m, std::int32_t(line), maxWidth);
            else
                xk_Text_DrawFormatted(m, flags, entry->font, m_displayed, std::int32_t(line), maxWidth, nullptr, 0);
        }
        return;
    }
    MoveInOwnAxes(m, anchor.x, anchor.y);
    // The fade table takes precedence over the icon font and applies only to whole-text drawing.
    // Half its size is the number of pairs, which is 0 for a table that is present but empty.
    if (m_fade)
        xk_Text_DrawInBox(std::int32_t(m_fade->size() / 2), -1, m_fade->data(), entry->font, m_displayed, flags, m,
                          maxWidth);
    else if (iconFont)
        xk_Text_DrawWithIconFont(iconFont, entry->font, flags, m_displayed, m, -1, maxWidth);
    else
        xk_Text_Draw(m_displayed, m, entry->font, flags, maxWidth);
}

}  // namespace XK
