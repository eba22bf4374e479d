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

// Never destroyed: exit() while the thread runs (a fatal error's exit) would otherwise destroy a
// running thread, which aborts the exit, or the condition it waits on, which hangs it. The
// process's end stops the thread.
struct CommandQueue {
    std::mutex lock;
    std::condition_variable signal;
    std::deque<QueuedCommand> commands;
    std::thread thread;
    bool stopping = false;
};

CommandQueue& Queue()
{
    static CommandQueue* queue = new CommandQueue;
    return *queue;
}

}  // namespace

void xk_Console_CommandThread()
{
    for (;;) {
        QueuedCommand command;
        {
            CommandQueue& q = Queue();
            std::unique_lock<std::mutex> lock(q.lock);
            q.signal.wait(lock, [&q] { return q.stopping || !q.commands.empty(); });
            if (q.commands.empty())
                return;
            command = q.commands.front();
        }
        xk_Console_RunCommand(command.record, command.arguments.c_str());
        xk_Console_DequeueCommand();
    }
}

void xk_Console_DequeueCommand()
{
    CommandQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.lock);
    q.commands.pop_front();
}

namespace {

void xk_Console_StartCommandThreadLocked()
{
    CommandQueue& q = Queue();
    if (!q.thread.joinable()) {
        q.stopping = false;
        q.thread = std::thread(xk_Console_CommandThread);
    }
}

}  // namespace

void xk_Console_StartCommandThread()
{
    std::lock_guard<std::mutex> lock(Queue().lock);
    xk_Console_StartCommandThreadLocked();
}

void xk_Console_QueueCommand(xkConsoleCommand* record, const char* arguments)
{
    CommandQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.lock);
    q.commands.push_back({arguments ? arguments : "", record});
    xk_Console_StartCommandThreadLocked();
    q.signal.notify_one();
}

void xk_Console_CloseCommandThread()
{
    CommandQueue& q = Queue();
    {
        std::lock_guard<std::mutex> lock(q.lock);
        if (!q.thread.joinable())
            return;
        q.stopping = true;
    }
    q.signal.notify_one();
    q.thread.join();
}

}  // namespace XK
