/*
 * Runs thinks one after another on a single worker. Start leaves a brain and a turn state in the
 * hand-over slot; Run empties it, thinks with the mutex released, then clears the flag that Wait
 * sleeps on.
 */
#include "game/players/ai_think_thread.h"

#include <utility>

#include "game/players/ai_brain.h"

CLocalAIPlayer_ThinkThread& CLocalAIPlayer_ThinkThread::Get() {
  static CLocalAIPlayer_ThinkThread thread;
  return thread;
}

// The thread is the last member declared, so the mutex, conditions and flags exist before Run uses
// them.
CLocalAIPlayer_ThinkThread::CLocalAIPlayer_ThinkThread() : m_thread([this] { Run(); }) {}

CLocalAIPlayer_ThinkThread::~CLocalAIPlayer_ThinkThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void CLocalAIPlayer_ThinkThread::Start(CLocalAIPlayer_Brain& brain, int turnState) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_brain = &brain;
    m_turnState = turnState;
    m_thinking.store(true, std::memory_order_release);
  }
  m_wake.notify_one();
}

void CLocalAIPlayer_ThinkThread::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return !m_thinking.load(std::memory_order_acquire); });
}

void CLocalAIPlayer_ThinkThread::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || m_brain != nullptr; });
    // No brain here means stop; one handed over earlier is still thought through first.
    if (m_brain == nullptr) return;
    CLocalAIPlayer_Brain* brain = std::exchange(m_brain, nullptr);
    const int turnState = m_turnState;
    lock.unlock();
    brain->Think(turnState);
    lock.lock();
    m_thinking.store(false, std::memory_order_release);
    m_done.notify_all();
  }
}
