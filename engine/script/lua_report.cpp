/*
 * Takes a non-nil error value off a Lua stack and writes it to the debug log under a LUA prefix.
 */
#include "engine/script/lua_report.h"

#include "engine/foundation/log/log.h"

#include <lua5.1/lua.hpp>

void xk_Lua_ReportError(lua_State* L)
{
    if (lua_gettop(L) == 0 || lua_isnil(L, -1))
        return;
    const char* message = lua_tostring(L, -1);
    xk_Lua_LogLine(message ? message : "(error object is not a string)");
    lua_pop(L, 1);
}

void xk_Lua_LogLine(const char* line)
{
    xk_Log_Printf("LUA: %s", line);
}
