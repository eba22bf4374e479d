// Registry helpers shared by the stream, the class binding and the host. Each
// works on the given thread and leaves its stack balanced unless stated.
#pragma once

struct lua_State;

// Creates a metatable, stores it in the metatables registry table under the type
// name, sets its key 0 to the name and leaves it on the stack.
void xk_Lua_NewMetatable(lua_State* L, const char* typeName);
// Pushes the metatable registered for the type name (nil when none).
void xk_Lua_GetMetatable(lua_State* L, const char* typeName);
// Pushes the object cache (light userdata of an object -> its script table).
void xk_Lua_PushObjectCache(lua_State* L);
// Drops the object from the cache of this state and clears the object pointer
// held by its script table, so later calls through that table fail cleanly.
void xk_Lua_ForgetObject(const void* object, lua_State* L);
// True for a userdata (full, or light and non-null) whose metatable is the one
// registered for the type name.
bool xk_Lua_IsUserDataOfType(lua_State* L, const char* typeName, int index);
// Pushes the value a dotted path names, starting at the thread's globals and
// stopping at the first nil.
void xk_Lua_PushPath(lua_State* L, const char* path);
// Remembers the main thread of a new state; xk_Lua_MainThread answers it for
// any thread of that state.
void xk_Lua_SetMainThread(lua_State* main);
lua_State* xk_Lua_MainThread(lua_State* L);
