#include "engine/script/lua_report.h"

#include <lua5.1/lua.hpp>

#include <cstdio>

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
    std::fprintf(stderr, "LUA: %s\n", line);
}
