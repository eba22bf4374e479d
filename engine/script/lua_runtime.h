// The Lua runtime the script host stands on: state creation through the engine
// allocator, the panic function, the library set every host opens, and the
// registry slots the host, the binding and the chunk cache share.
//
// Rules for callers:
// - Lua is the Debian C++ build of 5.1: script errors unwind as C++ exceptions,
//   so native frames between a raise and its protected call run their destructors.
// - A state never sees io, os, print, dofile or loadfile from the base library,
//   native modules, or a precompiled chunk from a string: load and loadstring
//   take source text only.
// All functions run on a thread that may use the state (script_owner.h).
#pragma once

#include <lua5.1/lua.hpp>

#include <cstddef>

namespace XK {

// Integer keys of the Lua registry; each holds a table made by the root state.
constexpr int kLuaRegistryObjectCache = 1;  // light userdata of an object -> its script table
constexpr int kLuaRegistryThreads = 2;      // light userdata of a CLuaState -> its thread
constexpr int kLuaRegistryMetatables = 3;   // script type name -> metatable
constexpr int kLuaRegistryChunks = 4;       // light userdata of a ScriptChunk -> compiled function
constexpr int kLuaRegistryReferences = 6;   // reference number -> function; key 0 the last number

// Raw integer key of a host environment that holds the host as a light userdata.
constexpr int kLuaHostKey = 4096;

// Collector pause (percent) of every root state.
constexpr int kLuaCollectorPause = 100;

}  // namespace XK

// The allocation function of every state: engine memory; the user pointer is the
// state's owner record, which it does not touch.
void* xk_Lua_Alloc(void* user, void* block, std::size_t oldSize, std::size_t newSize);

namespace XK {
struct LuaStateOwner;
}

// Creates a main state allocating through xk_Lua_Alloc with the panic function
// installed; null when memory runs out. Close it with lua_close. The owner record
// (script_owner.h), when given, must outlive the state; without one the state's
// uses are not checked.
lua_State* xk_Lua_NewState(XK::LuaStateOwner* owner = nullptr);

// The panic function (an error outside any protected call): says the error on standard error and
// in the log, then returns 0, after which Lua ends the process.
int xk_Lua_Panic(lua_State* L);

// Pushes registry[key], first storing a new empty table there when it is nil.
void xk_Lua_EnsureRegistryTable(lua_State* L, int key);

// Opens base (without print, dofile, loadfile; load and loadstring refuse binary
// chunks), package, table, string, math and debug into the thread's globals.
// The package library searches ".\?.lua;" through the data paths only and
// refuses native modules.
void xk_Lua_OpenLibraries(lua_State* L);

// Pushes the globals table of the thread L (not the environment of the running
// native function).
void xk_Lua_PushThreadGlobals(lua_State* L);

// Compiles source text (luaL_loadbuffer) and pushes the function or a message;
// returns the load status. Precompiled bytes are refused with a syntax error.
int xk_Lua_LoadSource(lua_State* L, const char* text, std::size_t size, const char* chunkName);

// True when the bytes begin with the precompiled-chunk signature.
bool xk_Lua_IsBinaryChunk(const void* data, std::size_t size);
