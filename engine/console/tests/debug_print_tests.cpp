// The debug print panel and the memory log.
#include "engine/console/debug_print.h"
#include "engine/console/tests/console_test_support.h"

#include <string>

namespace XK::Test {
namespace {

// The printed rows live outside the fixture, so they are cleared before and after the test body;
// without that, one test's lines would show up in the next one's frame.
class DebugPrintTest : public ConsoleTest {
protected:
    DebugPrintTest()
    {
        xk_DebugPrint_ClearAll();
        xk_Console_SetView(&m_view);
    }
    ~DebugPrintTest() override { xk_DebugPrint_ClearAll(); }

    // Renders one frame and returns what m_view recorded as "y:text", in drawing order. The call
    // changes state: it restarts the next free row and uses up expiring lines, so two calls in a
    // row can differ.
    std::vector<std::string> Frame()
    {
        m_view.drawn.clear();
        xk_DebugPrint_Render();
        std::vector<std::string> rows;
        for (const FixedView::Drawn& drawn : m_view.drawn)
            rows.push_back(std::to_string(static_cast<int>(drawn.y)) + ":" + drawn.text);
        return rows;
    }

    FixedView m_view;
};

TEST_F(DebugPrintTest, NextRowsStartAgainEachFrame)
{
    // Row -1 means the next free row. The second pass lands on rows 0 to 2 again because Frame
    // rendered in between.
    for (int frame = 0; frame < 2; ++frame) {
        xk_DebugPrint(-1, "a%d", frame);
        xk_DebugPrint(-1, "b%d", frame);
        xk_DebugPrint(-1, "c%d", frame);
        const std::string f = std::to_string(frame);
        EXPECT_EQ(Frame(), (std::vector<std::string>{"0:a" + f, "16:b" + f, "32:c" + f}));
    }
    // An explicit row also moves the next free row, so the -1 print after row 4 lands on row 5. A
    // row equal to the maximum is dropped.
    xk_DebugPrint(4, "%s", std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(xk_DebugPrint_GetLine(4)).size(), 255u);
    xk_DebugPrint(-1, "after row 4");
    EXPECT_STREQ(xk_DebugPrint_GetLine(5), "after row 4");
    xk_DebugPrint(XK_DEBUG_PRINT_MAX_ROWS, "too far");
    EXPECT_STREQ(xk_DebugPrint_GetLine(XK_DEBUG_PRINT_MAX_ROWS), "");
}

TEST_F(DebugPrintTest, ClearsAndTheOverlayFlag)
{
    EXPECT_FALSE(xk_DebugPrint_HasLines());
    xk_DebugPrint(2, "two");
    xk_DebugPrint(5, "five");
    EXPECT_TRUE(xk_DebugPrint_HasLines());
    // Clearing column 16 leaves row 5 alone. ClearColumn5 then empties it but not row 2, so
    // HasLines stays true until column 0 is cleared.
    xk_DebugPrint_ClearColumn(16);
    EXPECT_STREQ(xk_DebugPrint_GetLine(5), "five");
    xk_DebugPrint_ClearColumn5();
    EXPECT_STREQ(xk_DebugPrint_GetLine(5), "");
    EXPECT_TRUE(xk_DebugPrint_HasLines());
    xk_DebugPrint_ClearColumn(0);
    EXPECT_FALSE(xk_DebugPrint_HasLines());
    xk_DebugPrint(0, "zero");
    xk_DebugPrint_ClearAll();
    EXPECT_FALSE(xk_DebugPrint_HasLines());
    EXPECT_TRUE(Frame().empty());
}

TEST_F(DebugPrintTest, TimedLinesExpireAndTheBottomShowsMore)
{
    // A negative time still gives the line one frame: the first Frame returns both rows, the
    // second just row 1 at 1 * 16 = 16.
    xk_DebugPrintTimed(-1.0f, 0, "gone after one frame");
    xk_DebugPrint(1, "stays");
    EXPECT_EQ(Frame().size(), 2u);
    EXPECT_EQ(Frame(), std::vector<std::string>{"16:stays"});

    for (int row = 0; row < 40; ++row)
        xk_DebugPrint(row, "row %d", row);
    const std::vector<std::string> rows = Frame();
    // 480 pixels of 16-pixel rows: the row that starts past the last whole row ends the column,
    // and the marker pulses on the bottom row.
    ASSERT_EQ(rows.size(), 32u);
    // Rows 0 to 30 make 31 entries and the marker is the 32nd. The marker's 464 is 29 * 16, so it
    // shares its position with row 29.
    EXPECT_EQ(rows[30], "480:row 30");
    EXPECT_EQ(rows[31], "464:...MORE...");
}

TEST_F(DebugPrintTest, MemoryLogFlushesPendingLines)
{
    // Empties the ring first, since lines still pending from earlier code could otherwise come out
    // ahead of "first 1".
    xk_Log_FlushRing();
    xk_Log_PrintToMemory("first %d", 1);
    xk_Log_PrintToMemory("second");
    xk_Log_FlushRing();
    EXPECT_EQ(m_dir.Read("PrintToMemory.txt"), "first 1\r\nsecond\r\n");
    // The flush above consumed both lines, so nothing is left for this one to write.
    xk_Log_FlushRingOnExit("SYNC.TXT");
    EXPECT_EQ(m_dir.Read("SYNC.TXT"), "");
    xk_Log_PrintToMemory("third");
    xk_Log_FlushRingOnExit("SYNC.TXT");
    EXPECT_EQ(m_dir.Read("SYNC.TXT"), "third\r\n");
    xk_DebugTrace("traced %d", 5);
}

}  // namespace
}  // namespace XK::Test
