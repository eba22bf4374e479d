// The console core: registry, variables, dispatch, key entry, editing, completion, argument
// splitting, the text bound and reflow, the debug-log copy and the command thread.
#include "engine/console/tests/console_test_support.h"

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/log/log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace XK::Test {
namespace {

using ConsoleCoreTest = ConsoleTest;

TEST_F(ConsoleCoreTest, RegistryKeepsAtMost511Records)
{
    // Static, so the names still exist when the fixture's destructor shuts the console down after
    // the test body has returned.
    static char names[XK_CONSOLE_MAX_COMMANDS][16];
    int result = 0;
    // Starts at the current count because the built-in commands already hold some of the records.
    for (int i = xk_Console_CommandCount(); i < XK_CONSOLE_MAX_COMMANDS; ++i) {
        std::snprintf(names[i], sizeof names[i], "cmd%d", i);
        // OR-ing the results lets one check after the loop cover the whole run: a single non-zero
        // result would show.
        result |= xk_Console_AddCommand(names[i], XK_CMD_BASIC, "", RecordCall);
    }
    EXPECT_EQ(result, 0);
    // A full registry answers 14 and leaves both the count and the lookup unchanged.
    EXPECT_EQ(xk_Console_AddCommand("one_too_many", XK_CMD_BASIC, "", RecordCall), 14);
    EXPECT_EQ(xk_Console_CommandCount(), XK_CONSOLE_MAX_COMMANDS);
    EXPECT_EQ(xk_Console_FindCommand("one_too_many"), nullptr);
    // Found in upper case though added in lower case. The name exists as long as there are no more
    // than 100 built-in records, since the loop numbers from their count.
    EXPECT_NE(xk_Console_FindCommand("CMD100"), nullptr);
}

TEST_F(ConsoleCoreTest, VariablesSetAndShowTheirValues)
{
    xk_Console_AddCommand("flag", XK_VAR_BOOL, "", nullptr);
    xk_Console_AddCommand("count", XK_VAR_INT, "", nullptr);
    xk_Console_AddCommand("scale", XK_VAR_FLOAT, "", nullptr);
    xk_Console_AddCommand("title", XK_VAR_STRING, "", nullptr);
    xk_Console_AddCommand("fixed", XK_VAR_INT | XK_VAR_READ_ONLY, "", nullptr);
    // This call stores 7 despite the read-only flag, whereas the typed line "fixed 9" below is
    // ignored and shows the 7.
    xk_Console_SetIntVariable("fixed", 7, false, true);
    struct Row {
        const char* line;
        const char* printed;
    };
    // The rows run in order and share the variables. After the bad number in "count x5" the old -3
    // must still be there, and the variable is printed after the error.
    const Row rows[] = {
        {"flag TrUe", "flag = TRUE\n"},
        {"flag banana", "flag = FALSE\n"},
        {"flag 1", "flag = TRUE\n"},
        {"flag 0", "flag = FALSE\n"},
        {"count -3", "count = -3\n"},
        {"count x5", "@C(1)Error:Expected decimal got character\ncount = -3\n"},
        {"count", "count = -3\n"},
        {"scale .5", "scale = 0.500000\n"},
        {"scale", "scale = 0.500000\n"},
        {"scale q", "@C(1)Error:Expected decimal got character\nscale = 0.500000\n"},
        {"title hello", "title = hello\n"},
        {"fixed 9", "fixed = 7\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Run(row.line), row.printed);
    }
    EXPECT_EQ(xk_Console_GetIntVariable("count"), -3);
    // Setting an int on a string variable is refused.
    EXPECT_FALSE(xk_Console_SetIntVariable("title", 1, true, false));
}

TEST_F(ConsoleCoreTest, ChangeHandlerSeesTheNewValue)
{
    // Static, because the handler is passed as a plain function pointer and its lambda therefore
    // cannot capture a local.
    static int seen = 0;
    xk_Console_AddCommand("level", XK_VAR_INT, "", [](int, char**) {
        // Reading the variable inside the handler shows that the new value is stored before the
        // handler is called.
        seen = xk_Console_GetIntVariable("level");
        return 0;
    });
    Run("level 12");
    EXPECT_EQ(seen, 12);
    // 80 is limited to 50, and the line printed shows the limited value, not the typed one.
    EXPECT_EQ(Run("xk_SafeArea 80"), "xk_SafeArea = 50\n");
    EXPECT_EQ(xk_Console_SafeAreaPercent(), 50);
}

TEST_F(ConsoleCoreTest, LinesThatAreNoCommandAreEvaluated)
{
    // Text that names no command is tried as an expression: the result is printed after '=', or an
    // error says why it has none.
    EXPECT_EQ(Run("2+2"), "=4\n");
    EXPECT_EQ(Run("1/3"), "=0.333333\n");
    EXPECT_EQ(Run("nosuchthing"), "@C(1)Error:Unknown variable/constant\n");
    EXPECT_EQ(Run("5%0"), "@C(1)Error:Division by zero\n");
    EXPECT_EQ(Run("FOO(1)"), "@C(1)Error:Unknown function\n");
    // A debug command is unknown until debug mode is on (blanks inside names are skipped).
    EXPECT_EQ(Run("xk_ClampFPS 0"), "@C(1)Error:Unknown variable/constant\n");
    Run("Debug");
    EXPECT_EQ(Run("xk_ClampFPS 0"), "FPS Clamp removed\n");
    // A line of blanks is neither a command nor an expression, and Execute reports false.
    EXPECT_FALSE(xk_Console_Execute(" \t "));
}

TEST_F(ConsoleCoreTest, ArgumentsLoseControlCharacters)
{
    xk_Console_AddCommand("rec", XK_CMD_BASIC, "", RecordCall);
    // The tab inside the argument is removed and does not split it, giving "ab", while the comma
    // does split.
    xk_Console_Execute("  rec a\tb,c");
    ASSERT_EQ(RecordedCalls().size(), 1u);
    EXPECT_EQ(RecordedCalls()[0], "ab|c");
}

TEST_F(ConsoleCoreTest, SemicolonEndsATypedLine)
{
    xk_Console_AddCommand("a", XK_CMD_BASIC, "", RecordCall);
    xk_Console_AddCommand("b", XK_CMD_BASIC, "", RecordCall);
    // The ';' acts like Enter: "a 1" runs at once and the 'b' typed after it begins a new line,
    // which waits for its own Enter.
    const std::string printed = Type("a 1;b");
    EXPECT_EQ(printed, "@C(2)a 1\n");
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"1"});
    EXPECT_STREQ(xk_Console_GetInputLine(), "b");
    Type("\r");
    EXPECT_EQ(RecordedCalls().size(), 2u);
    // Index 0 is the newest line.
    EXPECT_STREQ(xk_Console_GetHistory(0), "b");
    EXPECT_STREQ(xk_Console_GetHistory(1), "a 1");
    EXPECT_STREQ(xk_Console_GetInputLine(), "");
}

TEST_F(ConsoleCoreTest, UpAndDownRecallTheHistory)
{
    xk_Console_AddCommand("a", XK_CMD_BASIC, "", RecordCall);
    Type("a 1\ra 2\r");
    // Key codes may lie above the range of a signed char; Type casts back to unsigned char, so
    // they arrive unchanged.
    const std::string up(1, char(XK_KEY_UP)), down(1, char(XK_KEY_DOWN));
    // The steps continue from one another. A third Up stays on the oldest line, Down past the
    // newest gives an empty line, and a recalled line can be edited before it is entered.
    const struct {
        std::string keys;
        const char* line;
    } steps[] = {{up, "a 2"}, {up, "a 1"}, {up, "a 1"}, {down, "a 2"}, {down, ""}, {down, ""}, {up + "x", "a 2x"}};
    for (const auto& step : steps) {
        Type(step.keys);
        EXPECT_STREQ(xk_Console_GetInputLine(), step.line);
        // Recalling a line puts the cursor at its end, which is why the 'x' typed after Up is
        // appended.
        EXPECT_EQ(xk_Console_GetCursor(), static_cast<int>(std::strlen(step.line)));
    }
    Type("\r");
    EXPECT_EQ(RecordedCalls().back(), "2x");
    Type(up);
    EXPECT_STREQ(xk_Console_GetInputLine(), "a 2x") << "a new line starts again from the newest";
}

// Works on a plain buffer and needs no console, hence no fixture. The result of the call is how
// far the cursor moves, not its new position.
TEST(ConsoleEditLine, KeysMoveAndEdit)
{
    struct Row {
        const char* line;
        int cursor;
        int key;
        const char* after;
        int delta;
    };
    // Backspace at 1 removes the 'a' before the cursor, while Delete at 1 removes the 'b' under
    // it. The last rows check input that must change nothing: a cursor past the end of the text,
    // and a control code that is no editing key.
    const Row rows[] = {
        {"abc", 1, XK_KEY_LEFT, "abc", -1},     {"abc", 0, XK_KEY_LEFT, "abc", 0},
        {"abc", 2, XK_KEY_RIGHT, "abc", 1},     {"abc", 3, XK_KEY_RIGHT, "abc", 0},
        {"abc", 2, XK_KEY_HOME, "abc", -2},     {"abc", 1, XK_KEY_END, "abc", 2},
        {"abc", 1, XK_KEY_BACKSPACE, "bc", -1}, {"abc", 0, XK_KEY_BACKSPACE, "abc", 0},
        {"abc", 1, XK_KEY_DELETE, "ac", 0},     {"abc", 3, XK_KEY_DELETE, "abc", 0},
        {"abc", 1, 'X', "aXbc", 1},             {"abc", 4, 'X', "abc", 0},
        {"abc", 1, 7, "abc", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line) + " key " + std::to_string(row.key));
        // Given the full line size, not the length of the text, because an inserted character
        // makes the line longer.
        char line[XK_CONSOLE_LINE_SIZE] = {};
        std::strcpy(line, row.line);
        EXPECT_EQ(xk_Console_EditLine(line, row.key, row.cursor), row.delta);
        EXPECT_STREQ(line, row.after);
    }
}

TEST(ConsoleEditLine, AFullLineDropsItsLastCharacter)
{
    char line[XK_CONSOLE_LINE_SIZE] = {};
    std::memset(line, 'a', XK_CONSOLE_LINE_MAX);
    // A different last character makes it visible which one is lost: after the insertion at 10 the
    // rest moves up by one and the 'z' drops off the end.
    line[XK_CONSOLE_LINE_MAX - 1] = 'z';
    EXPECT_EQ(xk_Console_EditLine(line, 'X', 10), 1);
    EXPECT_EQ(std::strlen(line), static_cast<size_t>(XK_CONSOLE_LINE_MAX));
    EXPECT_EQ(line[10], 'X');
    EXPECT_EQ(line[XK_CONSOLE_LINE_MAX - 1], 'a');
    // With the cursor behind the last possible character there is no room to insert, so nothing
    // moves.
    EXPECT_EQ(xk_Console_EditLine(line, 'Y', XK_CONSOLE_LINE_MAX), 0);
}

TEST_F(ConsoleCoreTest, CompletionCyclesSortedMatchesAndHidesDebugCommands)
{
    // Presses Tab the given number of times and collects the input line after each press.
    auto cycle = [](int tabs) {
        std::vector<std::string> seen;
        for (int i = 0; i < tabs; ++i) {
            xk_Console_KeyPress(XK_KEY_TAB);
            seen.push_back(xk_Console_GetInputLine());
        }
        return seen;
    };
    Type("xk_S");
    // Outside debug mode xk_SafeArea is the one match, so the second Tab offers it again.
    EXPECT_EQ(cycle(2), (std::vector<std::string>{"xk_SafeArea", "xk_SafeArea"}));
    EXPECT_EQ(xk_Console_GetCursor(), 11);

    // The first Enter runs the completed line and empties the input; Debug then makes the debug
    // commands available for completion.
    Type("\rDebug\r");
    Type("xk_s");
    // Eight names match in sorted order, and the ninth Tab wraps around to the first. The typed
    // "xk_s" also finds them whatever their case.
    EXPECT_EQ(cycle(9), (std::vector<std::string>{"xk_SafeArea", "xk_SetAmbient", "xk_SetFOV", "xk_SetHither",
                                                  "xk_SetYON", "xk_ShowAR", "xk_ShowFPS", "xk_Sleep",
                                                  "xk_SafeArea"}));

    // The hidden Debug command is never offered.
    Type("\rhelp de");
    // Without a match, Tab leaves the line as typed.
    EXPECT_EQ(cycle(1), std::vector<std::string>{"help de"});
    Type("\rhelp cl");
    // Completion replaces the last word of the line and uses the spelling the command was added
    // with.
    EXPECT_EQ(cycle(1), std::vector<std::string>{"help Close"});
}

TEST(ConsoleSplitArgs, SplitsUpToTheLimit)
{
    struct Row {
        const char* text;
        int maximum;
        std::vector<std::string> expected;
    };
    // Runs of blanks, commas and tabs count as one break. The last argument allowed takes the rest
    // of the text unsplit, so a limit of 3 turns "a b c d e" into "a", "b" and "c d e". A limit of
    // 0 still splits "x y" in two.
    const std::vector<Row> rows = {
        {"a b c d e", 3, {"a", "b", "c d e"}},
        {"a,, b\tc", 16, {"a", "b", "c"}},
        {"a b c", 1, {"a b c"}},
        {"", 1, {}},
        {"  ", 16, {}},
        {"x y", 0, {"x", "y"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", 16,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16 17 18"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The text is copied because SplitArgs takes a writable buffer and the rows hold string
        // literals.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s", row.text);
        char* argv[XK_CONSOLE_MAX_ARGS + 1] = {};
        const int argc = xk_Console_SplitArgs(buffer, row.maximum, argv);
        EXPECT_EQ(std::vector<std::string>(argv, argv + argc), row.expected);
    }
}

TEST_F(ConsoleCoreTest, TextIsBoundedAndKeepsTheNewestLines)
{
    // A printed line is 5 digits, 99 letters and a line end, 105 characters, so 4000 of them come
    // to 420000.
    const std::string line(99, 'x');
    for (int i = 0; i < 4000; ++i)
        xk_Console_Print("%05d%s", i, line.c_str());
    const std::string text = xk_Console_GetText();
    EXPECT_LE(text.size(), XK_CONSOLE_TEXT_LIMIT);
    // A lower bound as well, so that trimming which throws away nearly everything would fail the
    // test.
    EXPECT_GT(text.size(), XK_CONSOLE_TEXT_LIMIT / 4);
    // The last line starts 105 characters before the end; its number shows that the newest line
    // was kept.
    EXPECT_EQ(text.substr(text.size() - 105, 5), "03999");
    // Whole lines are dropped: the text still starts at a line start.
    EXPECT_EQ(text.size() % 105, 0u);
}

TEST_F(ConsoleCoreTest, WithoutAViewOutputGoesToTheDebugLog)
{
    xk_Log_Close();  // the next line opens the log in this test's user directory
    xk_Console_Print("hello %s", "log");
    xk_Console_PrintError("broken");
    // Closed before the file is read, so that what was written is on disk.
    xk_Log_Close();
    std::ifstream file(xk_Log_Path());
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_NE(contents.str().find("CONSOLE: hello log\n"), std::string::npos);
    // In the log an error has the word Error but not the colour markup that it has on the console.
    EXPECT_NE(contents.str().find("CONSOLE: Error:broken\n"), std::string::npos);
}

TEST_F(ConsoleCoreTest, DebugLogAndFatalReportsPrintHere)
{
    DebugLog log;
    xk_DebugLog_Create(&log);
    DebugLogConsoleOutput output;
    output.SetLevel(1);
    output.Write("from the debug log", 5);
    xk_DebugLog_Destroy(&log);
    // Calls the hook as a fatal report would. The console sets it while it is up and clears it in
    // Shutdown, so that a later report does not reach a console that is gone.
    xk_Fatal_GetHooks().printConsoleError("thread failed");
    EXPECT_EQ(Take(), "from the debug log\n@C(1)Error:thread failed\n");
    xk_Console_Shutdown();
    EXPECT_EQ(xk_Fatal_GetHooks().printConsoleError, nullptr);
    // Started again so that the fixture's destructor shuts down a running console.
    xk_Console_Initialise();
}

TEST_F(ConsoleCoreTest, ReflowBreaksWideLinesAndShowsTheLastLines)
{
    FixedView view;
    view.width = 100;  // 90 pixels of console: 9 characters
    xk_Console_SetView(&view);
    // A copy of the current settings is changed and handed back; pixelWidth then becomes 0.9 x 100
    // = 90.
    xkConsoleSettings settings = xk_Console_GetSettings();
    settings.left = 0.0f;
    settings.width = 0.9f;
    settings.linesShown = 2;
    xk_Console_ReadSettings(&settings);
    EXPECT_EQ(xk_Console_GetSettings().pixelWidth, 90);

    xk_Console_Print("start");
    xk_Console_Print("aaaa bbbb cccc");
    xk_Console_Print("0123456789AB");
    const std::string text = xk_Console_GetText();
    // "aaaa bbbb" is exactly nine characters and fits, and the blank at the break is dropped.
    // "0123456789AB" has no blank, so it is cut after nine characters.
    EXPECT_EQ(text, "start\naaaa bbbb\ncccc\n012345678\n9AB\n");
    EXPECT_EQ(text.substr(xk_Console_FirstVisible()), "9AB\n");

    // With no width, the text must pass through unbroken instead of being cut at zero characters
    // for ever.
    view.width = 0;
    xk_Console_ReadSettings(&settings);
    xk_Console_Print("a long line that no zero-width console can break");
    EXPECT_NE(xk_Console_GetText().find("a long line that no"), std::string::npos);
}

TEST_F(ConsoleCoreTest, ThreadCommandsRunInOrderAwayFromTheCaller)
{
    // Static so that the handlers, which cannot capture, reach them. The counter gives each
    // handler its place in the order, and the starting -1 would show a handler that did not run.
    static std::atomic<int> order{0};
    static std::thread::id runner;
    static int first = -1, second = -1;
    xk_Console_AddCommand("first", XK_CMD_THREAD, "", [](int, char**) {
        runner = std::this_thread::get_id();
        first = order++;
        return 0;
    });
    xk_Console_AddCommand("second", XK_CMD_THREAD, "", [](int, char**) {
        second = order++;
        return 0;
    });
    EXPECT_TRUE(xk_Console_Execute("first"));
    EXPECT_TRUE(xk_Console_Execute("second"));
    xk_Console_Shutdown();  // joins the thread once its queue is done
    // The plain ints can be read here without a lock, because joining the thread makes its writes
    // visible to this one.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NE(runner, std::this_thread::get_id());
}

// exit() while the command thread is up ends the process with its status instead of aborting on
// a running thread.
TEST(ConsoleThreadDeath, AnExitWhileTheCommandThreadIsUpEndsWithItsStatus)
{
    // In this style the child process starts the test program afresh and runs just this test,
    // instead of forking in the middle of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            xk_Console_Initialise();
            xk_Console_AddCommand("noted", XK_CMD_THREAD, "", [](int, char**) { return 0; });
            xk_Console_Execute("noted");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace XK::Test
