// The script mutex: the one recursive lock under which a Lua state that has no
// owner thread is used (script_owner.h says who may use a state).
//
// The host takes it around each of its own entry points (making and destroying
// hosts and states, console lines, completion, script files, compiling and
// running chunks) and the host list takes it to register hosts and to forget
// objects and chunks. A thread that works the stream of a state without an
// owner itself (pushes, calls, pops) holds a ScriptLock across the whole
// sequence. Bound methods run inside the lock of the call that runs their
// script. The lock does not let a thread use a state another thread owns: the
// owner takes no lock.
//
// Lock order: the script lock comes before the render lock and the memory
// manager's; a holder of either of those destroys no bound object and enters
// no host.
#pragma once

#include <mutex>

namespace XK {

std::recursive_mutex& xk_Lua_ScriptMutex();

// True while the calling thread holds the script mutex through a ScriptLock.
bool xk_Lua_HoldsScriptLock();

// Holds the script mutex for a scope.
class ScriptLock {
public:
    ScriptLock();
    ~ScriptLock();
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;
};

}  // namespace XK
