#include "engine/script/script_lock.h"

namespace XK {

namespace {

// How many ScriptLocks the thread holds (the mutex is recursive).
thread_local int t_held = 0;

}  // namespace

std::recursive_mutex& xk_Lua_ScriptMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool xk_Lua_HoldsScriptLock()
{
    return t_held > 0;
}

ScriptLock::ScriptLock()
{
    xk_Lua_ScriptMutex().lock();
    ++t_held;
}

ScriptLock::~ScriptLock()
{
    --t_held;
    xk_Lua_ScriptMutex().unlock();
}

}  // namespace XK
