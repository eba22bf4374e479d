// The built-in commands: command files (Exec, Pipe, List), the names they accept, Help, and
// the engine debug commands over fake render controls.
#include "engine/console/tests/console_test_support.h"

#include "engine/foundation/time/clock.h"

#include <fstream>

namespace XK::Test {
namespace {

// Adds the command "rec", whose arguments land in RecordedCalls(), so the tests can see which
// lines ran and in what order.
class ConsoleCommandTest : public ConsoleTest {
protected:
    ConsoleCommandTest()
    {
        xk_Console_AddCommand("rec", XK_CMD_BASIC, "REC\nRecords its arguments", RecordCall);
    }
};

TEST_F(ConsoleCommandTest, ExecRunsEveryLineOfACommandFile)
{
    // Three lines end in a line end or ';' and run; "rec d" has neither. The command asks for
    // batch.txt, so the test also covers the change to upper case and to the extension .CFG.
    m_dir.Write("BATCH.CFG", "rec a\r\nrec b 1;rec c\r\n\r\nrec d");
    Type("exec batch.txt\r");
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"a", "b|1", "c"}));
    // The last line had no line end: it was dropped with the typed line, never run.
    EXPECT_STREQ(xk_Console_GetInputLine(), "");
    // The history holds the typed line alone; lines that came from the file are not added.
    EXPECT_STREQ(xk_Console_GetHistory(0), "exec batch.txt");
    EXPECT_STREQ(xk_Console_GetHistory(1), "");
}

TEST_F(ConsoleCommandTest, ACommandFileThatRunsItselfStops)
{
    // The file records one call before running itself again, so the number of calls equals the
    // depth reached.
    m_dir.Write("LOOP.CFG", "rec x\nexec loop\n");
    const std::string printed = Type("exec loop\r");
    EXPECT_EQ(RecordedCalls().size(), 16u);
    EXPECT_NE(printed.find("@C(1)'LOOP.CFG' runs command files 16 deep: stopped.\n"), std::string::npos);
}

TEST_F(ConsoleCommandTest, PipeRecordsSuccessfulLinesForExec)
{
    EXPECT_EQ(Type("Pipe log.txt\r"), "@C(2)Pipe log.txt\nSubsequent commands piping to 'LOG.CFG'.\n");
    // Five lines are typed and three end up in the file: "nonsense" and "help pipe" are left out,
    // while the expression 1+1 is kept.
    Type("rec one\r1+1\rnonsense\rhelp pipe\rrec two\r");
    EXPECT_EQ(Type("pipe\r"), "@C(2)pipe\nPiping to 'LOG.CFG' complete.\n");
    EXPECT_EQ(m_dir.Read("LOG.CFG"), "rec one\n1+1\nrec two\n");
    EXPECT_EQ(Type("pipe\r"), "@C(2)pipe\n@C(1)I wasn't piping.\n");

    // The lines also ran while they were being typed, so those calls are cleared to leave just the
    // ones made by Exec. The 1+1 in the file records nothing.
    RecordedCalls().clear();
    Type("Exec LOG\r");
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ConsoleCommandTest, FileCommandsStayInsideTheirDirectories)
{
    struct Row {
        const char* line;
        const char* printed;
    };
    // The messages show the file name the command arrived at. For exec and pipe the name is cut at
    // its first dot before .CFG is added, so "../outside" becomes ".CFG" and "sub/../../x" becomes
    // "SUB/.CFG"; list keeps the whole name in upper case.
    const Row rows[] = {
        {"exec ../outside", "@C(1)file '.CFG' does not exist.\n"},
        {"exec /etc/passwd", "@C(1)file '/ETC/PASSWD.CFG' does not exist.\n"},
        {"list ../../etc/passwd", "@C(1)file '../../ETC/PASSWD' does not exist.\n"},
        {"list C:\\boot.ini", "@C(1)file 'C:\\BOOT.INI' does not exist.\n"},
        {"pipe sub/../../x", "@C(1)Unable to create 'SUB/.CFG'.\n"},
        {"exec missing", "@C(1)file 'MISSING.CFG' does not exist.\n"},
        {"exec a b", "@C(1)Supply one filename argument only.\n"},
        {"list", "@C(1)Supply one filename argument only.\n"},
        {"pipe a b", "@C(1)Supply nothing, or one command as a filename.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Run(row.line), row.printed);
    }
}

TEST_F(ConsoleCommandTest, ListShowsAFileAsItStands)
{
    m_dir.Write("NOTES.TXT", "line 1\nline 2\n");
    // The name is typed in lower case and still finds NOTES.TXT; the content comes back unchanged
    // between two rules.
    EXPECT_EQ(Run("list notes.txt"),
              "============================\nline 1\nline 2\n============================\n");
}

TEST_F(ConsoleCommandTest, HelpListsVisibleNamesAndShowsHelpTexts)
{
    const std::string names = Run("help");
    EXPECT_NE(names.find("@C(2)rec\n"), std::string::npos);
    EXPECT_NE(names.find("@C(2)Close\n"), std::string::npos);
    // Before debug mode, the list leaves out both the Debug command itself and debug commands such
    // as xk_Sleep.
    EXPECT_EQ(names.find("Debug"), std::string::npos);
    EXPECT_EQ(names.find("xk_Sleep"), std::string::npos);

    EXPECT_EQ(Run("help REC"), "============================\n@C(2)REC\nRecords its arguments\n============================\n");
    // Asking for a hidden command by name prints nothing, not even an error, so help does not
    // reveal it. Once debug mode is on, the same question gets its text.
    EXPECT_EQ(Run("help xk_sleep"), "");
    EXPECT_EQ(Run("help debug"), "");
    Run("debug");
    EXPECT_NE(Run("help xk_sleep").find("xk_Sleep <time_ms>"), std::string::npos);
    EXPECT_EQ(Run("help a b"), "@C(1)Supply one command as an argument");
}

TEST_F(ConsoleCommandTest, HelpLaysNamesOutInColumnsOfAnyConsole)
{
    FixedView view;
    xk_Console_SetView(&view);
    // The settings are taken as they stand and read in again after each change of view width, so
    // that the console works out its pixel width anew.
    xkConsoleSettings settings = xk_Console_GetSettings();
    // 0.9 x 640 = 576 pixels: two columns of 17 line heights (272 pixels), 288 pixels each.
    xk_Console_ReadSettings(&settings);
    const std::string names = Run("help");
    // "Close" shares a line with "Build" and starts at the second column, 576 / 2 = 288 pixels in.
    EXPECT_NE(names.find("@C(2)Build@C(2)@J(288)Close\n"), std::string::npos) << names;

    // Narrower than one column, or no width at all: one name a line.
    for (int width : {100, 0}) {
        // A width of 100 gives 90 pixels, less than the 272 one column needs; 0 checks that the
        // layout copes with having no width to divide.
        view.width = width;
        xk_Console_ReadSettings(&settings);
        EXPECT_NE(Run("help").find("@C(2)rec\n"), std::string::npos);
    }
}

TEST_F(ConsoleCommandTest, FrameRateAndWindowCommands)
{
    // The xk_ commands used below are unknown until debug mode is on.
    Run("debug");
    struct Row {
        const char* line;
        const char* printed;
    };
    // The rows run in order and build on each other: xk_DeactivateWindow without an argument
    // prints what the row before it set.
    const Row rows[] = {
        {"xk_ClampFPS -1", "FPS Clamped to v-sync\n"},
        {"xk_ClampFPS 30", "FPS Clamped to 30\n"},
        {"xk_ClampFPS 0", "FPS Clamp removed\n"},
        {"xk_ClampFPS", ""},
        {"xk_DeactivateWindow 0", ""},
        {"xk_DeactivateWindow", "Deactivate Window = 0\n"},
        {"xk_DeactivateWindow 1", ""},
        {"xk_DeactivateWindow", "Deactivate Window = 1\n"},
        {"xk_DeactivateWindow 1 2", "@C(1)Incorrect Parameters"},
        {"build x", "@C(1)No arguments please.\n"},
        {"xk_Sleep 60000", ""},
        {"xk_MungeFiles", "@C(1)Name the folder to rename, and only that.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Run(row.line), row.printed);
    }
    // What follows the prefix differs from build to build, so the test checks only how the text
    // starts; rfind from position 0 can match nowhere else.
    EXPECT_EQ(Run("build").rfind("Built on ", 0), 0u);
    // The clamp rows change the frame rate, which the fixture does not restore, so it is set back
    // to free here for later tests.
    xk_Time_SetFrameRate(kFrameRateFree, 0.0f);
}

// Puts a fake renderer with two viewports behind the console and turns debug mode on, as the
// render commands need it. The second viewport has no camera, which shows whether a command skips
// it.
class RenderCommandTest : public ConsoleCommandTest {
protected:
    RenderCommandTest()
    {
        m_control.viewports.resize(2);
        m_control.viewports[1].camera = false;
        // Has to come after the base constructor, which clears the render control before it
        // initialises the console.
        xk_Console_SetRenderControl(&m_control);
        Run("debug");
    }

    FakeRenderControl m_control;
};

TEST_F(RenderCommandTest, ViewportCommandsClampAndCheckTheirIndex)
{
    EXPECT_EQ(Run("xk_SetHither 0"), "Setting all viewport HITHER's to:0.010\n");
    EXPECT_FLOAT_EQ(m_control.viewports[0].nearDistance, 0.01f);
    EXPECT_FLOAT_EQ(m_control.viewports[1].nearDistance, 1.0f);  // no camera
    EXPECT_EQ(Run("xk_SetYON 20000"), "Setting all viewport YON's to:10000.000\n");
    EXPECT_FLOAT_EQ(m_control.viewports[0].farDistance, 10000.0f);
    // SetClipPlanes takes both distances at once, so changing the far one must carry over the near
    // one set before.
    EXPECT_FLOAT_EQ(m_control.viewports[0].nearDistance, 0.01f);
    EXPECT_EQ(Run("xk_SetHither 7 1"), "@C(1)viewport Too Big\n");
    // Arguments may be expressions: 2*3 is worked out to 6 first.
    EXPECT_EQ(Run("xk_SetHither 0 2*3"), "Setting viewport 0 HITHER to:6.000\n");
    // The fake limits the angle to 89.999 degrees and returns the limited value, which matches
    // what is printed.
    EXPECT_EQ(Run("xk_SetFOV 0 120"), "Setting viewport 0 fov to:89.999\n");
    EXPECT_EQ(Run("xk_SetFOV nothing"), "@C(1)Error:Unknown variable/constant\n");
}

TEST_F(RenderCommandTest, ColoursSwitchesAndModelAids)
{
    // One value serves for red, green and blue; 300 is limited to 255, and alpha is full.
    Run("xk_SetAmbient 0 300");
    EXPECT_EQ(m_control.viewports[0].ambient, 0xFFFFFFFFu);
    Run("xk_SetAmbient 1 1 2 3");
    EXPECT_EQ(m_control.viewports[1].ambient, 0xFF010203u);
    // Viewport 5 does not exist; the next line shows that viewport 1 still has its colour.
    Run("xk_SetAmbient 5 1");
    EXPECT_EQ(Run("xk_SetAmbient 1").rfind("ambient for viewport 1 : 1, 2, 3\nUSAGE1:", 0), 0u);

    // Given as red, green, blue, alpha and stored with alpha on top: 128 is 0x80, hence
    // 0x80FF0000. Without an index it reaches both viewports.
    Run("xk_FogColour 255 0 0 128");
    EXPECT_EQ(m_control.viewports[0].fog, 0x80FF0000u);
    EXPECT_EQ(m_control.viewports[1].fog, 0x80FF0000u);
    EXPECT_EQ(Run("xk_FogColour"), "alpha 128\nred 255\ngreen 0\nblue 0\n");
    // Three values leave the alpha at the 0x80 set before.
    Run("xk_FogColour 0 255 0");
    EXPECT_EQ(m_control.viewports[0].fog, 0x8000FF00u);
    // A single argument is read as a whole hexadecimal colour, alpha first.
    Run("xk_FogColour 1a2b3c4d");
    EXPECT_EQ(m_control.viewports[0].fog, 0x1A2B3C4Du);
    EXPECT_EQ(Run("xk_FogColour 1 2"), "Incorrect parameters\n");

    struct Row {
        const char* line;
        int mask;
    };
    // Words apply from left to right, so "all none" ends at 0. A command starts from an empty
    // mask: the last row gives 0x1 although 0x81F was set before it. The fake starts at -1, so
    // even the 0 proves that a call was made.
    const Row masks[] = {{"xk_ModelDebug all none", 0}, {"xk_ModelDebug boxes ticks", 0x806},
                         {"xk_ModelDebug ALL", 0x81F}, {"xk_ModelDebug centers shadshape", 0x1}};
    for (const Row& row : masks) {
        SCOPED_TRACE(row.line);
        Run(row.line);
        EXPECT_EQ(m_control.modelDebug, row.mask);
    }

    Run("xk_Wireframe ON");
    EXPECT_TRUE(m_control.switches[static_cast<int>(RenderSwitch::Wireframe)]);
    Run("xk_wireframe off");
    EXPECT_FALSE(m_control.switches[static_cast<int>(RenderSwitch::Wireframe)]);
    EXPECT_EQ(Run("xk_NoAlpha maybe"), "@C(1)Invalid usage,DRAWNOALPHA < on / off >\n");

    EXPECT_EQ(Run("PP_Enable"), "Post processing system is disabled\n");
    Run("PP_Enable 1");
    EXPECT_EQ(Run("PP_Enable"), "Post processing system is enabled\n");
}

}  // namespace
}  // namespace XK::Test
