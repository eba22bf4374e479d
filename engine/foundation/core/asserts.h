#pragma once
// XK_ASSERT: checks for programmer errors (a null where the contract says non-null, an index out
// of range, the wrong thread). Asserts stay on in optimised builds.
//
// A failed assert calls the installed handler with the condition's text and the source position.
// The default handler raises the fatal report "Assertion failed". A handler that returns lets the
// caller go on, so code that would corrupt state on a failed check asserts and then returns its
// error code.

namespace XK {
using AssertHandler = void (*)(const char* condition, const char* file, int line);
}

// Installs a handler (null restores the default) and returns the previous one (null for the
// default). Install before other threads may assert.
XK::AssertHandler xk_SetAssertHandler(XK::AssertHandler handler);

// Called by XK_ASSERT when its condition is false.
void xk_AssertFailed(const char* condition, const char* file, int line);

#define XK_ASSERT(condition)                                    \
    do {                                                        \
        if (!(condition)) [[unlikely]]                          \
            xk_AssertFailed(#condition, __FILE__, __LINE__);    \
    } while (0)
