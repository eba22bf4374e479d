#pragma once
// The console's one state record, shared by the console's source files.

#include "engine/console/console.h"

#include <atomic>
#include <mutex>
#include <string>

namespace XK {

struct FileHandle;

struct ConsoleState {
    std::atomic<bool> open{false};
    xkConsoleSettings settings{};

    xkConsoleCommand commands[XK_CONSOLE_MAX_COMMANDS]{};
    int commandCount = 0;

    // The text: everything printed, 8-bit with colour markup, no terminator kept. Guarded by
    // textLock, as are logLine and firstVisible.
    std::recursive_mutex textLock;
    char* text = nullptr;
    size_t capacity = 0;
    size_t length = 0;
    size_t firstVisible = 0;
    // The unfinished last line, copied to the debug log once it ends.
    std::string logLine;

    char input[XK_CONSOLE_LINE_SIZE]{};
    int cursor = 0;
    char history[XK_CONSOLE_HISTORY][XK_CONSOLE_LINE_SIZE]{};
    int historyIndex = 0;
    char completionPrefix[XK_CONSOLE_LINE_SIZE]{};
    int completionIndex = 0;
    bool edited = false;
    int keyDepth = 0;

    std::atomic<bool> debugMode{false};
    FileHandle* pipe = nullptr;
    char pipeName[XK_CONSOLE_LINE_SIZE]{};
};

ConsoleState& xk_Console_State();

// Registers the built-in commands (console_commands.cpp).
void xk_Console_RegisterBuiltins();
// Clears the console text and its log line under the lock; frees the block.
void xk_Console_FreeText();
// Queues a record for the command thread; stops the thread (console_thread.cpp).
void xk_Console_QueueCommand(xkConsoleCommand* record, const char* arguments);
// The command thread: started by the first queued command (or explicitly); runs the queue in
// order, taking each command off once it ran. Closing lets the queue finish and joins the thread.
void xk_Console_StartCommandThread();
void xk_Console_CommandThread();
void xk_Console_DequeueCommand();
void xk_Console_CloseCommandThread();
// Whether completion and Help list the record.
bool xk_Console_IsListed(const xkConsoleCommand& record);
// Whether a record is runnable by name now (debug records need debug mode).
bool xk_Console_IsRunnable(const xkConsoleCommand& record);
// The records listed for completion, sorted by name without regard to case.
int xk_Console_SortedListed(const xkConsoleCommand** out, int capacity);

}  // namespace XK
