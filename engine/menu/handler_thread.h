// LubeHandlerThread: a script coroutine on which a menu runs its push and pop handlers, so a
// handler can yield and continue over later frames while the menu waits (is in transition).
// Runs on the thread that runs the menu system's scripts.
#pragma once

#include "engine/script/lua_state.h"

#include <memory>

namespace XK {

class CLua;

class LubeHandlerThread {
public:
    enum Status : int { kFinished = 0, kSuspended = 1, kFailed = 2 };

    // Creates the coroutine as a child state of the host's script state.
    explicit LubeHandlerThread(CLua& host);
    ~LubeHandlerThread();
    LubeHandlerThread(const LubeHandlerThread&) = delete;
    LubeHandlerThread& operator=(const LubeHandlerThread&) = delete;

    // The thread's stream, onto which the caller pushes the handler's arguments.
    IStack& GetStack() { return *m_thread; }
    // Puts the function of the reference below the pushed arguments and runs it.
    void Start(int reference);
    // Resumes with the values above the bottom one when the bottom value is a function.
    void Run();
    // Resumes a suspended thread once; 0 finished, 1 suspended, 2 failed.
    int Continue();
    // The last resume result of the script library: 0 finished, 1 yielded, 2 and above an error.
    int GetStatus() const { return m_status; }

private:
    void Resume(int argumentCount);

    std::unique_ptr<CLuaState> m_thread;
    int m_status = 0;
};

}  // namespace XK
