/*
 * Keeps the started flag and the main thread's identity in atomics, so they can be read from any
 * thread without a lock.
 */
#include "engine/foundation/core/engine_state.h"

#include <atomic>
#include <pthread.h>

namespace {
std::atomic<bool> g_started{false};
std::atomic<bool> g_mainRecorded{false};
std::atomic<pthread_t> g_mainThread{};
}

void xk_Engine_SetStarted(bool started) { g_started.store(started, std::memory_order_release); }

bool xk_Engine_IsStarted() { return g_started.load(std::memory_order_acquire); }

void xk_MainThread_Record()
{
    // The identity is stored before the release of the flag; a thread that sees the flag set
    // through the acquire load therefore also sees a valid identity.
    g_mainThread.store(pthread_self(), std::memory_order_relaxed);
    g_mainRecorded.store(true, std::memory_order_release);
}

void xk_MainThread_Forget() { g_mainRecorded.store(false, std::memory_order_release); }

bool xk_MainThread_IsRecorded() { return g_mainRecorded.load(std::memory_order_acquire); }

bool XK::IsMainThread()
{
    if (!xk_MainThread_IsRecorded())
        return true;
    return pthread_equal(g_mainThread.load(std::memory_order_relaxed), pthread_self()) != 0;
}
