/*
 * Feeds a line edit from the shared key queue and reads back its typed buffer. The fixture's
 * script creates the part as the global edit, and a wrapped factory keeps a C++ pointer to the
 * same object. Type then pushes one key and has the part take it, so each call returns the buffer
 * after that key. The typed buffer and the text set by set_text are separate, and the tests check
 * both.
 */
#include "engine/input/key_events.h"
#include "engine/menu/parts/line_edit.h"
#include "engine/menu/parts/tests/text_fixture.h"

namespace XK::Test {

namespace {

// Written by the factory each time a script creates a line edit; it is borrowed, so it holds only
// while that part lives.
CLubeMIPLineEdit* g_madeLineEdit = nullptr;

class LineEdit : public TextPartTest {
protected:
    void SetUp() override
    {
        TextPartTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be checked
        // here before going on.
        if (HasFatalFailure())
            return;
        // The queue outlives a test, and a leftover key would be taken ahead of the ones pushed
        // here.
        xk_KeyQueue_Flush();
        // Must come before the script, whose create_line_edit goes through this factory.
        xk_Lube_SetPartFactory(LubePartKind::LineEdit, [](CLubeMenuItem& item) -> CLubeMenuItemPart* {
            return g_madeLineEdit = static_cast<CLubeMIPLineEdit*>(xk_Lube_CreateLineEdit(item));
        });
        EXPECT_EQ(Run(R"(
            ui:add_font("small", "BITMAP8", 1, 1)
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "B", w = 200, h = 20 } }) end
            B = {}
            function B.initialise(item, menu, d) edit = item:create_line_edit() end
            m = ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
    }
    ~LineEdit() override
    {
        xk_KeyQueue_Flush();
        // The factory table is shared as well, so the standard function is put back for later
        // tests.
        xk_Lube_SetPartFactory(LubePartKind::LineEdit, &xk_Lube_CreateLineEdit);
    }

    // Queues a key with its character and returns what capture_key_press answers.
    std::string Type(std::uint8_t character)
    {
        xk_KeyQueue_Push(0, 30, character);
        return Run("return edit:capture_key_press()");
    }
};

TEST_F(LineEdit, KeysEditTheBufferOneEventACall)
{
    std::string typed;
    // Character 8 deletes: the buffer goes a, ab, a, ac.
    for (int key : {int('a'), int('b'), 8, int('c')})
        typed += Type(std::uint8_t(key)) + "|";
    EXPECT_EQ(typed, "a|ab|a|ac|");
    EXPECT_EQ(Type(13), "ac");
    EXPECT_EQ(Type(27), "ac") << "Enter and Escape are taken and change nothing";
    EXPECT_TRUE(xk_KeyQueue_IsEmpty());

    Run("edit:reset_message()");
    for (char key : {'a', 'b', 'c'})
        Type(key);
    // The argument is a movement, not a position: from 3 after abc the caret goes to 2, and the x
    // overwrites the c.
    Run("edit:set_caret_pos(-1)");
    EXPECT_EQ(Type('x'), "abx") << "the caret moved back onto the c";

    // A key with character 0 is left at the head of the queue, so both calls find it and return
    // the buffer unchanged. The test has to pop it itself.
    xk_KeyQueue_Push(0, 42, 0);
    EXPECT_EQ(Run("return edit:capture_key_press() .. edit:capture_key_press()"), "abxabx");
    EXPECT_FALSE(xk_KeyQueue_IsEmpty()) << "a key without a character waits for someone else";
    xk_KeyQueue_Pop();
    EXPECT_EQ(Run("edit:reset_message() return edit:capture_key_press()"), "");
}

TEST_F(LineEdit, DeletingFromNothingHidesTheText)
{
    Run("edit:set_text('shown')");
    // Typing does not touch the shown text. The first delete removes the a; only the second finds
    // the buffer empty and hides the text.
    Type('a');
    EXPECT_EQ(Run("return edit:delete_char()"), "");
    EXPECT_EQ(Run("return tostring(edit:get_text())"), "shown");
    EXPECT_EQ(Run("return edit:delete_char()"), "");
    EXPECT_EQ(Run("return tostring(edit:get_text())"), "nil") << "deleting from an empty buffer hides the text";
    EXPECT_EQ(Run("edit:set_text('again') return tostring(edit:get_text())"), "again");
}

TEST_F(LineEdit, TheCaretStaysInTheBuffer)
{
    Run("edit:set_caret_pos(-5)");
    EXPECT_EQ(g_madeLineEdit->GetInputLength(), 0);
    EXPECT_EQ(Type('q'), "q");
    // The caret stands at 1 after the q, so plainly adding the largest int would overflow; the
    // move has to end at the limit instead.
    Run("edit:set_caret_pos(2147483647)");
    EXPECT_EQ(g_madeLineEdit->GetInputLength(), kLineEditMaxLength);
    Type('z');
    EXPECT_EQ(g_madeLineEdit->GetInputLength(), kLineEditMaxLength) << "no room for a character at the last place";

    Run("edit:reset_message()");
    // Types 8 characters more than the buffer's size, so the last ones meet a full buffer.
    for (int i = 0; i < kLineEditBufferSize + 8; ++i)
        Type('k');
    EXPECT_EQ(g_madeLineEdit->GetInputLength(), kLineEditMaxLength);
    EXPECT_EQ(Run("return #edit:capture_key_press()"), "511") << "the buffer ends with its zero byte";
    EXPECT_TRUE(xk_KeyQueue_IsEmpty()) << "dropped characters are still taken";
}

}  // namespace

}  // namespace XK::Test
