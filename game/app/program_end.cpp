/*
 * Ends the process on the spot, and runs a watch thread that does so when the program outlives its
 * lost display for too long. The destructor cuts either of the watch's waits short through m_stop
 * and m_wake.
 */
#include "game/app/program_end.h"

#include "engine/foundation/log/log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto kLossPoll = std::chrono::milliseconds(100);

} // namespace

void xk_App_EndWithoutTeardown(int status)
{
  xk_Log_Flush();
  std::printf("tolmaran: ended with %d\n", status);
  std::fflush(nullptr);
  std::_Exit(status);
}

CDisplayLossDeadline::CDisplayLossDeadline(std::function<bool()> displayLost, uint32_t boundMs, int status)
    : m_thread([this, displayLost = std::move(displayLost), boundMs, status] { Watch(displayLost, boundMs, status); })
{
}

CDisplayLossDeadline::~CDisplayLossDeadline()
{
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CDisplayLossDeadline::Watch(const std::function<bool()>& displayLost, uint32_t boundMs, int status)
{
  std::unique_lock<std::mutex> lock(m_lock);
  while (!m_stop && !displayLost())
    m_wake.wait_for(lock, kLossPoll);
  // When the loop ended on m_stop the predicate already holds and this returns at once; otherwise
  // the program gets the full boundMs, counted from the poll that saw the loss.
  if (m_wake.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_stop; }))
    return;
  lock.unlock();
  xk_Log_Printf("APP: the program has not ended %u ms after its display went away: it ends now\n", boundMs);
  std::fprintf(stderr, "tolmaran: the display went away; the program has ended\n");
  xk_App_EndWithoutTeardown(status);
}
