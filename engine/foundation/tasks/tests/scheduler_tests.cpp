/*
 * Drives the task scheduler through its public calls, using small tasks that leave evidence of
 * where, when and whether they ran. Each test fixes the processor count or the worker request
 * first, so it knows whether a worker exists to compete with the waiting thread. Tasks are queued
 * with a completion record that lives in the test, then the test waits or shuts down and checks
 * both the record and the evidence. Probes, counters and records are shared with workers, so they
 * must outlive the tasks pointing at them.
 */
#include "engine/foundation/tasks/task.h"

#include "engine/foundation/system/system_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace XK {
namespace {

// Records the order tasks ran in and on which thread; optionally fails or blocks. Tasks that
// share a probe may run at once on different workers, so recording takes a lock.
struct Probe {
  std::mutex lock;
  std::vector<int> order;
  std::thread::id lastThread;
  // Open by default, so tasks pass straight through; a test that wants to hold one clears this
  // before queueing it.
  std::atomic<bool> release{true};
  std::atomic<bool> running{false};

  void Record(int id) {
    std::lock_guard guard(lock);
    order.push_back(id);
    lastThread = std::this_thread::get_id();
  }
};

class ProbeTask final : public Task {
public:
  ProbeTask(TaskCompletion* record, uint8_t flags, Probe* probe, int id, bool result = true)
      : Task(record, flags), m_probe(probe), m_id(id), m_result(result) {}

  bool Run() override {
    // Raised before the wait below, so a test can tell that a thread is inside Run while the task
    // is still held.
    m_probe->running = true;
    while (!m_probe->release) {
      std::this_thread::yield();
    }
    m_probe->Record(m_id);
    return m_result;
  }

private:
  Probe* m_probe;
  int m_id;
  bool m_result;
};

class Scheduler : public ::testing::Test {
protected:
  // Stops the workers after each test, so the next Init starts from a stopped scheduler. Some
  // tests have already shut it down themselves, so a repeated shutdown must be harmless.
  void TearDown() override {
    xk_Task_ShutdownScheduler();
    xk_System_OverrideProcessorCount(0);
  }
};

TEST_F(Scheduler, WorkerCountFollowsTheRequestAndTheCores) {
  struct Case {
    int request;
    int cores;
    // A negative request gives no workers and 0 gives one fewer than the cores. A positive request
    // is capped at that same number: 8 on 4 cores gives 3, and 5 on 1 core gives 0.
    int workers;
  } cases[] = {{-1, 4, 0}, {0, 4, 3}, {2, 4, 2}, {8, 4, 3}, {0, 1, 0}, {5, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "request " << c.request << ", cores " << c.cores);
    xk_System_OverrideProcessorCount(c.cores);
    xk_Task_InitScheduler(c.request);
    EXPECT_EQ(xk_Task_WorkerCount(), c.workers);
    // The changed request makes a restart visible: after -1 on 4 cores, a fresh start with 0 would
    // give 3 workers instead of 0.
    xk_Task_InitScheduler(c.request + 1);  // a second start changes nothing
    EXPECT_EQ(xk_Task_WorkerCount(), c.workers);
    xk_Task_ShutdownScheduler();
  }
}

TEST_F(Scheduler, InOrderTasksRunInOrderOnTheCallingThread) {
  xk_System_OverrideProcessorCount(4);
  xk_Task_InitScheduler(0);
  Probe probe;
  TaskCompletion records[5];
  for (int i = 0; i < 5; ++i) {
    xk_Task_Queue(new ProbeTask(&records[i], kTaskInOrder, &probe, i));
  }
  xk_Task_RunAll();
  // Three workers are idle here, so strict order shows that they leave in-order tasks to RunAll.
  EXPECT_EQ(probe.order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(probe.lastThread, std::this_thread::get_id());
  for (const TaskCompletion& r : records) {
    EXPECT_TRUE(r.done);
  }
  EXPECT_TRUE(xk_Task_ListEmpty(xk_Task_InOrderList()));
}

TEST_F(Scheduler, WaitingOnAnUnstartedTaskRunsItHere) {
  xk_Task_InitScheduler(-1);  // no workers: only a waiter can run it
  Probe probe;
  TaskCompletion record;
  xk_Task_Queue(new ProbeTask(&record, 0, &probe, 7));
  EXPECT_FALSE(record.started);
  xk_Task_Wait(&record);
  EXPECT_TRUE(record.done);
  EXPECT_EQ(probe.order, std::vector<int>{7});
  EXPECT_EQ(probe.lastThread, std::this_thread::get_id());
  // A finished task can't be handed out a second time.
  EXPECT_EQ(xk_Task_TakeUnstarted(&record), nullptr);
}

TEST_F(Scheduler, WaitingOnAStartedTaskSleepsUntilItIsDone) {
  xk_System_OverrideProcessorCount(2);
  xk_Task_InitScheduler(0);
  ASSERT_EQ(xk_Task_WorkerCount(), 1);
  Probe probe;
  // Must come before queueing, since the worker may enter Run at once.
  probe.release = false;
  TaskCompletion record;
  xk_Task_Queue(new ProbeTask(&record, 0, &probe, 1));
  // Without this wait, xk_Task_Wait could find the task unstarted and run it on this thread, and
  // the thread check at the end would fail.
  while (!probe.running) {
    std::this_thread::yield();
  }
  EXPECT_EQ(xk_Task_TakeUnstarted(&record), nullptr);
  // This thread is about to block in the wait, so another one has to open the gate.
  std::thread releaser([&] { probe.release = true; });
  xk_Task_Wait(&record);
  releaser.join();
  EXPECT_TRUE(record.done);
  EXPECT_NE(probe.lastThread, std::this_thread::get_id());
}

// A task whose Run reports failure must not leave its waiters asleep.
TEST_F(Scheduler, AFailingTaskStillCompletesItsRecord) {
  xk_System_OverrideProcessorCount(3);
  xk_Task_InitScheduler(0);
  Probe probe;
  TaskCompletion failing;
  TaskCompletion passing;
  xk_Task_Queue(new ProbeTask(&failing, 0, &probe, 1, false));
  xk_Task_Queue(new ProbeTask(&passing, 0, &probe, 2, true));
  xk_Task_Wait(&failing);
  xk_Task_Wait(&passing);
  EXPECT_TRUE(failing.done);
  EXPECT_TRUE(failing.failed);
  EXPECT_TRUE(passing.done);
  EXPECT_FALSE(passing.failed);
}

// Sets a flag the waiter owns when the scheduler deletes it.
class DestroyedTask final : public Task {
public:
  DestroyedTask(TaskCompletion* record, std::atomic<bool>* destroyed) : Task(record, 0), m_destroyed(destroyed) {}
  ~DestroyedTask() override { m_destroyed->store(true); }
  bool Run() override { return true; }

private:
  std::atomic<bool>* m_destroyed;
};

// A waiter may free what the task's destructor touches as soon as it wakes.
TEST_F(Scheduler, ATaskIsDeletedBeforeItsWaiterWakes) {
  xk_System_OverrideProcessorCount(3);
  xk_Task_InitScheduler(0);
  // The order of deletion and wake-up is a race between threads, so one round could pass by luck.
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> destroyed{false};
    TaskCompletion record;
    xk_Task_Queue(new DestroyedTask(&record, &destroyed));
    while (!record.started) {
      std::this_thread::yield();  // let a worker take it, so the waiter sleeps
    }
    xk_Task_Wait(&record);
    // The flag is read straight after the wait, with no retry, so a deletion that came after the
    // wake-up could be caught here.
    ASSERT_TRUE(destroyed) << "round " << round;
  }
}

class CountTask final : public Task {
public:
  CountTask(TaskCompletion* record, std::atomic<int>* count) : Task(record, 0), m_count(count) {}
  bool Run() override {
    m_count->fetch_add(1);
    return true;
  }

private:
  std::atomic<int>* m_count;
};

TEST_F(Scheduler, EveryQueuedTaskRunsExactlyOnceAcrossWorkersAndWaiters) {
  xk_System_OverrideProcessorCount(4);
  xk_Task_InitScheduler(0);
  constexpr int kTasks = 500;
  std::atomic<int> count{0};
  // Sized in full before queueing, because tasks keep pointers to the records and growing the
  // vector would move them.
  std::vector<TaskCompletion> records(kTasks);
  for (TaskCompletion& r : records) {
    xk_Task_Queue(new CountTask(&r, &count));
  }
  for (TaskCompletion& r : records) {
    xk_Task_Wait(&r);
  }
  // A task run twice would push the count past 500, and one completed without running would leave
  // it short.
  EXPECT_EQ(count.load(), kTasks);
}

TEST_F(Scheduler, ShutdownDropsQueuedTasksAndCompletesTheirRecords) {
  // With no workers and no waiter, the task is certain to be still queued at shutdown.
  xk_Task_InitScheduler(-1);
  Probe probe;
  TaskCompletion record;
  xk_Task_Queue(new ProbeTask(&record, 0, &probe, 1));
  xk_Task_ShutdownScheduler();
  EXPECT_TRUE(record.done);
  // A dropped task reports done and failed together, so a waiter is released yet can tell that the
  // work did not happen.
  EXPECT_TRUE(record.failed);
  EXPECT_TRUE(probe.order.empty());
}

// exit() (a fatal error's exit) while the workers run ends the process with its status instead of
// aborting on running threads.
TEST(SchedulerDeath, AnExitWhileWorkersRunEndsWithItsStatus) {
  // This style runs the test binary afresh for the child process, which avoids forking a process
  // that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The workers start inside the statement, so they exist only in the child. An abort would end it
  // by a signal, which ExitedWithCode does not accept.
  EXPECT_EXIT(
      {
        xk_Task_StartWorkers(2);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace XK
