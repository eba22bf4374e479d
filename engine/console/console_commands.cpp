// The built-in console commands: their registration and the general ones (Close, Help, Debug,
// Build, Version, frame-rate and window settings, Sleep, the safe area).
#include "engine/console/build_stamp.h"
#include "engine/console/console_commands_local.h"
#include "engine/console/console_local.h"
#include "engine/console/console_view.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/foundation/time/stats.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace XK {

namespace {

// One row of the table below. In a row with a variable kind flag, handler is not a command body
// but the function told that the value has changed.
struct BuiltinCommand {
    const char* name;
    uint32_t flags;
    const char* help;
    xkConsoleHandler handler;
};

constexpr uint32_t kDebug = XK_CMD_DEBUG;
constexpr uint32_t kBasic = XK_CMD_BASIC;

// The registry keeps the name and help pointers without copying the text, so rows must use string
// literals or other storage that outlives the console. xk_SafeArea is the one variable here. Debug
// is hidden but still runs when typed, and running it makes the kDebug rows available.
const BuiltinCommand kBuiltins[] = {
    {"Close", kBasic, "CLOSE\nRemove this console display", xk_Cmd_Close},
    {"Help", kBasic, "HELP\nLists all commands", xk_Cmd_Help},
    {"Debug", XK_CMD_HIDDEN, "DEBUG\nActivates hidden debug commands", xk_Cmd_Debug},
    {"Pipe", kBasic, "PIPE <filename>\nSubsequent commands saved to filename.CFG\nPIPE <nothing> will close the file.\n",
     xk_Cmd_Pipe},
    {"List", kBasic, "LIST <filename>\nDisplay the contents of the given file (in ASCII)\n", xk_Cmd_List},
    {"Exec", kBasic, "EXEC <filename>\nInterpret the supplied filename.CFG\n", xk_Cmd_Exec},
    {"Build", kBasic, "BUILD\nDisplay current build number\n", xk_Cmd_Build},
    {"xk_Dir", kDebug, "xk_DIR [wildcard]\nPerform relative directory listing", xk_Cmd_Dir},
    {"xk_ClampFPS", kDebug, "xk_CLAMPFPS <val>\nClamp frame-rate to given value (0=Reset)", xk_Cmd_ClampFPS},
    {"xk_Video", kDebug, "xk_VIDEO\nPrint info on current mode etc...", xk_Cmd_Video},
    {"xk_SetFOV", kDebug, "xk_SETFOV <vp> <angle>\nSet the camera fov for a viewport", xk_Cmd_SetFOV},
    {"xk_SetYON", kDebug, "xk_SETYON <vp> <dist>\nSet the Far-Clip for a viewport", xk_Cmd_SetYON},
    {"xk_SetHither", kDebug, "xk_SETHITHER <vp> <dist>\nSet the Near-Clip for a viewport", xk_Cmd_SetHither},
    {"xk_ShowFPS", kDebug, "xk_SHOWFPS\nTurns on the internal FPS monitor", xk_Cmd_ShowFPS},
    {"xk_HideFPS", kDebug, "xk_HIDEFPS\nTurns off the internal FPS monitor", xk_Cmd_HideFPS},
    {"xk_ShowAR", kDebug, "xk_SHOWAR\nTurns on action replay & timing diagnostics", xk_Cmd_ShowAR},
    {"xk_HideAR", kDebug, "xk_HIDEAR\nTurns off action replay & timing diagnostics", xk_Cmd_HideAR},
    {"xk_Wireframe", kDebug, "xk_WIREFRAME < on / off >\nRender everything wireframe or not.", xk_Cmd_Wireframe},
    {"xk_DrawPoint", kDebug, "xk_DRAWPOINT < on / off >\nRender everything as points or not.", xk_Cmd_DrawPoint},
    {"xk_NoTriStrip", kDebug, "xk_NOTRISTRIP < on / off >\nIf on, tri strips in models are not rendered.",
     xk_Cmd_NoTriStrip},
    {"xk_NoTriList", kDebug, "xk_NOTRILIST < on / off >\nIf on tri lists in models are not rendered.", xk_Cmd_NoTriList},
    {"xk_ModelDebug", kDebug,
     "xk_MODELDEBUG < one or more of [fnorms][vnorms][centres][boxes][ticks][all][none][shadshape] >\nSelect various "
     "visual aids for models.",
     xk_Cmd_ModelDebug},
    {"xk_NoAlpha", kDebug, "xk_NOALPHA < on / off >\n", xk_Cmd_NoAlpha},
    {"xk_MungeFiles", kDebug, "xk_MUNGEFILES <folder>\nRename the files of a folder tree to 8.3 names\n",
     xk_Cmd_MungeFiles},
    {"xk_SetAmbient", kDebug, "xk_SETAMBIENT <vp> <r> <g> <b>\n", xk_Cmd_SetAmbient},
    {"Version", kBasic, "VERSION \n", xk_Cmd_Version},
    {"xk_DeactivateWindow", kBasic, "xk_DeactivateWindow <0/1>\nDeactivate app when window is in background\n",
     xk_Cmd_DeactivateWindow},
    {"xk_FogColour", kDebug, "xk_FogColour <r> <g> <b> {<a>}\nxk_FogColour <rgba as hex>\n", xk_Cmd_FogColour},
    {"xk_Sleep", kDebug, "xk_Sleep <time_ms>\n Sleep for specified time in milliseconds\n", xk_Cmd_Sleep},
    {"xk_Multitexture", kDebug, "xk_Multitexture < on / off >\n", xk_Cmd_Multitexture},
    {"PP_Enable", kDebug, "Post processing <on / off >\n", xk_Cmd_PPEnable},
    {"xk_SafeArea", XK_VAR_INT | kBasic, "the %%age to display the safe area at. 0 = wont display",
     xk_Cmd_SafeAreaChanged},
    {"salad", kBasic, "salad [<salad_path [= <value>]]", xk_Cmd_Salad},
};

// Column layout of the Help listing: names per row and the column width in pixels. Without a
// view, or on a console narrower than one column, the listing has one column.
void HelpColumns(IConsoleView* view, int* perRow, int* columnWidth)
{
    const xkConsoleSettings& settings = xk_Console_GetSettings();
    *perRow = 1;
    *columnWidth = settings.pixelWidth;
    if (!view)
        return;
    const int lineHeight = static_cast<int>(view->LineHeight(settings.font, settings.textScale));
    // A column is at least 17 line heights wide. With a line height of 10 and a console 800 pixels
    // wide, 800 / 170 gives 4 columns of 200 pixels each. A line height of 0 would divide by zero,
    // so it counts as no columns and leaves the single-column defaults in place.
    const int columns = lineHeight > 0 ? settings.pixelWidth / (17 * lineHeight) : 0;
    if (columns <= 0)
        return;
    *perRow = columns;
    *columnWidth = settings.pixelWidth / columns;
}

// Prints the listed names row by row, left to right, between two rules. The layout comes from
// HelpColumns and the names from xk_Console_SortedListed.
void ListNames()
{
    IConsoleView* view = xk_Console_GetView();
    const xkConsoleSettings& settings = xk_Console_GetSettings();
    int perRow = 1;
    int columnWidth = 0;
    HelpColumns(view, &perRow, &columnWidth);
    // Sized for a full registry, so the listing cannot run out of room.
    const xkConsoleCommand* listed[XK_CONSOLE_MAX_COMMANDS];
    const int count = xk_Console_SortedListed(listed, XK_CONSOLE_MAX_COMMANDS);
    const int echo = settings.colourEcho;
    xk_Console_PrintNoNewline("%s", kConsoleRule);
    for (int i = 0; i < count; ++i) {
        const int column = i % perRow;
        std::string name = listed[i]->name;
        // Cuts characters off the end until the name measures less than its column, so it cannot
        // run into the next one. At least one character stays, which also ends the loop when the
        // column is narrower than any letter. A single column needs no cutting.
        if (view && perRow > 1)
            while (name.size() > 1 && view->MeasureText(settings.font, settings.textScale, name.c_str(),
                                                         static_cast<int>(name.size())) >= columnWidth)
                name.pop_back();
        // The first name of a row starts at the left edge. The others carry their pixel offset in
        // the markup: column 2 with a width of 200 is written as @J(400).
        if (column == 0)
            xk_Console_PrintNoNewline("@C(%i)%s", echo, name.c_str());
        else
            xk_Console_PrintNoNewline("@C(%i)@J(%03i)%s", echo, column * columnWidth, name.c_str());
        // The second test ends a last row that is only partly filled, so the closing rule starts
        // on its own line.
        if (column == perRow - 1 || i == count - 1)
            xk_Console_PrintNoNewline("\n");
    }
    xk_Console_PrintNoNewline("%s", kConsoleRule);
}

}  // namespace

void xk_Console_RegisterBuiltins()
{
    // xk_Console_AddCommand takes no argument limit. A command that needs one has it set
    // separately, as xk_Console_MarkSaladCommand does for salad.
    for (const BuiltinCommand& command : kBuiltins)
        xk_Console_AddCommand(command.name, command.flags, command.help, command.handler);
}

// Closing the console also ends piping, without the message that Pipe prints. The pointer is
// cleared so that a later Pipe or Close does not close the same file again.
int xk_Cmd_Close(int, char**)
{
    ConsoleState& state = xk_Console_State();
    if (state.pipe)
        xk_fclose(state.pipe);
    state.pipe = nullptr;
    state.open = false;
    return 0;
}

int xk_Cmd_Help(int argc, char** argv)
{
    const int echo = xk_Console_GetSettings().colourEcho;
    if (argc == 0) {
        ListNames();
    } else if (argc == 1) {
        // Walks the whole registry instead of using xk_Console_FindCommand, which stops at the
        // first match, so records that share a name each print their help. A name that is unknown
        // or not listed prints nothing.
        for (int i = 0; i < xk_Console_CommandCount(); ++i) {
            const xkConsoleCommand& record = *xk_Console_CommandAt(i);
            if (strcasecmp(record.name, argv[0]) != 0 || !xk_Console_IsListed(record))
                continue;
            xk_Console_PrintNoNewline("%s", kConsoleRule);
            xk_Console_PrintNoNewline("@C(%i)%s\n", echo, record.help ? record.help : "");
            xk_Console_PrintNoNewline("%s", kConsoleRule);
        }
    } else {
        xk_Console_PrintNoNewline("@C(%i)Supply one command as an argument", ErrorColour());
    }
    return 0;
}

// Switches on debug mode, after which records flagged XK_CMD_DEBUG can be seen and run. The
// arguments are ignored.
int xk_Cmd_Debug(int, char**)
{
    xk_Console_SetDebugMode();
    xk_Console_PrintNoNewline("%sDEBUG COMMANDS AVAILABLE\n%s", kConsoleRule, kConsoleRule);
    return 0;
}

int xk_Cmd_Build(int argc, char**)
{
    if (argc == 0)
        xk_Console_PrintNoNewline("%s\n", xk_BuildStamp_Text());
    else
        xk_Console_PrintNoNewline("@C(%i)No arguments please.\n", ErrorColour());
    return 0;
}

int xk_Cmd_Version(int, char**)
{
    // The date and time macros expand in build_stamp.cpp, so this line changes only when that file
    // is compiled again.
    xk_Console_PrintNoNewline("Last full rebuild date %s %s\n", xk_BuildStamp_CompileDate(), xk_BuildStamp_CompileTime());
    xk_Console_PrintNoNewline("material version %d.%d\n", 5, 0);
    xk_Console_PrintNoNewline("model version %d.%d\n", 6, 2);
    xk_Console_PrintNoNewline("lump version %d.%d\n", 4, 0);
    return 0;
}

int xk_Cmd_ClampFPS(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    // atoi gives 0 for text that does not start with a number, so "xk_ClampFPS off" removes the
    // clamp just as "xk_ClampFPS 0" does. Without an argument the rate is left alone.
    const int rate = std::atoi(argv[0]);
    if (rate == -1) {
        xk_Time_SetFrameRate(3, 0.0f);
        xk_Console_PrintNoNewline("FPS Clamped to v-sync\n");
    } else if (rate != 0) {
        xk_Time_SetFrameRate(kFrameRateFixed, static_cast<float>(rate));
        xk_Console_PrintNoNewline("FPS Clamped to %i\n", rate);
    } else {
        xk_Time_SetFrameRate(kFrameRateFree, 0.0f);
        xk_Console_PrintNoNewline("FPS Clamp removed\n");
    }
    return 0;
}

int xk_Cmd_ShowFPS(int, char**)
{
    xk_Stats_Enable();
    xk_Console_PrintNoNewline("FPS Monitor Activated\n");
    return 0;
}

int xk_Cmd_HideFPS(int, char**)
{
    xk_Stats_Disable();
    xk_Console_PrintNoNewline("FPS Monitor Deactivated\n");
    return 0;
}

// The console value is the inverse of the window's keepRunning flag: "xk_DeactivateWindow 1" sets
// keepRunning to false, and the query then prints 1. Any argument that atoi reads as non-zero
// counts as 1.
int xk_Cmd_DeactivateWindow(int argc, char** argv)
{
    if (argc == 0) {
        xk_Console_PrintNoNewline("Deactivate Window = %d\n", xk_Window_GetState().keepRunning ? 0 : 1);
    } else if (argc == 1) {
        xk_Window_SetKeepRunning(std::atoi(argv[0]) == 0);
    } else {
        xk_Console_PrintNoNewline("@C(%i)Incorrect Parameters", ErrorColour());
    }
    return 0;
}

// Blocks the thread that dispatches the line, because the command is registered without
// XK_CMD_THREAD. Times outside 1 to 59999 milliseconds, and text that atoi reads as 0, return at
// once.
int xk_Cmd_Sleep(int argc, char** argv)
{
    if (argc != 1)
        return 0;
    const int milliseconds = std::atoi(argv[0]);
    if (milliseconds >= 1 && milliseconds <= 59999)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

int xk_Cmd_Multitexture(int, char**) { return 0; }

// Change handler of xk_SafeArea, which keeps the value within 0 to 50: 80 becomes 50 and -5
// becomes 0. Change handlers receive no arguments, so the new value is read back by name.
int xk_Cmd_SafeAreaChanged(int, char**)
{
    const int value = xk_Console_GetIntVariable("xk_SafeArea");
    const int clamped = value < 0 ? 0 : value > 50 ? 50 : value;
    // Written back with notify false, so that storing the clamped value does not call this handler
    // again.
    if (clamped != value)
        xk_Console_SetIntVariable("xk_SafeArea", clamped, false, true);
    return 0;
}

}  // namespace XK
