/*
 * Creates and tears down Lua threads, each tied to one C++ object. A root builds a whole state
 * first and then a working thread on it; a child only adds a thread to the state of its parent.
 * The threads table keeps a thread alive under its object's address, and a child's destructor
 * clears that entry so the collection that follows can free it.
 */
#include "engine/script/lua_state.h"

#include "engine/script/lua_registry.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/script_lock.h"

namespace XK {

CLuaState::CLuaState()
{
    ScriptLock lock;
    m_owner = std::make_unique<LuaStateOwner>();
    m_main = xk_Lua_NewState(m_owner.get());
    if (!m_main)
        return;
    for (int key : {kLuaRegistryObjectCache, kLuaRegistryThreads, kLuaRegistryMetatables, kLuaRegistryChunks,
                    kLuaRegistryReferences}) {
        xk_Lua_EnsureRegistryTable(m_main, key);
        lua_pop(m_main, 1);
    }
    xk_Lua_SetMainThread(m_main);
    lua_gc(m_main, LUA_GCSETPAUSE, kLuaCollectorPause);
    xk_Lua_NewThread(m_main, this, &m_L);
}

CLuaState::CLuaState(CLuaStack& parent)
{
    ScriptLock lock;
    xk_Lua_NewThread(parent.GetLuaState(), this, &m_L);
}

CLuaState::~CLuaState()
{
    ScriptLock lock;
    if (m_main) {
        xk_Lua_CheckUse(m_main);
        lua_close(m_main);
        return;
    }
    if (!m_L)
        return;
    xk_Lua_CheckUse(m_L);
    // The cleanup works on the main thread's stack, because m_L is the thread being dropped and
    // may be freed by the collection.
    lua_State* main = xk_Lua_MainThread(m_L);
    lua_rawgeti(main, LUA_REGISTRYINDEX, kLuaRegistryThreads);
    lua_pushlightuserdata(main, this);
    lua_rawget(main, -2);
    const bool anchored = lua_isthread(main, -1);
    lua_pop(main, 1);
    if (anchored) {
        lua_pushlightuserdata(main, this);
        lua_pushnil(main);
        lua_rawset(main, -3);
    }
    lua_pop(main, 1);
    lua_gc(main, LUA_GCCOLLECT, 0);
}

}  // namespace XK

void xk_Lua_NewThread(lua_State* L, XK::CLuaState* object, lua_State** threadOut)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, XK::kLuaRegistryThreads);
    lua_pushlightuserdata(L, object);
    *threadOut = lua_newthread(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
