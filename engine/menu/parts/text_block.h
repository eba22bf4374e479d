// LubeTextBlock: the text a text part or a line edit shows, and how it is laid out and drawn.
//
// A block belongs to one part (its box gives the layout width and height, its colour and alpha
// tint the font) and holds the part's own copy of its text: a text set from another object is
// copied, so a later change or the end of that object never reaches the part. The text is laid
// out and drawn through the text layer with a font of the menu font registry (the registry's
// first font when none is set). In scrolling mode only a window of lines is drawn, from the top
// line on. The script methods of both kinds that read or change the text live here; the kinds
// list them in their own method tables. Main thread of the part's menu system.
#pragma once

#include "engine/foundation/core/text.h"
#include "engine/maths/types.h"
#include "engine/menu/parts/text_alignment.h"

#include <cstdint>
#include <optional>
#include <vector>

class IStack;

namespace XK {

class CLubeMenuItemPart;
struct LubeFont;

class LubeTextBlock {
public:
    explicit LubeTextBlock(CLubeMenuItemPart& part) : m_part(part) {}
    ~LubeTextBlock();
    LubeTextBlock(const LubeTextBlock&) = delete;
    LubeTextBlock& operator=(const LubeTextBlock&) = delete;

    // Frees the text and the fade table; nothing is displayed afterwards.
    void Clear();
    // Replaces the text with a copy of an 8-bit string (one character a byte) or a wide text.
    void SetText(const char* bytes);
    void SetText(const xkText& text);
    // Hides the text until the next SetText; the text itself is kept.
    void HideText() { m_displayed = nullptr; }
    const xkText* GetDisplayed() const { return m_displayed; }

    // Lines of the whole text laid out at the part's width; 0 without a font.
    std::int32_t TotalLines();
    // Lines in the scrolling window: the set number, else as many as the height holds.
    std::int32_t LinesShown();
    // The step between drawn lines of a font entry.
    static float LineStep(const LubeFont* entry);

    void Render(const xkM23& world, std::uint32_t alpha);

    int ScriptSetWidthAsStringWidth(IStack& stream);
    int ScriptSetAlphaFading(IStack& stream);
    int ScriptSetText(IStack& stream);
    int ScriptGetText(IStack& stream);
    int ScriptClearText(IStack& stream);
    int ScriptSetFont(IStack& stream);
    int ScriptSetSecondaryFont(IStack& stream);
    int ScriptIsTextChanging(IStack& stream);
    int ScriptSetTextAlignment(IStack& stream);
    int ScriptSetScaleToFitX(IStack& stream);
    int ScriptGetScaleToFitX(IStack& stream);
    int ScriptSetScaleToFitXY(IStack& stream);
    int ScriptGetScaleToFitXY(IStack& stream);
    int ScriptSetBlendMode(IStack& stream);
    int ScriptGetBlendMode(IStack& stream);
    int ScriptSetScrollText(IStack& stream);
    int ScriptSetNumLinesShown(IStack& stream);
    int ScriptSetTopLine(IStack& stream);
    int ScriptLineUp(IStack& stream);
    int ScriptLineDown(IStack& stream);
    int ScriptPageUp(IStack& stream);
    int ScriptPageDown(IStack& stream);
    int ScriptGetNumLinesShown(IStack& stream);
    int ScriptGetTopLine(IStack& stream);
    int ScriptGetTotalNumLine(IStack& stream);
    int ScriptSetKbText(IStack& stream);

    LubeFont* m_font = nullptr;
    LubeFont* m_secondaryFont = nullptr;
    std::int32_t m_blendMode = 0;
    bool m_scroll = false;
    std::int32_t m_linesShown = 0;
    std::int32_t m_topLine = 0;
    std::int32_t m_alignment = kTextTopLeft;
    // Pairs of (position, factor); present but empty after set_alpha_fading with no values.
    std::optional<std::vector<float>> m_fade;
    bool m_scaleToFitX = false;
    bool m_scaleToFitXY = false;
    float m_textScaleX = 1.0f;
    float m_textScaleY = 1.0f;

private:
    // The font entry, taking the registry's default (and keeping it) when none is set.
    LubeFont* TakeFont();
    // The font entry with its measuring scale applied, or null.
    LubeFont* PrepareMeasure();
    void Show(xkText* text);
    // Moves the top line to at most total - shown and at least 0.
    void ClampTopLine(std::int64_t top);

    CLubeMenuItemPart& m_part;
    xkText* m_owned = nullptr;
    const xkText* m_displayed = nullptr;
};

}  // namespace XK
