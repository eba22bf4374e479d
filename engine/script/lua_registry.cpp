/*
 * Keeps shared bookkeeping in a Lua state's registry: metatables by type name, a cache from native
 * object to script table, and the main thread. The type test compares a value's metatable with the
 * registered one, so a type must be registered before a test for it can succeed. In the same way,
 * the main thread must be stored before it can be asked for. The helpers work through the stack of
 * the thread they are given.
 */
#include "engine/script/lua_registry.h"

#include "engine/script/lua_runtime.h"

#include <cstring>

namespace {

// Registry field of the state's main thread (a thread cannot name it otherwise).
constexpr const char* kMainThreadField = "xk_MainThread";

}  // namespace

// Registering a name again replaces the entry, and values with the earlier metatable then fail
// xk_Lua_IsUserDataOfType, which compares identity. The metatables table must already exist in the
// registry.
void xk_Lua_NewMetatable(lua_State* L, const char* typeName)
{
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, XK::kLuaRegistryMetatables);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, typeName);
    lua_pop(L, 1);
    lua_pushstring(L, typeName);
    lua_rawseti(L, -2, 0);
}

void xk_Lua_GetMetatable(lua_State* L, const char* typeName)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, XK::kLuaRegistryMetatables);
    if (lua_istable(L, -1))
        lua_getfield(L, -1, typeName);
    else
        lua_pushnil(L);
    lua_remove(L, -2);
}

void xk_Lua_PushObjectCache(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, XK::kLuaRegistryObjectCache);
}

void xk_Lua_ForgetObject(const void* object, lua_State* L)
{
    if (!object || !L)
        return;
    xk_Lua_PushObjectCache(L);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 0);
            // Only a full userdata with room for a pointer is written; a light one is a bare
            // address, not memory held by Lua.
            if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)) {
                void* cleared = nullptr;
                std::memcpy(lua_touserdata(L, -1), &cleared, sizeof cleared);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool xk_Lua_IsUserDataOfType(lua_State* L, const char* typeName, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TUSERDATA && !(type == LUA_TLIGHTUSERDATA && lua_touserdata(L, index)))
        return false;
    if (!lua_getmetatable(L, index))
        return false;
    xk_Lua_GetMetatable(L, typeName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void xk_Lua_PushPath(lua_State* L, const char* path)
{
    xk_Lua_PushThreadGlobals(L);
    if (!path)
        return;
    const char* part = path;
    for (;;) {
        const char* dot = std::strchr(part, '.');
        const std::size_t length = dot ? static_cast<std::size_t>(dot - part) : std::strlen(part);
        if (!lua_istable(L, -1)) {
            // Only tables are walked, so a path through a number or a function
            // ends as nil instead of raising an indexing error.
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        // The path "a.b" looks up a in the globals, then b in that result. lua_gettable honours
        // __index, so the parent's globals are found too.
        lua_pushlstring(L, part, length);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (!dot)
            return;
        part = dot + 1;
    }
}

void xk_Lua_SetMainThread(lua_State* main)
{
    lua_pushthread(main);
    lua_setfield(main, LUA_REGISTRYINDEX, kMainThreadField);
}

lua_State* xk_Lua_MainThread(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kMainThreadField);
    // Null when no main thread was stored; the registry keeps a stored thread alive after the pop.
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}
