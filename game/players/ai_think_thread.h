#pragma once
// The computer players' think thread: one persistent worker for the whole program, running at
// most one think at a time. The main thread hands it a brain and a turn state (Start); the
// worker runs the brain's think and clears the thinking flag as its last act. While thinking is
// set no computer player starts a think or submits a decision, and the application's main loop
// yields. The flag is published with release and read with acquire ordering, so the main thread
// sees the pending decision the think made once it sees the flag clear.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CLocalAIPlayer_Brain;

class CLocalAIPlayer_ThinkThread {
public:
  static CLocalAIPlayer_ThinkThread& Get();

  CLocalAIPlayer_ThinkThread();
  ~CLocalAIPlayer_ThinkThread();
  CLocalAIPlayer_ThinkThread(const CLocalAIPlayer_ThinkThread&) = delete;
  CLocalAIPlayer_ThinkThread& operator=(const CLocalAIPlayer_ThinkThread&) = delete;

  bool IsThinking() const { return m_thinking.load(std::memory_order_acquire); }
  // Sets thinking and hands the think to the worker. The caller checked that none runs.
  void Start(CLocalAIPlayer_Brain& brain, int turnState);
  // Returns once no think runs.
  void Wait();

private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::atomic<bool> m_thinking{false};
  CLocalAIPlayer_Brain* m_brain = nullptr;  // the hand-over block, guarded by m_mutex
  int m_turnState = 0;
  bool m_stop = false;
  std::thread m_thread;
};
