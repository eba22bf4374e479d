#pragma once
// Starting threads. Threads get the system's default stack (the stack-size argument of
// the callers is kept for their records only) and a scheduling priority from the engine's
// 16-bit scale. Main thread or any owner thread may call.

#include "engine/foundation/core/error.h"

#include <cstddef>
#include <cstdint>
#include <thread>

namespace XK {

// The system priority step of an engine priority: value / 2184, so -32768..32767 maps to
// -15..15.
int xk_Thread_PriorityStep(int16_t priority);

// Starts routine(param) on a new thread with the given priority. When `out` is given the
// caller receives the thread (and must join it); otherwise it runs detached. Returns 0, or
// ERR_UNKNOWN when it cannot be created, or when the priority cannot be applied
// (the thread runs all the same). Raising a priority above normal needs a privilege most
// users lack; lowering always works.
int xk_Thread_Start(void* param, void (*routine)(void*), size_t stackSize, std::thread* out, int16_t priority);
// Starts one task-scheduler worker running routine (the scheduler's xk_Task_WorkerMain) for the
// given processor; 0 or ERR_UNKNOWN as above. The caller joins it.
int xk_Thread_StartWorker(int idealProcessor, void (*routine)(void*), std::thread* out);

} // namespace XK
