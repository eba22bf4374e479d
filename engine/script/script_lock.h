// The script mutex: every Lua state of the process is entered under this one
// recursive lock.
//
// The host takes it around each of its own entry points (making and destroying
// hosts and states, console lines, completion, script files, compiling and
// running chunks) and the host list takes it to register hosts and to forget
// objects and chunks, so each of those is safe from any thread. A thread that
// works a host's stream itself (pushes, calls, pops) holds a ScriptLock across
// the whole sequence. Bound methods run inside the lock of the call that runs
// their script.
//
// Lock order: the script lock comes before the render lock and the memory
// manager's; a holder of either of those destroys no bound object and enters
// no host.
#pragma once

#include <mutex>

namespace XK {

std::recursive_mutex& xk_Lua_ScriptMutex();

// Holds the script mutex for a scope.
class ScriptLock {
public:
    ScriptLock() : m_hold(xk_Lua_ScriptMutex()) {}

private:
    std::lock_guard<std::recursive_mutex> m_hold;
};

}  // namespace XK
