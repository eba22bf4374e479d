// The console text: appends from any thread, growth in steps with a reserve, the bound that drops
// the oldest lines, the reflow of the last line for a view, and the copy to the debug log while
// there is no view.
#include "engine/console/console_local.h"
#include "engine/console/console_view.h"
#include "engine/console/evaluator.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"

#include <cstdio>
#include <cstring>

namespace XK {

namespace {

constexpr size_t kTextStep = 4096;
constexpr size_t kTextReserve = 1024;
constexpr int kFormatSize = 1024;

IConsoleView* g_view = nullptr;
IConsoleRenderControl* g_renderControl = nullptr;

// Drops whole lines from the front until at most half the limit is kept.
void DropOldestLocked(ConsoleState& state)
{
    size_t cut = state.length - XK_CONSOLE_TEXT_LIMIT / 2;
    while (cut < state.length && state.text[cut - 1] != '\n')
        ++cut;
    std::memmove(state.text, state.text + cut, state.length - cut);
    state.length -= cut;
    std::memset(state.text + state.length, 0, state.capacity - state.length);
    state.firstVisible = state.firstVisible > cut ? state.firstVisible - cut : 0;
}

// Makes room for one more character. False when the text cannot take it: the block could not
// grow and its reserve is used up.
bool MakeRoomLocked(ConsoleState& state)
{
    if (!state.text) {
        state.text = static_cast<char*>(xk_Mem_Alloc(kTextStep, MEM_ZERO));
        if (!state.text)
            return false;
        state.capacity = kTextStep;
    }
    if (state.length + kTextReserve < state.capacity)
        return true;
    if (state.capacity + kTextStep > XK_CONSOLE_TEXT_LIMIT) {
        DropOldestLocked(state);
        return true;
    }
    if (char* grown = static_cast<char*>(xk_Mem_Alloc(state.capacity + kTextStep, MEM_ZERO))) {
        std::memcpy(grown, state.text, state.length);
        xk_Mem_Free(state.text);
        state.text = grown;
        state.capacity += kTextStep;
    }
    // Keep one byte spare so a reflow break can always be inserted.
    return state.length + 2 < state.capacity;
}

// Breaks the last line when it is wider than the console and moves the first visible offset so
// that the last "lines shown" lines are visible.
void ReflowLocked(ConsoleState& state, IConsoleView& view)
{
    const xkConsoleSettings& settings = state.settings;
    char* text = state.text;
    size_t lines = 0;
    bool measured = false;
    state.firstVisible = 0;
    for (size_t i = state.length; i-- > 0;) {
        if (text[i] != '\n')
            continue;
        if (!measured && settings.pixelWidth > 0) {
            measured = true;
            const size_t start = i + 1;
            const int lineLength = static_cast<int>(state.length - start);
            if (lineLength > 1 &&
                view.MeasureText(settings.font, settings.textScale, text + start, lineLength) > settings.pixelWidth) {
                size_t blank = state.length;
                while (blank-- > start && static_cast<signed char>(text[blank]) > ' ') {
                }
                if (blank + 1 > start && blank < state.length) {
                    text[blank] = '\n';
                } else {
                    // No blank to break at: the newest character moves to a line of its own.
                    text[state.length] = text[state.length - 1];
                    text[state.length - 1] = '\n';
                    ++state.length;
                }
                return ReflowLocked(state, view);
            }
        }
        ++lines;
        state.firstVisible = i + 1;
        if (static_cast<int>(lines) >= settings.linesShown)
            break;
    }
}

// Finished lines go to the debug log without their colour and position markup.
void LogCharacterLocked(ConsoleState& state, char c)
{
    if (c != '\n') {
        if (state.logLine.size() < kFormatSize)
            state.logLine.push_back(c);
        return;
    }
    std::string plain;
    const std::string& line = state.logLine;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '@' && i + 2 < line.size() && (line[i + 1] == 'C' || line[i + 1] == 'J') && line[i + 2] == '(') {
            const size_t close = line.find(')', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        plain.push_back(line[i]);
    }
    xk_Log_Printf("CONSOLE: %s", plain.c_str());
    state.logLine.clear();
}

void AppendLocked(ConsoleState& state, const char* bytes, size_t count)
{
    IConsoleView* view = g_view;
    const bool reflow = view && view->IsDisplayInitialised();
    for (size_t i = 0; i < count; ++i) {
        if (!MakeRoomLocked(state))
            return;
        state.text[state.length++] = bytes[i];
        if (reflow)
            ReflowLocked(state, *view);
        else if (!view)
            LogCharacterLocked(state, bytes[i]);
    }
}

void AppendFormatted(const char* prefix, const char* format, va_list arguments, bool newline)
{
    char buffer[kFormatSize];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    ConsoleState& state = xk_Console_State();
    std::lock_guard<std::recursive_mutex> lock(state.textLock);
    if (prefix)
        AppendLocked(state, prefix, std::strlen(prefix));
    AppendLocked(state, buffer, std::strlen(buffer));
    if (newline)
        AppendLocked(state, "\n", 1);
}

}  // namespace

void xk_Console_FreeText()
{
    ConsoleState& state = xk_Console_State();
    std::lock_guard<std::recursive_mutex> lock(state.textLock);
    xk_Mem_FreeIfSet(state.text);
    state.text = nullptr;
    state.capacity = 0;
    state.length = 0;
    state.firstVisible = 0;
    state.logLine.clear();
}

}  // namespace XK

using XK::AppendFormatted;

void xk_Console_Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendFormatted(nullptr, format, arguments, true);
    va_end(arguments);
}

void xk_Console_Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendFormatted(nullptr, format, arguments, true);
    va_end(arguments);
}

void xk_Console_PrintNoNewline(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AppendFormatted(nullptr, format, arguments, false);
    va_end(arguments);
}

void xk_Console_PrintError(const char* format, ...)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "@C(%i)Error:", XK::xk_Console_State().settings.colourError);
    va_list arguments;
    va_start(arguments, format);
    AppendFormatted(prefix, format, arguments, true);
    va_end(arguments);
}

void xk_Console_PrintExprError(int code)
{
    const char* text = code == XK_EVAL_BAD_SYNTAX         ? "Bad Syntax"
                       : code == XK_EVAL_UNKNOWN_FUNCTION ? "Unknown function"
                       : code == XK_EVAL_UNKNOWN_VARIABLE ? "Unknown variable/constant"
                       : code == XK_EVAL_DIVIDE_BY_ZERO   ? "Division by zero"
                                                          : "Generic";
    xk_Console_PrintError("%s", text);
}

void xk_Console_AppendRaw(const char* bytes, size_t count)
{
    XK::ConsoleState& state = XK::xk_Console_State();
    std::lock_guard<std::recursive_mutex> lock(state.textLock);
    XK::AppendLocked(state, bytes, count);
}

std::string xk_Console_GetText()
{
    XK::ConsoleState& state = XK::xk_Console_State();
    std::lock_guard<std::recursive_mutex> lock(state.textLock);
    return state.text ? std::string(state.text, state.length) : std::string();
}

size_t xk_Console_FirstVisible()
{
    XK::ConsoleState& state = XK::xk_Console_State();
    std::lock_guard<std::recursive_mutex> lock(state.textLock);
    return state.firstVisible;
}

void xk_Console_ClearText() { XK::xk_Console_FreeText(); }

void xk_Console_SetView(XK::IConsoleView* view) { XK::g_view = view; }
XK::IConsoleView* xk_Console_GetView() { return XK::g_view; }
void xk_Console_SetRenderControl(XK::IConsoleRenderControl* control) { XK::g_renderControl = control; }
XK::IConsoleRenderControl* xk_Console_GetRenderControl() { return XK::g_renderControl; }
