#include "engine/script/lua_runtime.h"

#include "engine/script/lua_modules.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kBinaryChunkRefused = "attempt to load a binary chunk (only signed archives may hold them)";
constexpr const char* kNativeModulesDisabled = "dynamic libraries not enabled; check your Lua installation";

// What load and loadstring return: the function, or nil and a message.
int LoadTextChunk(lua_State* L, const char* text, std::size_t size, const char* chunkName)
{
    if (xk_Lua_LoadSource(L, text, size, chunkName) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int Base_LoadString(lua_State* L)
{
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, text);
    return LoadTextChunk(L, text, size, chunkName);
}

// load(reader [, chunkname]): the reader's pieces are gathered first so the
// whole text can be checked before it is compiled.
int Base_Load(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    std::string text;
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            luaL_error(L, "reader function must return a string");
        std::size_t size = 0;
        const char* piece = lua_tolstring(L, -1, &size);
        if (size == 0) {
            lua_pop(L, 1);
            break;
        }
        text.append(piece, size);
        lua_pop(L, 1);
    }
    return LoadTextChunk(L, text.data(), text.size(), chunkName);
}

int Package_LoadLib(lua_State* L)
{
    lua_pushnil(L);
    lua_pushstring(L, kNativeModulesDisabled);
    lua_pushstring(L, "absent");
    return 3;
}

int Package_NativeLoader(lua_State* L)
{
    lua_pushfstring(L, "\n\t%s", kNativeModulesDisabled);
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Fixes up the package table on the top of the stack (left there).
void ConfigurePackage(lua_State* L)
{
    lua_pushstring(L, ".\\?.lua;");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, ".\\");
    lua_setfield(L, -2, "cpath");
    lua_pushcfunction(L, Package_LoadLib);
    lua_setfield(L, -2, "loadlib");
    // loaders: preload (kept), scripts through the data paths, then the two
    // native-module searchers, which only explain that native modules are off.
    lua_getfield(L, -1, "loaders");
    lua_pushcfunction(L, xk_Lua_ModuleLoader);
    lua_rawseti(L, -2, 2);
    lua_pushcfunction(L, Package_NativeLoader);
    lua_rawseti(L, -2, 3);
    lua_pushcfunction(L, Package_NativeLoader);
    lua_rawseti(L, -2, 4);
    lua_pop(L, 1);
}

}  // namespace

void* xk_Lua_Alloc(void*, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        if (block && oldSize)
            xk_Mem_Free(block);
        return nullptr;
    }
    if (oldSize)
        return xk_Mem_Realloc(block, newSize, 0);
    return xk_Mem_Alloc(newSize, 0);
}

lua_State* xk_Lua_NewState(XK::LuaStateOwner* owner)
{
    lua_State* L = lua_newstate(xk_Lua_Alloc, owner);
    if (L)
        lua_atpanic(L, xk_Lua_Panic);
    return L;
}

int xk_Lua_Panic(lua_State* L)
{
    // Lua ends the process once this returns: the error must not go unsaid.
    const char* message = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    std::fprintf(stderr, "LUA: unprotected error, the program ends: %s\n", message ? message : "(no message)");
    xk_Log_Printf("LUA: unprotected error, the program ends: %s\n", message ? message : "(no message)");
    return 0;
}

void xk_Lua_EnsureRegistryTable(lua_State* L, int key)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, LUA_REGISTRYINDEX, key);
    }
}

void xk_Lua_PushThreadGlobals(lua_State* L)
{
    lua_pushthread(L);
    lua_getfenv(L, -1);
    lua_remove(L, -2);
}

int xk_Lua_LoadSource(lua_State* L, const char* text, std::size_t size, const char* chunkName)
{
    if (xk_Lua_IsBinaryChunk(text, size)) {
        lua_pushstring(L, kBinaryChunkRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, text ? text : "", size, chunkName);
}

bool xk_Lua_IsBinaryChunk(const void* data, std::size_t size)
{
    return size >= 1 && static_cast<const char*>(data)[0] == LUA_SIGNATURE[0];
}

void xk_Lua_OpenLibraries(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);

    // The base library registers into the table loaded as "_G" (the state's first
    // globals even when a child host opens it again): take out what the host
    // does not offer and put the text-only loaders in.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "_G");
    for (const char* name : {"print", "dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pushcfunction(L, Base_Load);
    lua_setfield(L, -2, "load");
    lua_pushcfunction(L, Base_LoadString);
    lua_setfield(L, -2, "loadstring");
    lua_pop(L, 1);

    lua_getfield(L, -1, LUA_LOADLIBNAME);
    ConfigurePackage(L);
    lua_pop(L, 1);
}
