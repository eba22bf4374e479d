// The script methods of text blocks, shared by the text part and the line edit.
#include "engine/menu/parts/text_block.h"

#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/render/text/text_layout.h"
#include "engine/script/stack.h"

#include <algorithm>
#include <cstdint>

namespace XK {

namespace {

float PopFloat(IStack& stream)
{
    float value = 0.0f;
    stream.PopScalar(value);
    return value;
}

std::int32_t PopInt(IStack& stream)
{
    std::int32_t value = 0;
    stream.PopS32(value);
    return value;
}

bool PopFlag(IStack& stream)
{
    bool value = false;
    stream.PopBool(value);
    return value;
}

const char* PopName(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    return name;
}

}  // namespace

// PrepareMeasure runs first so that the text is measured at this block's scale. The width is
// written to the part without a transition and also returned to the script; with no text displayed
// both are 0.
int LubeTextBlock::ScriptSetWidthAsStringWidth(IStack& stream)
{
    const LubeFont* entry = PrepareMeasure();
    const float width = m_displayed ? xk_Text_MeasureWrapped(entry ? entry->font : nullptr, m_displayed) : 0.0f;
    m_part.SetOrTransition(0, &m_part.m_size.x, width, kTransitionNone);
    stream.PushScalar(width);
    return 1;
}

int LubeTextBlock::ScriptSetAlphaFading(IStack& stream)
{
    // Each pair comes as factor, position and is kept as position, factor. An odd count fails
    // on its last value before the old table is touched.
    std::vector<float> pairs;
    // The arguments 1, 0, 0.5, 1 are two pairs and are stored as 0, 1, 1, 0.5. The table is built
    // aside and moved in only after the last pop has succeeded.
    while (stream.Size() > 0) {
        const float factor = PopFloat(stream);
        const float position = PopFloat(stream);
        pairs.push_back(position);
        pairs.push_back(factor);
    }
    m_fade = std::move(pairs);
    return 0;
}

int LubeTextBlock::ScriptSetText(IStack& stream)
{
    // A number passes this test too, so set_text(42) shows "42".
    if (stream.Size() > 0 && stream.IsString(1)) {
        SetText(PopName(stream));
    } else if (stream.Size() > 0 && stream.IsWideString(1)) {
        // The popped object stays the script's; SetText makes the part's own copy. A null object
        // leaves the current text as it is.
        xkText* text = nullptr;
        stream.PopStringObject(text);
        if (text)
            SetText(*text);
    }
    // Takes one optional number after the text and ignores it. A first argument of another type
    // also ends up here, where the pop refuses it.
    if (stream.Size() > 0)
        PopFloat(stream);
    return 0;
}

// Nil stands for no displayed text, whether it was cleared, hidden or never set.
int LubeTextBlock::ScriptGetText(IStack& stream)
{
    if (m_displayed)
        stream.PushText(*m_displayed);
    else
        stream.PushNil();
    return 1;
}

int LubeTextBlock::ScriptClearText(IStack&)
{
    Clear();
    return 0;
}

int LubeTextBlock::ScriptSetFont(IStack& stream)
{
    // A null result is not an error: the next TakeFont falls back to the registry's default.
    m_font = xk_Lube_FindFont(PopName(stream));
    return 0;
}

int LubeTextBlock::ScriptSetSecondaryFont(IStack& stream)
{
    // Null here means no secondary font at all, as there is no default to fall back to.
    m_secondaryFont = xk_Lube_FindFont(PopName(stream));
    return 0;
}

int LubeTextBlock::ScriptIsTextChanging(IStack& stream)
{
    // Arguments are dropped first, so the result is the only value on the stack.
    stream.Clear();
    stream.PushBool(false);
    return 1;
}

int LubeTextBlock::ScriptSetTextAlignment(IStack& stream)
{
    // Stored unchecked; xk_LubeText_Anchor treats a value out of range as top_left when it is
    // used.
    m_alignment = PopInt(stream);
    return 0;
}

int LubeTextBlock::ScriptSetScaleToFitX(IStack& stream)
{
    m_scaleToFitX = PopFlag(stream);
    return 0;
}

int LubeTextBlock::ScriptGetScaleToFitX(IStack& stream)
{
    stream.PushBool(m_scaleToFitX);
    return 1;
}

int LubeTextBlock::ScriptSetScaleToFitXY(IStack& stream)
{
    // Fitting both ways includes fitting the width, so this sets both flags, and false clears
    // both.
    m_scaleToFitX = m_scaleToFitXY = PopFlag(stream);
    return 0;
}

int LubeTextBlock::ScriptGetScaleToFitXY(IStack& stream)
{
    // Both flags are needed, since set_scale_to_fit_x can clear the width flag afterwards and
    // leave the other one set.
    stream.PushBool(m_scaleToFitX && m_scaleToFitXY);
    return 1;
}

int LubeTextBlock::ScriptSetBlendMode(IStack& stream)
{
    xk_LubePart_PopBlendMode(stream, m_blendMode);
    return 0;
}

int LubeTextBlock::ScriptGetBlendMode(IStack& stream)
{
    stream.PushS32(m_blendMode);
    return 1;
}

int LubeTextBlock::ScriptSetScrollText(IStack& stream)
{
    m_scroll = PopFlag(stream);
    return 0;
}

int LubeTextBlock::ScriptSetNumLinesShown(IStack& stream)
{
    // Zero or a negative number hands the count back to the box height, see LinesShown.
    m_linesShown = PopInt(stream);
    return 0;
}

int LubeTextBlock::ScriptSetTopLine(IStack& stream)
{
    // Scripts count lines from 1. The subtraction is done in 64 bits so that the smallest integer
    // does not wrap round before the clamp.
    ClampTopLine(std::int64_t(PopInt(stream)) - 1);
    return 0;
}

int LubeTextBlock::ScriptLineUp(IStack&)
{
    if (m_topLine > 0)
        --m_topLine;
    return 0;
}

int LubeTextBlock::ScriptLineDown(IStack&)
{
    // When all lines fit, the right side is 0 or less and the top line stays put.
    if (std::int64_t(m_topLine) < std::int64_t(TotalLines()) - LinesShown())
        ++m_topLine;
    return 0;
}

int LubeTextBlock::ScriptPageUp(IStack&)
{
    // One line of the old page stays in view: with 3 shown, a top of 4 goes to 2. Only the lower
    // end needs a limit when moving up.
    m_topLine = std::int32_t(std::clamp<std::int64_t>(std::int64_t(m_topLine) - LinesShown() + 1, 0, INT32_MAX));
    return 0;
}

int LubeTextBlock::ScriptPageDown(IStack&)
{
    // The counterpart of paging up: 3 shown lines move the top from 0 to 2, and ClampTopLine stops
    // it at the last full window.
    ClampTopLine(std::int64_t(m_topLine) + LinesShown() - 1);
    return 0;
}

int LubeTextBlock::ScriptGetNumLinesShown(IStack& stream)
{
    stream.PushS32(LinesShown());
    return 1;
}

int LubeTextBlock::ScriptGetTopLine(IStack& stream)
{
    stream.PushS32(m_topLine + 1);
    return 1;
}

int LubeTextBlock::ScriptGetTotalNumLine(IStack& stream)
{
    stream.PushS32(TotalLines());
    return 1;
}

int LubeTextBlock::ScriptSetKbText(IStack& stream)
{
    // Accepts whatever arguments come and discards them; the text is not changed.
    stream.Clear();
    return 0;
}

}  // namespace XK
