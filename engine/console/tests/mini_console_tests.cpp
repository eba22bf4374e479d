// Mini consoles: the line ring, scrolling, form feeds, ids, and the script object "console".
#include "engine/console/lua_console_cmds.h"
#include "engine/console/mini_console.h"

#include "engine/script/lua_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

namespace XK {

// The kept lines of a window's ring, oldest first; the last is the line being written.
struct MiniConsoleProbe {
    // Walks the ring from m_firstLine until the following slot is m_nextLine. A slot holds an
    // offset into m_text, and its line runs up to the next line feed, form feed or the end of the
    // text.
    static std::vector<std::string> GetLines(const CMiniConsole& window)
    {
        std::vector<std::string> lines;
        for (int slot = window.m_firstLine;; slot = window.Wrap(slot + 1)) {
            // kEmpty marks a slot without a line and must not be used as an offset.
            if (window.m_lineStarts[slot] != CMiniConsole::kEmpty) {
                const char* start = window.m_text + window.m_lineStarts[slot];
                lines.emplace_back(start, std::strcspn(start, "\n\f"));
            }
            // Tested after the slot is read, so at least one slot is visited. The m_lineCount test
            // ends the walk after a single slot whatever m_nextLine holds.
            if (window.Wrap(slot + 1) == window.m_nextLine || window.m_lineCount == 1)
                break;
        }
        return lines;
    }
};

}  // namespace XK

namespace XK::Test {
namespace {

using Lines = std::vector<std::string>;

Lines GetLines(const CMiniConsole& window) { return MiniConsoleProbe::GetLines(window); }

TEST(MiniConsole, RingKeepsTheNewestLines)
{
    struct Row {
        int ring;
        const char* printed;
        Lines kept;
    };
    // The line being written takes a place too, and a ring of 3 or 4 keeps one line fewer than its
    // size: "a" to "e" in a ring of 4 leaves c, d and e. A form feed drops all that came before
    // it, so "old" and "lines" vanish.
    const std::vector<Row> rows = {
        {3, "a\nb\nc\nd\n", {"d", ""}},
        {3, "a\nb", {"a", "b"}},
        {4, "a\nb\nc\nd\ne", {"c", "d", "e"}},
        {4, "old\nlines\fnew\nstart", {"new", "start"}},
        {1, "a\nb\n", {""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.printed);
        CMiniConsole window(row.ring);
        window.Append(row.printed);
        EXPECT_EQ(GetLines(window), row.kept);
        EXPECT_TRUE(window.m_changed);
    }
}

TEST(MiniConsole, LongOutputScrollsByHalfTheText)
{
    CMiniConsole window(8);
    for (int i = 0; i < 500; ++i)
        window.Printf("line %03d\n", i);  // 9 characters a line: 4500 in all, one scroll
    const std::string text = window.GetText();
    // The scroll drops 2048 characters and leaves 2452. The ring's offsets must move by the same
    // amount, or the lines read below would start at the wrong places.
    EXPECT_EQ(text.size(), 4500u - 2048u);
    EXPECT_EQ(text.find("line 000"), std::string::npos);
    const Lines lines = GetLines(window);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "line 494");
    EXPECT_EQ(lines[5], "line 499");
    EXPECT_EQ(lines[6], "");

    // A single print longer than half the text is cut, never overrunning it.
    window.Append(std::string(5000, 'x').c_str());
    // Strictly less, because the terminator needs a place in the text as well.
    EXPECT_LT(std::string(window.GetText()).size(), static_cast<size_t>(CMiniConsole::kTextSize));
}

TEST(MiniConsoleServer, IdsAreNeverReused)
{
    CMiniConsoleServer server;
    const int first = server.AddConsole(4);
    const int second = server.AddConsole(4);
    EXPECT_EQ(second, first + 1);
    server.RemoveConsole(first);
    EXPECT_EQ(server.FindConsole(first), nullptr);
    // The freed id is not handed out again, so an id still held for the removed window cannot
    // reach a different one.
    EXPECT_EQ(server.AddConsole(4), second + 1);
    EXPECT_EQ(server.FindConsole(second)->GetName(), "MiniConsole[" + std::to_string(second) + "]\n");
    // A ring of no lines and an absurdly large one are refused with -1. Removing an unknown id, as
    // below, has no effect on the windows that remain.
    EXPECT_EQ(server.AddConsole(0), -1);
    EXPECT_EQ(server.AddConsole(1 << 30), -1);
    server.RemoveConsole(12345);

    // Removing the current window passes the role to the one that is left, which must also be
    // visible.
    server.SetCurrentId(second);
    server.RemovePrinter(second);
    EXPECT_EQ(server.GetCurrentId(), second + 1);
    EXPECT_TRUE(server.FindConsole(second + 1)->m_visible);
}

// What the host printed last: the line before the prompt, without the prompts of silent lines.
std::string LastPrinted(const CMiniConsole& window)
{
    const Lines lines = GetLines(window);
    if (lines.size() < 2)
        return "";
    // The last entry is the line still being written, which holds the prompt, so the output is the
    // entry before it.
    const std::string& line = lines[lines.size() - 2];
    // Turns ">>12" into "12". The line must contain something other than '>', because substr
    // throws when given npos.
    return line.substr(line.find_first_not_of('>'));
}

TEST(MiniConsoleScript, ScriptsMakeMoveAndHideWindows)
{
    xk_Console_InstallScriptObject();
    CMiniConsoleServer server;
    CLua host;
    const int log = server.AddConsole(6);
    host.PrintBanner(&server, log);

    // The arguments are ring size, x, y and width. The id stays in a script global, so later
    // Execute calls can use it.
    host.Execute("id = console:add(10, 5, 5, 300)");
    host.Execute("console:move(id, 10, -5)");
    // Printing is how the test gets the id out of the script and into C++.
    host.Execute("print(id)");
    const int id = std::stoi(LastPrinted(*server.FindConsole(log)));
    CMiniConsole* window = server.FindConsole(id);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->m_visible);
    // A move adds to the position: 5 + 10 = 15 and 5 - 5 = 0.
    EXPECT_EQ(window->m_x, 15.0f);
    EXPECT_EQ(window->m_y, 0.0f);
    EXPECT_EQ(window->m_width, 300.0f);

    host.Execute("console:hide(id)");
    EXPECT_FALSE(window->m_visible);
    host.Execute("console:show(id) console:show(99999) console:move(99999, 1, 1)");
    EXPECT_TRUE(window->m_visible);
    // A ring size of 0 is refused here as in AddConsole, and the script sees the same -1.
    host.Execute("bad = console:add(0, 0, 0, 0)");
    host.Execute("print(bad)");
    EXPECT_EQ(LastPrinted(*server.FindConsole(log)), "-1");
    host.Execute("console:remove(id)");
    EXPECT_EQ(server.FindConsole(id), nullptr);
    // Leaves no root host hook behind for tests that run later.
    xk_Lua_SetRootHostHook(nullptr);
}

}  // namespace
}  // namespace XK::Test
