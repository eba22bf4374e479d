#pragma once
// Engine-wide state that the lowest layer needs before anything else exists: whether the engine
// has started, and which thread started it (the main thread).
//
// Engine start-up records both; engine shut-down clears them. Until a main thread has been
// recorded every thread counts as the main thread, so code that runs before start-up (static
// initialisation, the program entry) behaves as if it ran on the main thread.
// All functions may be called from any thread.

// Sets or clears the engine-started flag (engine start-up and shut-down only).
void xk_Engine_SetStarted(bool started);
// True between engine start-up and shut-down.
bool xk_Engine_IsStarted();

// Records the calling thread as the main thread (engine start-up only).
void xk_MainThread_Record();
// Forgets the recorded main thread (engine shut-down, tests).
void xk_MainThread_Forget();
// True once a main thread has been recorded.
bool xk_MainThread_IsRecorded();

namespace XK {
// True on the recorded main thread, and on every thread while none is recorded.
bool IsMainThread();
}
