/*
 * Runs a script function as a coroutine that may stop midway and go on in a later frame. The
 * caller pushes the arguments on the thread's stream, Start slides the function beneath them and
 * Run resumes it. After a yield, Continue resumes it once per call. Both paths end in Resume,
 * which records the status and empties the stack.
 */
#include "engine/menu/handler_thread.h"

#include "engine/script/lua_host.h"
#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"

#include <lua5.1/lua.hpp>

namespace XK {

LubeHandlerThread::LubeHandlerThread(CLua& host) : m_thread(std::make_unique<CLuaState>(static_cast<CLuaStack&>(host.GetState()))) {}

LubeHandlerThread::~LubeHandlerThread() = default;

void LubeHandlerThread::Start(int reference)
{
    lua_State* L = m_thread->GetLuaState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, kLuaRegistryReferences);
    lua_rawgeti(L, -1, reference);
    lua_remove(L, -2);
    // Arguments a, b and function f go from a, b, f to f, a, b, the order lua_resume needs.
    lua_insert(L, 1);
    Run();
}

void LubeHandlerThread::Run()
{
    lua_State* L = m_thread->GetLuaState();
    m_status = kFinished;
    if (lua_gettop(L) == 0)
        return;
    if (!lua_isfunction(L, 1)) {
        lua_settop(L, 0);
        return;
    }
    Resume(lua_gettop(L) - 1);
}

int LubeHandlerThread::Continue()
{
    if (m_status == kSuspended)
        Resume(0);
    return m_status == kFinished ? kFinished : m_status == kSuspended ? kSuspended : kFailed;
}

void LubeHandlerThread::Resume(int argumentCount)
{
    lua_State* L = m_thread->GetLuaState();
    m_status = lua_resume(L, argumentCount);
    if (m_status > LUA_YIELD) {
        xk_Lua_ReportError(L);
        lua_settop(L, 0);
    } else {
        // Yielded values are not passed back in by the next resume; results are not used.
        lua_settop(L, 0);
    }
}

}  // namespace XK
