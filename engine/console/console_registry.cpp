// The console's life cycle, its registry of commands and variables, and its settings.
#include "engine/console/console_local.h"
#include "engine/console/console_view.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/debug_log.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace XK {

namespace {

// Holds the single console state and the table of commands and variables in it. Registration
// appends records to a fixed array, and lookups scan that array by name without regard to case.
// The typed setters go through FindVariable, respect the read-only flag and then call the record's
// handler through Notify. xk_Console_Initialise releases what an earlier run left before it resets
// the fields and registers the built-in commands, so it can be called again. xk_Console_Shutdown
// takes the output hooks out first and frees the text and string values after the command thread
// has ended.
ConsoleState g_state;

// The values go by position and must stay in step with the member order of xkConsoleSettings.
constexpr xkConsoleSettings kDefaultSettings = {
    nullptr, 1.0f, 0.05f, 0.05f, 0.9f, 0.9f, 0x96000080u, 0, 0, 0, 0, 0, 0, 1, 7, 2, 5,
};

// A record of another kind gives null, so callers treat it like an unknown name.
xkConsoleCommand* FindVariable(const char* name, uint32_t kind)
{
    xkConsoleCommand* record = xk_Console_FindCommand(name);
    return record && (record->flags & kind) ? record : nullptr;
}

// The handler gets no arguments and a null argv, so a variable's handler must not read argv when
// argc is 0.
void Notify(xkConsoleCommand* record)
{
    if (record->handler)
        record->handler(0, nullptr);
}

void DestroyStringValues()
{
    for (int i = 0; i < g_state.commandCount; ++i) {
        xkConsoleCommand& record = g_state.commands[i];
        if ((record.flags & XK_VAR_STRING) && record.textValue) {
            xk_Text_Delete(record.textValue);
            // Cleared so that a later call, such as xk_Console_Initialise after
            // xk_Console_Shutdown, does not delete the value twice.
            record.textValue = nullptr;
        }
    }
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void PrintLine(const char* line) { xk_Console_Print("%s", line); }

void PrintErrorLine(const char* line) { xk_Console_PrintError("%s", line); }

// The debug log's console output and the fatal report of other threads print here.
void InstallOutputHooks(bool install)
{
    xk_DebugLog_SetConsolePrint(install ? PrintLine : nullptr);
    FatalHooks hooks = xk_Fatal_GetHooks();
    // On removal the fatal hook is cleared only while it is still PrintErrorLine, which leaves a
    // hook set by someone else in place. The other members are written back as read.
    if (install || hooks.printConsoleError == PrintErrorLine) {
        hooks.printConsoleError = install ? PrintErrorLine : nullptr;
        xk_Fatal_SetHooks(hooks);
    }
}

void ClosePipe()
{
    if (g_state.pipe)
        xk_fclose(g_state.pipe);
    // The null pointer stops EndLine from writing to the closed file and makes a second call
    // harmless.
    g_state.pipe = nullptr;
}

}  // namespace

ConsoleState& xk_Console_State() { return g_state; }

bool xk_Console_IsListed(const xkConsoleCommand& record)
{
    // The debug flag decides first: in debug mode a debug record is listed even if it is also
    // hidden.
    if (record.flags & XK_CMD_DEBUG)
        return g_state.debugMode;
    return !(record.flags & XK_CMD_HIDDEN);
}

// The hidden flag plays no part here, so a hidden command still runs when typed in full.
bool xk_Console_IsRunnable(const xkConsoleCommand& record)
{
    return !(record.flags & XK_CMD_DEBUG) || g_state.debugMode;
}

int xk_Console_SortedListed(const xkConsoleCommand** out, int capacity)
{
    int count = 0;
    for (int i = 0; i < g_state.commandCount && count < capacity; ++i)
        if (xk_Console_IsListed(g_state.commands[i]))
            out[count++] = &g_state.commands[i];
    // The stable sort keeps registration order for names that differ only in case. The pointers
    // lead into the live table and lose their meaning once it is reset.
    std::stable_sort(out, out + count, [](const xkConsoleCommand* a, const xkConsoleCommand* b) {
        return strcasecmp(a->name, b->name) < 0;
    });
    return count;
}

}  // namespace XK

using XK::g_state;

int xk_Console_Initialise()
{
    XK::xk_Console_CloseCommandThread();
    XK::ClosePipe();
    // Must come before the table is zeroed below, or the pointers to the string values would be
    // lost.
    XK::DestroyStringValues();
    XK::xk_Console_FreeText();
    g_state.open = false;
    g_state.settings = XK::kDefaultSettings;
    std::memset(g_state.commands, 0, sizeof g_state.commands);
    g_state.commandCount = 0;
    std::memset(g_state.input, 0, sizeof g_state.input);
    g_state.cursor = 0;
    std::memset(g_state.history, 0, sizeof g_state.history);
    g_state.historyIndex = 0;
    std::memset(g_state.completionPrefix, 0, sizeof g_state.completionPrefix);
    g_state.completionIndex = 0;
    g_state.edited = false;
    g_state.keyDepth = 0;
    g_state.debugMode = false;
    std::memset(g_state.pipeName, 0, sizeof g_state.pipeName);
    XK::xk_Console_RegisterBuiltins();
    // Looks the record up by name, so it has to follow the registration; without such a record it
    // does nothing.
    xk_Console_MarkSaladCommand();
    XK::InstallOutputHooks(true);
    return 0;
}

void xk_Console_Shutdown()
{
    XK::InstallOutputHooks(false);
    XK::xk_Console_CloseCommandThread();
    XK::ClosePipe();
    // Freed after the command thread is joined, since commands still in its queue may print.
    XK::xk_Console_FreeText();
    XK::DestroyStringValues();
}

// Copies the settings, then works out the pixel rectangle from the fractions and the current
// screen size, dropping any remainder: a width of 1280 and a left of 0.5 give 640. Without a view
// the rectangle is all zeros.
int xk_Console_ReadSettings(const xkConsoleSettings* settings)
{
    g_state.settings = *settings;
    xkConsoleSettings& s = g_state.settings;
    XK::IConsoleView* view = xk_Console_GetView();
    const float width = view ? static_cast<float>(view->ScreenWidth()) : 0.0f;
    const float height = view ? static_cast<float>(view->ScreenHeight()) : 0.0f;
    s.pixelLeft = static_cast<int32_t>(width * s.left);
    s.pixelTop = static_cast<int32_t>(height * s.top);
    s.pixelWidth = static_cast<int32_t>(width * s.width);
    s.pixelHeight = static_cast<int32_t>(height * s.height);
    // Colour indices outside 0 to 9 fall back to 0.
    for (int32_t* index : {&s.colourFirst, &s.colourError, &s.colourThird, &s.colourEcho})
        if (*index < 0 || *index > 9)
            *index = 0;
    return 0;
}

const xkConsoleSettings& xk_Console_GetSettings() { return g_state.settings; }

// Stores the name pointer itself, so the string must outlive the record. Duplicate names are not
// rejected, but a lookup finds the earlier record.
int xk_Console_AddCommand(const char* name, uint32_t flags, const char* help, xkConsoleHandler handler)
{
    if (g_state.commandCount >= XK_CONSOLE_MAX_COMMANDS)
        return XK::ERR_OUT_OF_MEMORY;
    xkConsoleCommand& record = g_state.commands[g_state.commandCount++];
    record = {};
    record.name = name;
    record.help = help;
    record.flags = flags;
    record.handler = handler;
    if (flags & XK_VAR_STRING) {
        record.textValue = xk_Text_NewReserved(128);
        // The record stays registered with a null textValue, which xk_Console_SetStringVariable
        // checks for.
        if (!record.textValue)
            xk_Console_PrintError("Out of memory");
    }
    return 0;
}

int xk_Console_AddDataCommand(const char* name, const char* help, xkConsoleDataHandler handler, uint32_t userData)
{
    const int result = xk_Console_AddCommand(name, XK_CMD_BASIC, help, nullptr);
    if (result != 0)
        return result;
    // The record just appended is the last one in the table.
    xkConsoleCommand& record = g_state.commands[g_state.commandCount - 1];
    record.dataHandler = handler;
    record.userData = userData;
    return 0;
}

xkConsoleCommand* xk_Console_FindCommand(const char* name)
{
    for (int i = 0; i < g_state.commandCount; ++i)
        if (strcasecmp(g_state.commands[i].name, name) == 0)
            return &g_state.commands[i];
    return nullptr;
}

int xk_Console_CommandCount() { return g_state.commandCount; }

xkConsoleCommand* xk_Console_CommandAt(int index)
{
    return index >= 0 && index < g_state.commandCount ? &g_state.commands[index] : nullptr;
}

void xk_Console_MarkSaladCommand()
{
    if (xkConsoleCommand* salad = xk_Console_FindCommand("salad"))
        salad->maxArgs = 3;
}

int xk_Console_GetIntVariable(const char* name)
{
    const xkConsoleCommand* record = XK::FindVariable(name, XK_VAR_INT);
    return record ? record->intValue : 0;
}

// True means that the variable exists, not that it changed: a read-only one keeps its value and
// still returns true unless force is set.
bool xk_Console_SetIntVariable(const char* name, int value, bool notify, bool force)
{
    xkConsoleCommand* record = XK::FindVariable(name, XK_VAR_INT);
    if (!record)
        return false;
    if ((record->flags & XK_VAR_READ_ONLY) && !force)
        return true;
    record->intValue = value;
    if (notify)
        XK::Notify(record);
    return true;
}

bool xk_Console_SetBoolVariable(const char* name, int value)
{
    xkConsoleCommand* record = XK::FindVariable(name, XK_VAR_BOOL);
    if (!record)
        return false;
    if (record->flags & XK_VAR_READ_ONLY)
        return true;
    record->intValue = value != 0 ? 1 : 0;
    XK::Notify(record);
    return true;
}

bool xk_Console_SetFloatVariable(const char* name, float value)
{
    xkConsoleCommand* record = XK::FindVariable(name, XK_VAR_FLOAT);
    if (!record)
        return false;
    if (record->flags & XK_VAR_READ_ONLY)
        return true;
    record->floatValue = value;
    XK::Notify(record);
    return true;
}

// The text comes before the name here, unlike in the other setters. A null text or a variable
// without storage returns false.
bool xk_Console_SetStringVariable(const char* text, const char* name)
{
    xkConsoleCommand* record = XK::FindVariable(name, XK_VAR_STRING);
    if (!record || !text)
        return false;
    if (record->flags & XK_VAR_READ_ONLY)
        return true;
    if (!record->textValue)
        return false;
    xk_Text_AssignAscii(record->textValue, text);
    XK::Notify(record);
    return true;
}

bool xk_Console_IsOpen() { return g_state.open; }
void xk_Console_SetOpen(bool open) { g_state.open = open; }
bool xk_Console_IsDebugMode() { return g_state.debugMode; }
void xk_Console_SetDebugMode() { g_state.debugMode = true; }

int xk_Console_SafeAreaPercent() { return xk_Console_GetIntVariable("xk_SafeArea"); }
