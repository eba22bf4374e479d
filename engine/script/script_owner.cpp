/*
 * Reads a state's owner record to decide whether the calling thread may use that state. Coroutines
 * share the allocator of their root state, so a check made through any of them reaches the same
 * record. The release store that hands a state over pairs with the acquire loads that read the
 * owner.
 */
#include "engine/script/script_owner.h"

#include "engine/foundation/core/asserts.h"
#include "engine/script/script_lock.h"

#include <lua5.1/lua.hpp>

namespace XK {

namespace {

// Every root state passes its owner record as the user pointer of its allocation function.
LuaStateOwner* RecordOf(lua_State* L)
{
    void* user = nullptr;
    if (L)
        lua_getallocf(L, &user);
    return static_cast<LuaStateOwner*>(user);
}

}  // namespace

std::thread::id xk_Lua_GetOwner(lua_State* L)
{
    const LuaStateOwner* record = RecordOf(L);
    return record ? record->thread.load(std::memory_order_acquire) : std::thread::id();
}

void xk_Lua_SetOwner(lua_State* L, std::thread::id owner)
{
    // The check must come before the store: once another thread is the owner, the handing thread
    // would fail it.
    xk_Lua_CheckUse(L);
    if (LuaStateOwner* record = RecordOf(L))
        record->thread.store(owner, std::memory_order_release);
}

bool xk_Lua_MayUse(lua_State* L)
{
    const LuaStateOwner* record = RecordOf(L);
    if (!record)
        return true;
    const std::thread::id owner = record->thread.load(std::memory_order_acquire);
    if (owner == std::thread::id())
        return xk_Lua_HoldsScriptLock();
    return owner == std::this_thread::get_id();
}

void xk_Lua_CheckUse(lua_State* L)
{
    XK_ASSERT(xk_Lua_MayUse(L) && "a script state is used off its owner thread, or without the script lock");
}

}  // namespace XK
