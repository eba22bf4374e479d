// The console command thread: runs the records flagged XK_CMD_THREAD one after another, in the
// order they were queued, away from the thread that typed them. Started by the first queued
// command; stopped and joined by console shut-down once the queue is empty.
#include "engine/console/console_local.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace XK {

namespace {

struct QueuedCommand {
    std::string arguments;
    xkConsoleCommand* record = nullptr;
};

std::mutex g_queueLock;
std::condition_variable g_queueSignal;
std::deque<QueuedCommand> g_queue;
bool g_stopping = false;

// exit() while the thread runs (a fatal error's exit) closes it here: destroying a running
// thread would abort the exit.
struct CommandThread {
    ~CommandThread() { xk_Console_CloseCommandThread(); }
    std::thread thread;
};
CommandThread g_thread;

}  // namespace

void xk_Console_CommandThread()
{
    for (;;) {
        QueuedCommand command;
        {
            std::unique_lock<std::mutex> lock(g_queueLock);
            g_queueSignal.wait(lock, [] { return g_stopping || !g_queue.empty(); });
            if (g_queue.empty())
                return;
            command = g_queue.front();
        }
        xk_Console_RunCommand(command.record, command.arguments.c_str());
        xk_Console_DequeueCommand();
    }
}

void xk_Console_DequeueCommand()
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.pop_front();
}

namespace {

void xk_Console_StartCommandThreadLocked()
{
    if (!g_thread.thread.joinable()) {
        g_stopping = false;
        g_thread.thread = std::thread(xk_Console_CommandThread);
    }
}

}  // namespace

void xk_Console_StartCommandThread()
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    xk_Console_StartCommandThreadLocked();
}

void xk_Console_QueueCommand(xkConsoleCommand* record, const char* arguments)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back({arguments ? arguments : "", record});
    xk_Console_StartCommandThreadLocked();
    g_queueSignal.notify_one();
}

void xk_Console_CloseCommandThread()
{
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        if (!g_thread.thread.joinable())
            return;
        g_stopping = true;
    }
    g_queueSignal.notify_one();
    g_thread.thread.join();
}

}  // namespace XK
