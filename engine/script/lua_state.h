// XK::CLuaState: a parameter stream that owns its Lua thread.
//
// A root state creates a new Lua state (engine allocator, the registry tables
// of the host, collector pause 100) and a working thread of it. A child state
// creates its thread from a parent stream's thread, so it shares the parent's
// Lua state and starts with the parent's globals. Every thread is anchored in
// the threads registry table under the CLuaState's address so the collector
// keeps it. Children must be destroyed before their root: closing the root's
// Lua state frees every thread of it.
//
// The root state holds the state's owner record (script_owner.h): the thread
// that makes it owns the state until it is given away. Closing a state and
// making or dropping a child are checked uses.
#pragma once

#include "engine/script/lua_stack.h"
#include "engine/script/script_owner.h"

#include <memory>

namespace XK {

class CLuaState : public CLuaStack {
public:
    // Root state. Valid() is false when the Lua state could not be made.
    CLuaState();
    // Child state on a new thread of the parent's Lua state.
    explicit CLuaState(CLuaStack& parent);
    ~CLuaState() override;

    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;

    bool Valid() const { return m_L != nullptr; }
    bool IsRoot() const { return m_main != nullptr; }
    // The owner thread of the Lua state (script_owner.h); any thread may ask.
    std::thread::id GetOwner() const { return xk_Lua_GetOwner(m_L); }
    // Gives the Lua state to a thread (a default id: to none); a checked use.
    void SetOwner(std::thread::id owner) { xk_Lua_SetOwner(m_L, owner); }

private:
    std::unique_ptr<LuaStateOwner> m_owner;  // root state only; outlives m_main
    lua_State* m_main = nullptr;  // owned: non-null only for a root state
};

}  // namespace XK

// Creates a thread of the given state, anchors it under the object's address in
// the threads registry table and makes it the object's thread.
void xk_Lua_NewThread(lua_State* L, XK::CLuaState* object, lua_State** threadOut);
