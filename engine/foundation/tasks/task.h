#pragma once
// The task scheduler: units of work (XK::Task) run by a small pool of worker threads or,
// for tasks flagged in-order, one after the other on the thread that calls xk_Task_RunAll.
//
// Threads: the workers belong to the scheduler (started by xk_Task_InitScheduler at engine
// start-up, joined by xk_Task_ShutdownScheduler at shut-down). They sleep on a condition
// variable while the queue is empty. Queueing, waiting and running may happen on any
// thread. A task is run exactly once, by whichever thread first marks it started: a
// worker, a waiter that finds it unstarted, or xk_Task_RunAll.
//
// Lifetime: the creator makes the task with `new` and hands it over with xk_Task_Queue or
// xk_Task_Move; the scheduler deletes it after Run and before marking its record done, so a
// waiter that wakes finds the task gone. The completion record belongs to the creator, must
// live until its done flag is set and keeps that flag afterwards.

#include <atomic>
#include <cstdint>

namespace XK {

class Task;
struct TaskList;

// Through this record others wait for a task.
struct TaskCompletion {
  std::atomic<bool> done{false};     // Run has returned
  std::atomic<bool> started{false};  // a thread took the task
  std::atomic<bool> failed{false};   // Run returned false
  Task* task = nullptr;              // valid only while not started
};

enum : uint8_t {
  kTaskInOrder = 0x1,  // goes to the in-order list instead of the worker queue
};

class Task {
public:
  // Points the record back at this task and clears its flags.
  Task(TaskCompletion* completion, uint8_t flags);
  virtual ~Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Does the work; true when it is complete. A false result still completes the record
  // (with its failed flag), so nobody waits for it forever.
  virtual bool Run() = 0;

  uint8_t Flags() const { return m_flags; }
  TaskCompletion* Completion() const { return m_completion; }

private:
  friend struct TaskList;
  friend void xk_Task_Move(Task* task, TaskList* list);
  friend void xk_Task_Run(Task* task);
  friend void xk_Task_Finish(Task* task);

  TaskCompletion* m_completion;
  TaskList* m_list = nullptr;
  Task* m_prev = nullptr;
  Task* m_next = nullptr;
  uint8_t m_flags;
};

// Starts the scheduler: a negative request gives no workers, 0 one per processor core
// less one, n > 0 at most that many. Main thread, once (later calls do nothing).
void xk_Task_InitScheduler(int requested);
// The worker count a request gives on a machine with `cores` cores.
int xk_Task_WorkerCountFor(int requested, int cores);
// Starts `count` workers, once: the first call wins.
void xk_Task_StartWorkers(int count);
// Stops and joins the workers; tasks still queued are deleted unrun with their records
// marked done and failed. The scheduler may be started again afterwards. Main thread.
void xk_Task_ShutdownScheduler();
// Number of running workers.
int xk_Task_WorkerCount();

// Hands a task over: to the in-order list when flagged kTaskInOrder, else to the workers.
void xk_Task_Queue(Task* task);
// The scheduler's lists, for xk_Task_Move.
TaskList* xk_Task_WorkerQueue();
TaskList* xk_Task_InOrderList();
// Whether a list holds no task.
bool xk_Task_ListEmpty(TaskList* list);
// Takes the task out of its list (when it has one) and appends it to `list`.
void xk_Task_Move(Task* task, TaskList* list);
// The task of the record when nobody started it (it is then reserved for the caller);
// otherwise null.
Task* xk_Task_TakeUnstarted(TaskCompletion* record);
// Runs the task here when nobody started it; otherwise sleeps until it is done.
void xk_Task_Wait(TaskCompletion* record);
// Runs the task on the calling thread, deletes it and completes its record.
void xk_Task_Run(Task* task);
// Takes the task out of any list and deletes it.
void xk_Task_Finish(Task* task);
// Runs every in-order task, front to back, on the calling thread until the list is empty.
void xk_Task_RunAll();

} // namespace XK
