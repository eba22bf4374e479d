/*
 * Drives a text part from Lua and checks line counts, scrolling, copying of text, settings and the
 * behaviour without fonts. The fixture swaps the text factory for one that records the part it
 * makes, then a script builds a menu whose item creates two parts, "other" and "text". The tests
 * talk to them through Run, which hands back the script's result or error as a string. Where no
 * script getter exists, as for the fade table, they look into the recorded part's block. Script
 * line numbers start at 1, the block's own m_topLine at 0.
 */
#include "engine/menu/parts/text_part.h"
#include "engine/menu/parts/tests/text_fixture.h"
#include "engine/render/text/text_layout.h"

namespace XK::Test {

namespace {

// Overwritten by each creation, so after SetUp it points at the script's "text", which is created
// after "other".
CLubeMIPText* g_madeText = nullptr;

class TextPart : public TextPartTest {
protected:
    void SetUp() override
    {
        TextPartTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here before Run is used.
        if (HasFatalFailure())
            return;
        // Has to be in place before the script below runs, since that script already creates the
        // parts.
        xk_Lube_SetPartFactory(LubePartKind::Text, [](CLubeMenuItem& item) -> CLubeMenuItemPart* {
            return g_madeText = static_cast<CLubeMIPText*>(xk_Lube_CreateText(item));
        });
        EXPECT_EQ(Run(R"(
            ui:add_font("small", "BITMAP8", 1, 1)
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "B", w = 100, h = 20 } }) end
            B = {}
            function B.initialise(item, menu, d) other = item:create_text() text = item:create_text() end
            m = ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
        EXPECT_NE(xk_Lube_FindFont("small"), nullptr);
    }
    // Puts the normal factory back, so a later test does not write through this fixture's
    // recorder.
    ~TextPart() override { xk_Lube_SetPartFactory(LubePartKind::Text, &xk_Lube_CreateText); }
};

TEST_F(TextPart, PagesMoveByOneLessThanTheLinesShown)
{
    // No count is set yet, so it comes from the height: 47 / 15 is 3.13, floored to 3.
    EXPECT_EQ(Run("text:set_size(100, 47) return text:get_num_lines_shown()"), "3") << "three 15-pixel lines fit";
    EXPECT_EQ(Run("text:set_text('one\\ntwo\\nthree\\nfour\\nfive\\nsix\\nseven') return text:get_total_num_line()"), "7");
    // Wrapped as "one two", "three four", "five six" and "seven": adding the next word would make
    // 13, 15 and 14 characters.
    EXPECT_EQ(Run("text:set_text('one two three four five six seven') return text:get_total_num_line()"), "4")
        << "twelve characters to a line of 100 pixels";
    Run("text:set_text('one\\ntwo\\nthree\\nfour\\nfive\\nsix\\nseven')");
    std::string tops;
    // With 7 lines and 3 shown, the zero-based top goes 0, 2, 4, then 6 is held at 7 - 3 = 4.
    // Paging up gives 2 and 0, and the last line_up finds the top already at 0.
    for (const char* step : {"page_down", "page_down", "page_down", "page_up", "page_up", "line_down", "line_up",
                             "line_up"})
        tops += Run(std::string("text:") + step + "() return text:get_top_line()");
    EXPECT_EQ(tops, "35531211") << "down by two, stopped at the last full page, up by two, lines by one";

    // A page moves by shown - 1, which is 0 for a single line.
    Run("text:set_num_lines_shown(1) text:set_top_line(4)");
    EXPECT_EQ(Run("text:page_down() text:page_up() return text:get_top_line()"), "4") << "one line shown never pages";
    EXPECT_EQ(Run("text:set_top_line(0) return text:get_top_line()"), "1");
    EXPECT_EQ(Run("text:set_top_line(1) return text:get_top_line()"), "1");
    EXPECT_EQ(Run("text:set_top_line(99) return text:get_top_line()"), "7");

    // The last allowed top is 1 - 3 = -2 here, and the clamp must turn that into 0 rather than
    // keep a negative line.
    Run("text:set_text('short') text:set_num_lines_shown(3) text:set_top_line(5) text:line_down() text:page_down()");
    EXPECT_EQ(Run("return text:get_top_line()"), "1") << "fewer lines than shown stay at the top";
}

TEST_F(TextPart, TextIsCopiedFromWhatItWasGiven)
{
    EXPECT_EQ(Run("text:set_text(42) return tostring(text:get_text())"), "42");
    // The trailing 3 is an accepted extra number that set_text pops and drops.
    EXPECT_EQ(Run("text:set_text(widestr('wide'), 3) return tostring(text:get_text())"), "wide");
    EXPECT_EQ(Run(R"(
        other:set_text("source")
        text:set_text(other:get_text())
        local kept = text:get_text()
        other:set_text("changed")
        other:clear_text()
        text:set_text("later")
        return tostring(kept) .. " " .. tostring(text:get_text())
    )"),
              "source later")
        << "neither the source's change nor the part's own new text reaches an earlier value";
    // Nil is neither kind of string, so it is left for the trailing number's pop, which refuses it
    // after no text has been touched.
    EXPECT_NE(Run("text:set_text(nil)").find("parameter mismatch"), std::string::npos);
    EXPECT_EQ(Run("return tostring(text:get_text())"), "later") << "a refused set_text keeps the text";
    EXPECT_EQ(Run("text:clear_text() return tostring(text:get_text())"), "nil");
}

TEST_F(TextPart, SettingsAndTheirRefusals)
{
    EXPECT_NE(Run("text:set_blend_mode(4)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("text:set_blend_mode(3) return text:get_blend_mode()"), "3");
    // The first call turns both flags on and the second turns the width flag off; the xy getter
    // needs both, so it reports false too.
    EXPECT_EQ(Run("text:set_scale_to_fit_xy(true) text:set_scale_to_fit_x(false) "
                  "return tostring(text:get_scale_to_fit_xy()) .. tostring(text:get_scale_to_fit_x())"),
              "falsefalse");
    EXPECT_EQ(Run("return tostring(text:is_text_changing())"), "false");

    Run("text:set_text('abc') text:set_alpha_fading(1, 0, 0.5, 1)");
    ASSERT_TRUE(g_madeText->Text().m_fade);
    EXPECT_EQ(*g_madeText->Text().m_fade, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.5f})) << "kept as position, factor";
    // The third value is read as a factor whose position is missing, so the call fails before the
    // new table replaces the old one.
    EXPECT_NE(Run("text:set_alpha_fading(1, 0, 0.5)").find("parameter mismatch"), std::string::npos);
    EXPECT_EQ(g_madeText->Text().m_fade->size(), 4u) << "an odd count leaves the table";
    Run("text:set_text('abcd')");
    EXPECT_FALSE(g_madeText->Text().m_fade) << "a new text drops the fade table";

    // Four characters of 8 pixels; the call also stores that width as the part's own, which the
    // next check reads back.
    EXPECT_EQ(Run("return text:set_width_as_string_width()"), "32");
    EXPECT_EQ(Run("local w, h = text:get_size() return w"), "32");
    Run("text:set_font('missing')");
    EXPECT_EQ(Run("return text:get_total_num_line()"), "1") << "an unknown font falls back to the first one";
}

TEST_F(TextPart, WithoutFontsNothingIsMeasured)
{
    xk_Lube_ClearFontEntries();
    // Two counts joined as strings, 0 and 0: with no font entry both return early, before the text
    // or the box height matters.
    EXPECT_EQ(Run("text:set_text('a\\nb') return text:get_total_num_line() .. text:get_num_lines_shown()"), "00");
}

}  // namespace

}  // namespace XK::Test
