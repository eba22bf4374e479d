#pragma once
// The fatal error report: how the engine and the game stop the program on an internal fault.
//
// A report site records its source position (XK_FATAL does it for you), then calls
// xk_ReportError with a short title and a printf-style message. The report appends the position
// to the message and hands both to the fatal exit:
//  - on the main thread (or on any thread before engine start-up has recorded one) it readies the
//    display for a message box, shows the message, shuts the engine down and ends the process
//    with exit status 1;
//  - on any other thread it prints the title and the message as two console error lines and
//    ends only the calling thread. The thread is unwound, so locks held through RAII are released;
//    never raise a report from inside a noexcept function on a worker thread.
// Every step the lower layer cannot do itself is a hook that a higher layer (window, display,
// console, engine start-up) installs; tests install their own to observe a report.

#include <cstdarg>

namespace XK {

// Steps of the fatal exit. A null member keeps the built-in default.
struct FatalHooks {
    // Readies the screen for a message box: windowed display, released mouse, closed window.
    // Default: nothing.
    void (*prepareForMessage)() = nullptr;
    // Shows the message box. Default: writes "title: message" to stderr.
    void (*showMessage)(const char* title, const char* message) = nullptr;
    // Shuts the engine down. Default: nothing.
    void (*shutdownEngine)() = nullptr;
    // Ends the process with the status. Default: flushes stdio and ends at once (no static
    // destructors, which could wait on locks other threads hold). If it returns, the report
    // returns to its caller.
    void (*exitProcess)(int status) = nullptr;
    // Prints one error line on the debug console. Default: "Error: line" on stderr.
    void (*printConsoleError)(const char* line) = nullptr;
    // Ends the calling (non-main) thread with the status. Default: pthread_exit, which unwinds
    // the thread's stack. If it returns, the report returns to its caller.
    void (*exitThread)(int status) = nullptr;
};

// Exit status of a process ended by a fatal report.
inline constexpr int FATAL_EXIT_STATUS = 1;
// Size of the formatted report including the appended position; longer messages are cut.
inline constexpr int FATAL_MESSAGE_SIZE = 1028;

} // namespace XK

// The installed hooks (null members where a default is in use). Any thread.
XK::FatalHooks xk_Fatal_GetHooks();
// Installs hooks; a higher layer reads the current set, changes its members and installs it.
// Call before other threads may raise reports.
void xk_Fatal_SetHooks(const XK::FatalHooks& hooks);

// Records the source position of the next fatal report. Returns 0. Any thread.
int xk_SetErrorLocation(const char* file, int line);

// The fatal error report. Returns (0) only when raised while another report is in progress, or
// when an installed exit hook returns.
int xk_ReportError(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
int xk_ReportErrorV(const char* title, const char* format, va_list args);

// Ends the program (main thread) or the calling thread (any other thread) after showing the
// message. Returns only when an installed exit hook returns.
void xk_FatalExit(const char* title, const char* message);

// True once a fatal exit has begun on the main thread; the window layer then stops handling
// messages itself.
bool xk_Fatal_IsExiting();

// Records the position of the report site and raises the report.
#define XK_FATAL(title, ...) (xk_SetErrorLocation(__FILE__, __LINE__), xk_ReportError(title, __VA_ARGS__))
