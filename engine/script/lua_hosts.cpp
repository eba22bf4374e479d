/*
 * Keeps one process-wide list of script hosts so that a dying object or chunk can be dropped from
 * the Lua states the calling thread may use. Hosts add and remove themselves. The forget functions
 * walk the list under the script mutex and work on the main Lua thread of each reachable host.
 */
#include "engine/script/lua_hosts.h"

#include "engine/script/lua_host.h"
#include "engine/script/lua_registry.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/script_lock.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Registration order; made with the first host and freed with the last.
std::vector<XK::CLua*>* g_hosts = nullptr;

bool IsReachable(const XK::CLua& host)
{
    const std::thread::id owner = host.GetOwnerThread();
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

// A root and its children share one main thread, so the action can run several times on the same
// state and must be harmless when repeated. It must not add or remove hosts, which would
// invalidate the loop.
template <class Action>
void ForEachReachableMainThread(Action action)
{
    XK::ScriptLock lock;
    if (!g_hosts)
        return;
    for (XK::CLua* host : *g_hosts) {
        if (host->GetState().Valid() && IsReachable(*host))
            action(xk_Lua_MainThread(host->GetState().GetLuaState()));
    }
}

}  // namespace

void xk_LuaStates_Register(XK::CLua* host)
{
    // CLua's constructors already hold this lock when they get here, so it has to nest on one
    // thread.
    XK::ScriptLock lock;
    if (!g_hosts)
        g_hosts = new std::vector<XK::CLua*>();
    g_hosts->push_back(host);
}

void xk_LuaStates_Unregister(XK::CLua* host)
{
    XK::ScriptLock lock;
    if (!g_hosts)
        return;
    std::erase(*g_hosts, host);
    if (g_hosts->empty()) {
        delete g_hosts;
        g_hosts = nullptr;
    }
}

void xk_LuaStates_ForgetObject(const void* object)
{
    ForEachReachableMainThread([object](lua_State* main) { xk_Lua_ForgetObject(object, main); });
}

void xk_LuaStates_ForgetObjectIfAny(const void* object)
{
    xk_LuaStates_ForgetObject(object);
}

void xk_LuaStates_ForgetChunk(const XK::ScriptChunk* chunk)
{
    ForEachReachableMainThread([chunk](lua_State* main) {
        lua_rawgeti(main, LUA_REGISTRYINDEX, XK::kLuaRegistryChunks);
        if (lua_istable(main, -1)) {
            lua_pushlightuserdata(main, const_cast<XK::ScriptChunk*>(chunk));
            lua_pushnil(main);
            lua_rawset(main, -3);
        }
        lua_pop(main, 1);
    });
}

void xk_LuaStates_ForgetChunkIfAny(const XK::ScriptChunk* chunk)
{
    xk_LuaStates_ForgetChunk(chunk);
}
