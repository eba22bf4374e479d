// The thread that owns a Lua state, and the check every use of a state makes.
//
// Each root state (CLuaState) has one owner record, shared by every thread of
// the state (child hosts, handler coroutines, table handles): it names the
// owner thread, or none. The thread that makes a root state owns it.
//
// - A state with an owner is used on that thread only, and without a lock. The
//   script mutex does not make another thread's use safe (the owner takes no
//   lock), so such a use fails the check whether or not the lock is held.
// - A state without an owner ("any thread") is used by any thread, always under
//   the script mutex (ScriptLock), which every user of it takes.
//
// The owner changes hands only by a thread that may use the state (the owner,
// or any thread under the lock when there is none); the next owner then uses it
// once the handing thread has told it so through its own synchronisation (a
// flag, a join, a state change).
//
// Every entry point checks: each operation of the parameter stream, the stream's
// raw thread, the hosts' entry points, the making and closing of states. A check
// that fails is an XK_ASSERT (on in every build): the fatal report names the
// place, so a test that reaches a use from the wrong thread fails there and then,
// not when the state is found damaged later. A state made without an owner
// record (a raw xk_Lua_NewState) is not checked.
#pragma once

#include <atomic>
#include <thread>

struct lua_State;

namespace XK {

struct LuaStateOwner {
    // A default id: no owner.
    std::atomic<std::thread::id> thread{std::this_thread::get_id()};
};

// The state's owner thread; a default id when it has none or no record.
std::thread::id xk_Lua_GetOwner(lua_State* L);
// Gives the state to a thread (a default id: to none). Checked like a use.
void xk_Lua_SetOwner(lua_State* L, std::thread::id owner);
// Whether the calling thread may use the state now (see above).
bool xk_Lua_MayUse(lua_State* L);
// Fails (XK_ASSERT) when the calling thread may not use the state now.
void xk_Lua_CheckUse(lua_State* L);

}  // namespace XK
