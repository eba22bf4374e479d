// Dispatch of console lines: commands, variables, and expressions for everything else.
#include "engine/console/console_local.h"
#include "engine/console/evaluator.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace XK {

namespace {

// Longer argument text is cut to 1023 characters and a terminator.
constexpr int kArgumentBufferSize = 1024;

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// A limit of 0 turns into 16 here, so xk_Console_SplitArgs never sees 0 from this path and a 16th
// argument holds the unsplit rest.
int ArgumentLimit(int32_t maxArgs)
{
    return maxArgs <= 0 || maxArgs > XK_CONSOLE_MAX_ARGS ? XK_CONSOLE_MAX_ARGS : maxArgs;
}

// TRUE in any case, or a number other than 0, sets the variable. Other words read as 0, so "on"
// sets FALSE.
void RunBoolean(xkConsoleCommand* record, int argc, char** argv)
{
    if (argc > 0)
        xk_Console_SetBoolVariable(record->name, strcasecmp(argv[0], "TRUE") == 0 ? 1 : std::atoi(argv[0]) != 0);
    xk_Console_PrintNoNewline("%s = %s\n", record->name, record->intValue ? "TRUE" : "FALSE");
}

void RunInteger(xkConsoleCommand* record, int argc, char** argv)
{
    if (argc > 0) {
        const char first = argv[0][0];
        // Only the first character is checked, so "12abc" stores 12. After an error the unchanged
        // value is still printed below.
        if ((first >= '0' && first <= '9') || first == '-' || first == '+')
            xk_Console_SetIntVariable(record->name, std::atoi(argv[0]), true, false);
        else
            xk_Console_PrintError("Expected decimal got character");
    }
    // Read from the record after the change handler has run, so "xk_SafeArea 80" reports 50.
    xk_Console_PrintNoNewline("%s = %d\n", record->name, record->intValue);
}

void RunFloat(xkConsoleCommand* record, int argc, char** argv)
{
    if (argc > 0) {
        const char first = argv[0][0];
        // A leading point is accepted as well, so ".5" stores 0.5.
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
            xk_Console_SetFloatVariable(record->name, static_cast<float>(std::atof(argv[0])));
        else
            xk_Console_PrintError("Expected decimal got character");
    }
    xk_Console_PrintNoNewline("%s = %f\n", record->name, static_cast<double>(record->floatValue));
}

void RunString(xkConsoleCommand* record, int argc, char** argv)
{
    // Only the first argument is stored. Note that the text comes before the name in this setter,
    // unlike the others.
    if (argc > 0)
        xk_Console_SetStringVariable(argv[0], record->name);
    if (!record->textValue) {
        xk_Console_PrintError("Out of memory");
        return;
    }
    std::string narrow;
    xk_Text_ToString(record->textValue, &narrow);
    xk_Console_PrintNoNewline("%s = %s\n", record->name, narrow.c_str());
}

void PrintValue(double value)
{
    const float single = static_cast<float>(value);
    const float rounded = std::nearbyint(single);
    // Whole values print without decimals: 3.0 gives "=3" and 0.5 gives "=0.500000". The bound
    // keeps the cast within int range and sends infinity to the %f branch; NaN fails the equality.
    if (single == rounded && std::fabs(rounded) < 2147483648.0f)
        xk_Console_PrintNoNewline("=%i\n", static_cast<int>(rounded));
    else
        xk_Console_PrintNoNewline("=%f\n", static_cast<double>(single));
}

}  // namespace

}  // namespace XK

// With a maximum of 3, "a, b c d" gives "a", "b" and "c d". The arguments point into text, so it
// must outlive argv.
int xk_Console_SplitArgs(char* text, int maximum, char** argv)
{
    if (maximum > XK_CONSOLE_MAX_ARGS)
        maximum = XK_CONSOLE_MAX_ARGS;
    if (maximum == 1) {
        if (!text[0])
            return 0;
        argv[0] = text;
        return 1;
    }
    const int tokenLimit = maximum <= 0 ? XK_CONSOLE_MAX_ARGS : maximum - 1;
    int count = 0;
    char* cursor = text;
    while (count < tokenLimit) {
        while (*cursor && XK::IsSeparator(*cursor))
            ++cursor;
        if (!*cursor)
            return count;
        argv[count++] = cursor;
        while (*cursor && !XK::IsSeparator(*cursor))
            ++cursor;
        // Returns before the step below, which would move past the terminator.
        if (!*cursor)
            return count;
        *cursor++ = 0;
    }
    // The rest, unsplit, is one more argument.
    if (maximum > 1 && *cursor)
        argv[count++] = cursor;
    return count;
}

void xk_Console_RunCommand(xkConsoleCommand* record, const char* arguments)
{
    char buffer[XK::kArgumentBufferSize];
    // Copied because splitting writes terminators into the text.
    std::snprintf(buffer, sizeof buffer, "%s", arguments ? arguments : "");
    char* argv[XK_CONSOLE_MAX_ARGS + 1] = {};
    const int argc = xk_Console_SplitArgs(buffer, XK::ArgumentLimit(record->maxArgs), argv);
    if (!(record->flags & XK_VAR_KINDS)) {
        if (record->handler)
            record->handler(argc, argv);
        else if (record->dataHandler)
            record->dataHandler(argc, argv, record->userData);
        return;
    }
    if (record->flags & XK_VAR_BOOL)
        XK::RunBoolean(record, argc, argv);
    if (record->flags & XK_VAR_INT)
        XK::RunInteger(record, argc, argv);
    if (record->flags & XK_VAR_FLOAT)
        XK::RunFloat(record, argc, argv);
    if (record->flags & XK_VAR_STRING)
        XK::RunString(record, argc, argv);
}

// False means nothing ran, and xk_Console_Execute then tries the line as an expression. For a
// XK_CMD_THREAD record, true means only that it was queued.
bool xk_Console_RunNamedCommand(const char* name, const char* arguments)
{
    if (!name || !name[0])
        return false;
    xkConsoleCommand* record = xk_Console_FindCommand(name);
    if (!record || !XK::xk_Console_IsRunnable(*record))
        return false;
    if (record->flags & XK_CMD_THREAD)
        XK::xk_Console_QueueCommand(record, arguments);
    else
        xk_Console_RunCommand(record, arguments);
    return true;
}

bool xk_Console_Execute(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    if (!*line)
        return false;
    // Only a space ends the name, so "xk_SafeArea,10" is looked up as one word.
    const char* space = std::strchr(line, ' ');
    const std::string word = space ? std::string(line, space) : std::string(line);
    std::string arguments;
    // Characters outside printable ASCII are dropped, tabs included, so a tab here joins its
    // neighbours instead of separating them.
    if (space)
        for (const char* c = space + 1; *c; ++c)
            if (*c >= 32 && *c <= 126)
                arguments.push_back(*c);
    if (xk_Console_RunNamedCommand(word.c_str(), arguments.c_str()))
        return true;

    int error = 0;
    // Evaluates the whole line, not just the arguments: for "2 + 3" no record is named "2", and
    // "=5" is printed.
    const double value = xk_Eval_Evaluate(line, &error);
    if (error != 0) {
        xk_Console_PrintExprError(error);
        return false;
    }
    XK::PrintValue(value);
    return true;
}
