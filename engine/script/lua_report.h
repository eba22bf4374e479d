// Where script failures go: the host removes the message from the stack and
// writes it to the debug log, so no script error is silently dropped.
#pragma once

struct lua_State;

// Treats a failed load or call: a nil on the top stays; any other value is
// logged and removed.
void xk_Lua_ReportError(lua_State* L);

// Writes one diagnostic line of the script host to the debug log.
void xk_Lua_LogLine(const char* line);
