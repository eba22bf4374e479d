/*
 * Passes a failed check to the installed handler, held as an atomic pointer in which null selects
 * the default that raises a fatal report.
 */
#include "engine/foundation/core/asserts.h"

#include "engine/foundation/core/fatal.h"

#include <atomic>

namespace {

void DefaultAssertHandler(const char* condition, const char* file, int line)
{
    // The position must be recorded first, because the report reads it while building its message.
    xk_SetErrorLocation(file, line);
    xk_ReportError("Assertion failed", "%s", condition);
}

std::atomic<XK::AssertHandler> g_handler{nullptr};

} // namespace

XK::AssertHandler xk_SetAssertHandler(XK::AssertHandler handler) { return g_handler.exchange(handler); }

void xk_AssertFailed(const char* condition, const char* file, int line)
{
    // Loaded once, so a handler swapped out between the null test and the call cannot lead to a
    // call through null.
    XK::AssertHandler handler = g_handler.load();
    (handler ? handler : DefaultAssertHandler)(condition, file, line);
}
