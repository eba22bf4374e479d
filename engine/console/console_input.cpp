// The console's key entry: line editing, history, name completion and the end of a line.
#include "engine/console/console_local.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace XK {

namespace {

// Turns key codes into edits of one input line and runs that line once it ends.
// xk_Console_KeyPress passes each key to completion, history recall, EndLine or
// xk_Console_EditLine. They share the input, the cursor, the history index and the completion
// prefix in ConsoleState, so code that replaces the input must also place the cursor. A finished
// line is echoed, stored in the history, executed and then cleared. keyDepth counts key presses
// nested inside one another, so that lines ended by a nested press stay out of the history.
void EndLine(ConsoleState& state)
{
    xk_Console_Print("@C(%i)%s", state.settings.colourEcho, state.input);
    if (state.input[0] && state.keyDepth == 1) {
        // Moves the rows down by one to free row 0 for the newest line; the oldest row drops off.
        // The ranges overlap, hence memmove.
        std::memmove(state.history[1], state.history[0], sizeof state.history[0] * (XK_CONSOLE_HISTORY - 1));
        std::memcpy(state.history[0], state.input, sizeof state.input);
    }
    // The line is copied first: a command may clear or refill the input line (Exec does).
    char line[XK_CONSOLE_LINE_SIZE];
    std::memcpy(line, state.input, sizeof line);
    const bool ran = xk_Console_Execute(line);
    if (ran && state.pipe && !xk_StrFindNoCase(line, "PIPE"))
        xk_fprintf(state.pipe, "%s\n", line);
    // Wipes whatever the command left in the input, so the next key starts on an empty line.
    std::memset(state.input, 0, sizeof state.input);
    std::memset(state.completionPrefix, 0, sizeof state.completionPrefix);
    state.cursor = 0;
    state.historyIndex = 0;
    state.edited = true;
}

// Shows history line `index` - 1 in the input (index 0: an empty line), cursor at its end.
void RecallHistory(ConsoleState& state, int index)
{
    state.historyIndex = index;
    if (index == 0)
        state.input[0] = 0;
    else
        std::memcpy(state.input, state.history[index - 1], sizeof state.input);
    state.cursor = static_cast<int>(std::strlen(state.input));
    std::memcpy(state.completionPrefix, state.input, sizeof state.input);
    state.edited = true;
}

}  // namespace

}  // namespace XK

using XK::xk_Console_State;

void xk_Console_KeyPress(int key)
{
    XK::ConsoleState& state = xk_Console_State();
    ++state.keyDepth;
    key &= 0xFF;
    if (key == XK_KEY_TAB) {
        xk_Console_Complete();
    } else if (key == XK_KEY_UP) {
        // historyIndex counts the steps back, so it is also the row of the next older line. The
        // bound is tested before the row is read, and an empty row marks the end of the stored
        // lines.
        if (state.historyIndex < XK_CONSOLE_HISTORY && state.history[state.historyIndex][0])
            XK::RecallHistory(state, state.historyIndex + 1);
    } else if (key == XK_KEY_DOWN) {
        if (state.historyIndex > 0)
            XK::RecallHistory(state, state.historyIndex - 1);
    } else if (key == XK_KEY_LINE_FEED || key == XK_KEY_RETURN || key == ';') {
        XK::EndLine(state);
    } else {
        state.cursor += xk_Console_EditLine(state.input, key, state.cursor);
        std::memcpy(state.completionPrefix, state.input, sizeof state.input);
        state.edited = true;
    }
    --state.keyDepth;
}

// Edits the line in place and returns how far the cursor must move, which the caller adds. A
// cursor outside the text changes nothing.
int xk_Console_EditLine(char* line, int key, int cursor)
{
    const int length = static_cast<int>(std::strlen(line));
    if (cursor < 0 || cursor > length)
        return 0;
    switch (key) {
    case XK_KEY_LEFT:
        return cursor > 0 ? -1 : 0;
    case XK_KEY_RIGHT:
        return cursor < length ? 1 : 0;
    case XK_KEY_HOME:
        return -cursor;
    case XK_KEY_END:
        return length - cursor;
    case XK_KEY_BACKSPACE:
        if (cursor == 0)
            return 0;
        // The count includes the terminator: with length 5 and cursor 3 it moves two characters
        // and the zero.
        std::memmove(line + cursor - 1, line + cursor, length - cursor + 1);
        return -1;
    case XK_KEY_DELETE:
        if (cursor < length)
            std::memmove(line + cursor, line + cursor + 1, length - cursor);
        return 0;
    default:
        break;
    }
    if (key < 32 || key > 126 || cursor > XK_CONSOLE_LINE_MAX - 1)
        return 0;
    // A full line drops its last character to take the new one.
    const int kept = length < XK_CONSOLE_LINE_MAX ? length : XK_CONSOLE_LINE_MAX - 1;
    // Opens a gap at the cursor. For "abd" with cursor 2, kept is 3: one byte moves, the key lands
    // in line[2] and the zero in line[4].
    std::memmove(line + cursor + 1, line + cursor, kept - cursor);
    line[cursor] = static_cast<char>(key);
    line[kept + 1] = 0;
    return 1;
}

void xk_Console_Complete()
{
    XK::ConsoleState& state = xk_Console_State();
    // Repeated Tabs step through the matches; an edit in between starts again at the first.
    state.completionIndex = state.edited ? 0 : state.completionIndex + 1;

    const char* prefix = state.completionPrefix;
    const char* space = std::strrchr(prefix, ' ');
    // Text up to the last space is kept and the word after it completed: "set ab" gives a lead of
    // 4 and the word "ab".
    const size_t leadLength = space && space > prefix ? static_cast<size_t>(space - prefix) + 1 : 0;
    const char* word = prefix + leadLength;
    const size_t wordLength = std::strlen(word);

    const xkConsoleCommand* listed[XK_CONSOLE_MAX_COMMANDS];
    const int count = XK::xk_Console_SortedListed(listed, XK_CONSOLE_MAX_COMMANDS);
    const xkConsoleCommand* matches[XK_CONSOLE_MAX_COMMANDS];
    int matchCount = 0;
    for (int i = 0; i < count; ++i)
        if (strncasecmp(listed[i]->name, word, wordLength) == 0)
            matches[matchCount++] = listed[i];

    if (matchCount > 0) {
        // Wraps round: with three matches, index 3 becomes 0.
        if (state.completionIndex >= matchCount)
            state.completionIndex = 0;
        char line[XK_CONSOLE_LINE_SIZE];
        std::snprintf(line, sizeof line, "%.*s%s", static_cast<int>(leadLength), prefix,
                      matches[state.completionIndex]->name);
        line[XK_CONSOLE_LINE_MAX] = 0;
        std::memcpy(state.input, line, sizeof line);
        state.cursor = static_cast<int>(std::strlen(state.input));
    }
    // completionPrefix keeps the typed text, so the next Tab searches for that and not for the
    // completed name.
    state.edited = false;
}

const char* xk_Console_GetInputLine() { return xk_Console_State().input; }
int xk_Console_GetCursor() { return xk_Console_State().cursor; }

const char* xk_Console_GetHistory(int index)
{
    return index >= 0 && index < XK_CONSOLE_HISTORY ? xk_Console_State().history[index] : "";
}
