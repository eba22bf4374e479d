#pragma once
// The debug console: a registry of named commands and typed variables, a text that collects every
// line the engine and the game print to it, and one input line with editing, name completion and
// dispatch. A line that names a command runs it, a line that names a variable shows or sets it,
// any other line is evaluated as an arithmetic expression (evaluator.h) and its value printed.
//
// One console for the process, initialised early in engine start-up and shut down with the
// engine. Records are never removed; their names and help texts are not copied and must outlive
// the console.
//
// The console has no view of its own here: until the rendering work installs one
// (console_view.h), every finished line of output also goes to the debug log, so a headless run
// shows what the console printed.
//
// Threads: every print may come from any thread (the text has its own recursive lock). Key entry,
// completion, dispatch and registration take no lock and run on the thread that calls them (the
// main thread in practice).

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/foundation/core/text.h"

// Record flags.
inline constexpr uint32_t XK_CMD_BASIC = 0x1;          // a marker only
inline constexpr uint32_t XK_CMD_DEBUG = 0x2;          // visible and runnable only in debug mode
inline constexpr uint32_t XK_CMD_HIDDEN = 0x4;         // never completed or listed; still runs
inline constexpr uint32_t XK_CMD_THREAD = 0x8;         // runs on the console command thread
inline constexpr uint32_t XK_VAR_BOOL = 0x01000000;
inline constexpr uint32_t XK_VAR_INT = 0x02000000;
inline constexpr uint32_t XK_VAR_FLOAT = 0x04000000;
inline constexpr uint32_t XK_VAR_STRING = 0x08000000;
inline constexpr uint32_t XK_VAR_KINDS = 0x0F000000;
inline constexpr uint32_t XK_VAR_READ_ONLY = 0xF0000000;  // any of bits 28-31

using xkConsoleHandler = int (*)(int argc, char** argv);
using xkConsoleDataHandler = int (*)(int argc, char** argv, uint32_t userData);

// One registry entry; commands and variables share it. A record with none of the kind bits
// (XK_VAR_KINDS) is a command.
struct xkConsoleCommand {
    const char* name;                 // compared without regard to case
    const char* help;                 // first line is the usage line
    uint32_t flags;
    xkConsoleHandler handler;         // command; for a variable, the change handler (0, null)
    xkConsoleDataHandler dataHandler; // used when handler is null
    int32_t maxArgs;                  // 0 means 16; above 16 counts as 16
    uint32_t userData;                // passed to dataHandler
    union {
        int32_t intValue;             // integer and boolean (0 or 1) variables
        float floatValue;
        xkText* textValue;            // string variables (owned by the console)
    };
};

namespace XK {
class Font;
}

// Display settings of the console. The pixel area is computed by xk_Console_ReadSettings.
struct xkConsoleSettings {
    XK::Font* font;        // null: the view's default font
    float textScale;
    float left, top, width, height;  // fractions of the screen
    uint32_t background;   // ARGB
    int32_t pixelLeft, pixelTop, pixelWidth, pixelHeight;
    int32_t linesShown;
    int32_t colourFirst;   // text markup colour numbers
    int32_t colourError;
    int32_t colourThird;
    int32_t colourEcho;
    int32_t colourFifth;
};

inline constexpr int XK_CONSOLE_MAX_COMMANDS = 511;
inline constexpr int XK_CONSOLE_LINE_SIZE = 256;       // 254 characters and a terminator
inline constexpr int XK_CONSOLE_LINE_MAX = 254;
inline constexpr int XK_CONSOLE_HISTORY = 31;
inline constexpr int XK_CONSOLE_MAX_ARGS = 16;
// The console text is kept below this size: the oldest lines are dropped to make room.
inline constexpr size_t XK_CONSOLE_TEXT_LIMIT = 256 * 1024;

// Editing keys of xk_Console_EditLine and xk_Console_KeyPress.
enum : int {
    XK_KEY_BACKSPACE = 8,
    XK_KEY_TAB = 9,
    XK_KEY_LINE_FEED = 10,
    XK_KEY_HOME = 11,
    XK_KEY_END = 12,
    XK_KEY_RETURN = 13,
    XK_KEY_RIGHT = 28,
    XK_KEY_LEFT = 29,
    XK_KEY_UP = 30,    // recalls the next older history line
    XK_KEY_DOWN = 31,  // back towards the newest, then an empty line
    XK_KEY_DELETE = 127,
};

// --- Life cycle -------------------------------------------------------------------------------

// Clears the whole console, sets the default settings and registers the built-in commands.
// Returns 0.
int xk_Console_Initialise();
// Frees the text and the string variables' values and stops the command thread.
void xk_Console_Shutdown();
// Copies the settings and computes the pixel area from the view's screen size. Returns 0.
int xk_Console_ReadSettings(const xkConsoleSettings* settings);
const xkConsoleSettings& xk_Console_GetSettings();

// --- Registry ---------------------------------------------------------------------------------

// Registers a command or variable. Returns 0, or 14 (out of memory) when 511 records exist.
int xk_Console_AddCommand(const char* name, uint32_t flags, const char* help, xkConsoleHandler handler);
int xk_Console_AddDataCommand(const char* name, const char* help, xkConsoleDataHandler handler, uint32_t userData);
// The first record of that name (without regard to case), or null.
xkConsoleCommand* xk_Console_FindCommand(const char* name);
int xk_Console_CommandCount();
xkConsoleCommand* xk_Console_CommandAt(int index);
// Sets the salad command's argument limit (3); called by xk_Console_Initialise.
void xk_Console_MarkSaladCommand();

int xk_Console_GetIntVariable(const char* name);
bool xk_Console_SetIntVariable(const char* name, int value, bool notify, bool force);
bool xk_Console_SetBoolVariable(const char* name, int value);
bool xk_Console_SetFloatVariable(const char* name, float value);
bool xk_Console_SetStringVariable(const char* text, const char* name);

// --- Output (printf-style; at most 1023 characters a call) --------------------------------------

void xk_Console_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void xk_Console_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void xk_Console_PrintNoNewline(const char* format, ...) __attribute__((format(printf, 1, 2)));
void xk_Console_PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error line of an evaluator code: 1 "Bad Syntax", 2 "Unknown function",
// 3 "Unknown variable/constant", 4 "Division by zero", others "Generic".
void xk_Console_PrintExprError(int code);
// Appends bytes as they stand (no formatting, no line feed added). Any thread.
void xk_Console_AppendRaw(const char* bytes, size_t count);

// A copy of the whole console text (tests and a view). Any thread.
std::string xk_Console_GetText();
// Offset of the first visible line in the text.
size_t xk_Console_FirstVisible();
// Empties the text (the view's clear; tests).
void xk_Console_ClearText();

// --- Input and execution ----------------------------------------------------------------------

// The single key entry (8-bit key code): Tab completes, line feed, carriage return and ';' run
// the line, any other key edits it.
void xk_Console_KeyPress(int key);
// Runs one line; true when a command or variable ran or an expression was evaluated.
bool xk_Console_Execute(const char* line);
bool xk_Console_RunNamedCommand(const char* name, const char* arguments);
void xk_Console_RunCommand(xkConsoleCommand* record, const char* arguments);
// Splits text in place into arguments separated by runs of ',', ' ' and tab; returns the count.
// With a maximum n of 2 to 16 the n-th argument is the unsplit rest; 1 takes the whole text;
// 0 takes every token, up to 16. argv holds XK_CONSOLE_MAX_ARGS entries.
int xk_Console_SplitArgs(char* text, int maximum, char** argv);
// Applies one key to a line at the cursor; returns the cursor's move.
int xk_Console_EditLine(char* line, int key, int cursor);
// One completion step on the input line.
void xk_Console_Complete();

const char* xk_Console_GetInputLine();
int xk_Console_GetCursor();
// History line i (0 newest), or "" past the kept lines.
const char* xk_Console_GetHistory(int index);

// --- State ------------------------------------------------------------------------------------

bool xk_Console_IsOpen();
void xk_Console_SetOpen(bool open);
bool xk_Console_IsDebugMode();
void xk_Console_SetDebugMode();
// The safe-area percentage (0-50) the frame draws its marker from; 0 draws none.
int xk_Console_SafeAreaPercent();
