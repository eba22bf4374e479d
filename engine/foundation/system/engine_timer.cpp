/*
 * A reading is the clock source's current time minus a stored start, and a separate flag holds it
 * at 0 until set; starting the timer does not set that flag. The start and the flag are atomic,
 * but the source is a plain struct, so replace it only while no other thread reads the clock.
 */
#include "engine/foundation/system/engine_timer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace XK {
namespace {

uint64_t SteadyNow(void*) {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadySleep(void*, uint64_t microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

EngineClockSource g_source{SteadyNow, SteadySleep, nullptr};
std::atomic<uint64_t> g_start{0};
std::atomic<bool> g_running{false};

uint64_t Now() {
  return g_source.now(g_source.user);
}

} // namespace

void xk_Timer_SetSource(const EngineClockSource* source) {
  // Copies the struct, so the caller's may go away; what `user` points to must stay valid.
  g_source = source ? *source : EngineClockSource{SteadyNow, SteadySleep, nullptr};
}

int64_t xk_Timer_Start() {
  uint64_t now = Now();
  g_start.store(now);
  return static_cast<int64_t>(now / 1000);
}

void xk_Timer_SetRunning(bool running) {
  g_running.store(running);
}

bool xk_Timer_IsRunning() {
  return g_running.load();
}

int32_t xk_Timer_Milliseconds() {
  return static_cast<int32_t>(xk_Timer_Microseconds() / 1000);
}

int64_t xk_Timer_Microseconds() {
  if (!g_running.load(std::memory_order_relaxed)) {
    return 0;
  }
  return static_cast<int64_t>(Now() - g_start.load(std::memory_order_relaxed));
}

void xk_Timer_Sleep(uint64_t microseconds) {
  g_source.sleep(g_source.user, microseconds);
}

} // namespace XK
