// Field reads of description tables on a Lua stack (absolute indices). A field of the wrong type
// reads as absent.
#pragma once

#include <lua5.1/lua.hpp>

#include <string>

namespace XK {

inline bool LubeFieldIsNil(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    const bool nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    return nil;
}

inline float LubeFieldNumber(lua_State* L, int table, const char* name, float fallback)
{
    lua_getfield(L, table, name);
    const float value = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

inline int LubeFieldInteger(lua_State* L, int table, const char* name, int fallback)
{
    lua_getfield(L, table, name);
    const int value = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

// True only for the boolean true.
inline bool LubeFieldTrue(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    const bool value = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

// Whether the field is a boolean; its value in *out.
inline bool LubeFieldBool(lua_State* L, int table, const char* name, bool* out)
{
    lua_getfield(L, table, name);
    const bool present = lua_isboolean(L, -1);
    if (present)
        *out = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return present;
}

inline bool LubeFieldString(lua_State* L, int table, const char* name, std::string* out)
{
    lua_getfield(L, table, name);
    const bool present = lua_type(L, -1) == LUA_TSTRING;
    if (present && out)
        *out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return present;
}

}  // namespace XK
