/*
 * Formats a fatal report, appends the last recorded source position and runs the exit steps
 * through replaceable hooks. xk_ReportError forwards to xk_ReportErrorV, which lets one report
 * through at a time and calls xk_FatalExit; that then ends the process or only the calling thread.
 */
#include "engine/foundation/core/fatal.h"

#include "engine/foundation/core/engine_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

namespace {

std::mutex g_hooksLock;
XK::FatalHooks g_hooks;

// Set while a report is being formatted and shown; a report raised meanwhile returns at once.
std::atomic<bool> g_reporting{false};
std::atomic<bool> g_exiting{false};

// Written by report sites just before they raise a report; never cleared.
std::atomic<const char*> g_file{nullptr};
std::atomic<int> g_line{0};

void DefaultShowMessage(const char* title, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", title, message);
}

void DefaultExitProcess(int status)
{
    // _Exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    std::_Exit(status);
}

void DefaultPrintConsoleError(const char* line) { std::fprintf(stderr, "Error: %s\n", line); }

void DefaultExitThread(int) { pthread_exit(nullptr); }

// Returns a copy with defaults filled in, so the hooks run without the lock held and may
// themselves read or install hooks. prepareForMessage and shutdownEngine can stay null, and the
// caller tests them.
XK::FatalHooks CurrentHooks()
{
    std::lock_guard lock(g_hooksLock);
    XK::FatalHooks hooks = g_hooks;
    if (!hooks.showMessage)
        hooks.showMessage = DefaultShowMessage;
    if (!hooks.exitProcess)
        hooks.exitProcess = DefaultExitProcess;
    if (!hooks.printConsoleError)
        hooks.printConsoleError = DefaultPrintConsoleError;
    if (!hooks.exitThread)
        hooks.exitThread = DefaultExitThread;
    return hooks;
}

} // namespace

XK::FatalHooks xk_Fatal_GetHooks()
{
    std::lock_guard lock(g_hooksLock);
    return g_hooks;
}

void xk_Fatal_SetHooks(const XK::FatalHooks& hooks)
{
    std::lock_guard lock(g_hooksLock);
    g_hooks = hooks;
}

int xk_SetErrorLocation(const char* file, int line)
{
    // The line goes first and the file is released after it, so a reader that acquires the new
    // file does not see a line older than this one.
    g_line.store(line, std::memory_order_relaxed);
    g_file.store(file, std::memory_order_release);
    return 0;
}

int xk_ReportErrorV(const char* title, const char* format, va_list args)
{
    // The exchange admits exactly one reporter; a report raised by a hook or another thread
    // meanwhile is dropped.
    if (g_reporting.exchange(true))
        return 0;
    char message[XK::FATAL_MESSAGE_SIZE];
    int length = std::vsnprintf(message, sizeof message, format, args);
    if (length < 0)
        length = 0;
    // vsnprintf returns the untruncated length, so a message of 1027 characters or more leaves no
    // room and the position is skipped.
    if (const char* file = g_file.load(std::memory_order_acquire); file && length < XK::FATAL_MESSAGE_SIZE - 1)
        std::snprintf(message + length, sizeof message - length, "\n%s %d", file, g_line.load(std::memory_order_relaxed));
    xk_FatalExit(title, message);
    // Reached only if an exit hook returned; it lets later reports through again.
    g_reporting.store(false);
    return 0;
}

int xk_ReportError(const char* title, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = xk_ReportErrorV(title, format, args);
    va_end(args);
    return result;
}

void xk_FatalExit(const char* title, const char* message)
{
    const XK::FatalHooks hooks = CurrentHooks();
    if (!XK::IsMainThread()) {
        hooks.printConsoleError(title);
        hooks.printConsoleError(message);
        // Must be cleared before the thread ends: pthread_exit does not return to the reporter,
        // and a flag left set would silence every later report.
        g_reporting.store(false);
        hooks.exitThread(XK::FATAL_EXIT_STATUS);
        return;
    }
    // Set before the hooks run, so that code running during the message box already sees the exit
    // in progress.
    g_exiting.store(true);
    if (hooks.prepareForMessage)
        hooks.prepareForMessage();
    hooks.showMessage(title, message);
    if (hooks.shutdownEngine)
        hooks.shutdownEngine();
    hooks.exitProcess(XK::FATAL_EXIT_STATUS);
}

bool xk_Fatal_IsExiting() { return g_exiting.load(); }
