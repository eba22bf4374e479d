#include "engine/foundation/tasks/task.h"

#include "engine/foundation/system/system_info.h"
#include "engine/foundation/system/thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace XK {

// A doubly linked list of tasks in insertion order; guarded by the scheduler lock.
struct TaskList {
  Task* head = nullptr;
  Task* tail = nullptr;

  bool Empty() const { return head == nullptr; }

  void Append(Task* t) {
    t->m_list = this;
    t->m_prev = tail;
    t->m_next = nullptr;
    (tail ? tail->m_next : head) = t;
    tail = t;
  }

  static void Unlink(Task* t) {
    TaskList* list = t->m_list;
    if (!list) {
      return;
    }
    (t->m_prev ? t->m_prev->m_next : list->head) = t->m_next;
    (t->m_next ? t->m_next->m_prev : list->tail) = t->m_prev;
    t->m_list = nullptr;
    t->m_prev = t->m_next = nullptr;
  }
};

namespace {

struct Scheduler {
  std::recursive_mutex lock;
  std::condition_variable_any workReady;  // the worker queue got a task, or stop
  std::condition_variable_any taskDone;   // some task's record was completed
  TaskList workerQueue;
  TaskList inOrder;
  TaskList taken;
  std::vector<std::thread> workers;
  bool started = false;
  bool stopping = false;
};

// Never destroyed: exit() while the workers run (a fatal error's exit, a script's panic) would
// otherwise destroy running threads, which aborts the exit, or the condition they wait on, which
// hangs it. The process's end stops them.
Scheduler& S() {
  static Scheduler* scheduler = new Scheduler;
  return *scheduler;
}

using Lock = std::unique_lock<std::recursive_mutex>;

// Takes the front task of a list and marks it started; null when the list is empty.
Task* TakeFrontLocked(TaskList& list) {
  Task* t = list.head;
  if (t) {
    TaskList::Unlink(t);
    t->Completion()->started = true;
  }
  return t;
}

// The body of every worker: runs queued tasks until the scheduler stops.
void xk_Task_WorkerMain() {
  Scheduler& s = S();
  for (;;) {
    Task* task = nullptr;
    {
      Lock lock(s.lock);
      s.workReady.wait(lock, [&] { return s.stopping || !s.workerQueue.Empty(); });
      if (s.stopping) {
        return;
      }
      task = TakeFrontLocked(s.workerQueue);
    }
    xk_Task_Run(task);
  }
}

void WorkerEntry(void*) {
  xk_Task_WorkerMain();
}

} // namespace

Task::Task(TaskCompletion* completion, uint8_t flags) : m_completion(completion), m_flags(flags) {
  completion->done = false;
  completion->started = false;
  completion->failed = false;
  completion->task = this;
}

int xk_Task_WorkerCountFor(int requested, int cores) {
  if (requested < 0) {
    return 0;
  }
  int most = std::max(cores - 1, 0);
  return requested == 0 ? most : std::min(requested, most);
}

void xk_Task_InitScheduler(int requested) {
  xk_Task_StartWorkers(xk_Task_WorkerCountFor(requested, xk_System_CountProcessors()));
}

void xk_Task_StartWorkers(int count) {
  Scheduler& s = S();
  Lock lock(s.lock);
  if (s.started) {
    return;
  }
  s.started = true;
  s.stopping = false;
  for (int i = 0; i < count; ++i) {
    std::thread worker;
    xk_Thread_StartWorker(i + 1, WorkerEntry, &worker);  // processor 0 stays with the main thread
    if (worker.joinable()) {
      s.workers.push_back(std::move(worker));
    }
  }
}

void xk_Task_ShutdownScheduler() {
  Scheduler& s = S();
  std::vector<std::thread> workers;
  {
    Lock lock(s.lock);
    s.stopping = true;
    workers.swap(s.workers);
  }
  s.workReady.notify_all();
  for (std::thread& w : workers) {
    w.join();
  }
  Lock lock(s.lock);
  for (TaskList* list : {&s.workerQueue, &s.inOrder, &s.taken}) {
    while (Task* t = TakeFrontLocked(*list)) {
      TaskCompletion* record = t->Completion();
      delete t;
      record->failed = true;
      record->done = true;
    }
  }
  s.taskDone.notify_all();
  s.started = false;
  s.stopping = false;
}

int xk_Task_WorkerCount() {
  Scheduler& s = S();
  Lock lock(s.lock);
  return static_cast<int>(s.workers.size());
}

TaskList* xk_Task_WorkerQueue() {
  return &S().workerQueue;
}

TaskList* xk_Task_InOrderList() {
  return &S().inOrder;
}

bool xk_Task_ListEmpty(TaskList* list) {
  Lock lock(S().lock);
  return list->Empty();
}

void xk_Task_Move(Task* task, TaskList* list) {
  Scheduler& s = S();
  {
    Lock lock(s.lock);
    TaskList::Unlink(task);
    list->Append(task);
  }
  if (list == &s.workerQueue) {
    s.workReady.notify_one();
  }
}

void xk_Task_Queue(Task* task) {
  xk_Task_Move(task, (task->Flags() & kTaskInOrder) ? &S().inOrder : &S().workerQueue);
}

Task* xk_Task_TakeUnstarted(TaskCompletion* record) {
  Scheduler& s = S();
  Lock lock(s.lock);
  if (record->started || !record->task) {
    return nullptr;
  }
  Task* t = record->task;
  TaskList::Unlink(t);
  s.taken.Append(t);
  return t;
}

void xk_Task_Run(Task* task) {
  Scheduler& s = S();
  TaskCompletion* record = task->Completion();
  {
    Lock lock(s.lock);
    TaskList::Unlink(task);
    record->started = true;
    record->task = nullptr;
  }
  bool complete = task->Run();
  // The task is gone before its record says done: a waiter that wakes may free whatever the
  // task's destructor still touches.
  xk_Task_Finish(task);
  {
    Lock lock(s.lock);
    record->failed = !complete;
    record->done = true;
  }
  s.taskDone.notify_all();
}

void xk_Task_Finish(Task* task) {
  {
    Lock lock(S().lock);
    TaskList::Unlink(task);
  }
  delete task;
}

void xk_Task_Wait(TaskCompletion* record) {
  if (Task* t = xk_Task_TakeUnstarted(record)) {
    xk_Task_Run(t);
    return;
  }
  Scheduler& s = S();
  Lock lock(s.lock);
  s.taskDone.wait(lock, [&] { return record->done.load(); });
}

void xk_Task_RunAll() {
  Scheduler& s = S();
  for (;;) {
    Task* t = nullptr;
    {
      Lock lock(s.lock);
      t = TakeFrontLocked(s.inOrder);
    }
    if (!t) {
      return;
    }
    xk_Task_Run(t);
  }
}

} // namespace XK
