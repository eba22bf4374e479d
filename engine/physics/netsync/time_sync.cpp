/*
 * Keeps the send schedule, clock offset and round trip of each session member in a record the
 * caller owns. The record must be reset before use, because a member's n is a divisor and zeroed
 * memory would leave it at 0. Step picks who is due a message, Receive folds an arrived one into
 * the estimates, and Adjust moves the gameStart that Receive measures against, so a large enough
 * move also discards estimates made against the old one.
 */
#include "engine/physics/netsync/time_sync.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/log/log.h"

namespace XK {

namespace {

constexpr float kMostStepMs = 30.0f;
constexpr float kSettledErrorMs = 50.0f;
constexpr int32_t kLeastWindow = 500;
// The comparison is strict: a move of exactly 40 ms leaves the mechanics clock and the round trips
// alone.
constexpr int32_t kClockBackAbove = 40;
constexpr int32_t kForgetMembersAbove = 10000;

}  // namespace

void xk_TimeSync_ClearMember(xkTimeSyncMember* member) {
  *member = {};
  member->n = 1;
  // A negative clock switches off the restart test for the next message, so a first clock of any
  // size is not taken for a jump.
  member->lastClock = -1;
}

void xk_TimeSync_Reset(xkTimeSync* sync) {
  sync->gameStart = 0;
  sync->minAdjust = 0;
  sync->maxAdjust = kLeastWindow;
  for (xkTimeSyncMember& member : sync->members) xk_TimeSync_ClearMember(&member);
}

int xk_TimeSync_Step(xkTimeSync* sync, int32_t clock, bool serve[NET_MAX_MEMBERS]) {
  int served = 0;
  for (int i = 0; i < NET_MAX_MEMBERS; ++i) {
    xkTimeSyncMember& member = sync->members[i];
    serve[i] = false;
    if (member.period <= 0) continue;
    // A phase left far behind or ahead by a clock jump is brought back to the clock.
    if (member.phase < clock - member.period / 2 || member.phase > clock + member.period) {
      member.phase = clock;
    }
    if (clock < member.phase) continue;
    // Stepping from the old phase, not from the clock, stops late calls from adding up: phase 1000
    // with period 200, served at 1040, is next due at 1200, not 1240.
    member.phase += member.period;
    serve[i] = true;
    ++served;
  }
  return served;
}

uint16_t xk_TimeSync_QuantiseRoundTrip(float ms) {
  // The negated test also sends NaN to 0, which the cast below could not convert.
  if (!(ms > 0.0f)) return 0;
  return static_cast<uint16_t>(std::min(ms, 65534.0f));
}

bool xk_TimeSync_Receive(xkTimeSync* sync, int index, int32_t senderClock, int32_t senderGameStart, int32_t clock) {
  if (index < 0 || index >= NET_MAX_MEMBERS) return false;
  xkTimeSyncMember& member = sync->members[index];
  const bool restarted = member.lastClock >= 0 && std::abs(senderClock - member.lastClock) >= XK_TIMESYNC_RESTART_JUMP;
  if (restarted) {
    // The period is our own send schedule, not something measured, so it outlives the member's
    // restart.
    const int32_t period = member.period;
    xk_TimeSync_ClearMember(&member);
    member.period = period;
  }
  member.lastClock = senderClock;
  member.lastGameStart = senderGameStart;
  // With sender clock 1120, both game starts 100 and local clock 1000, this gives 1220 - 1100 =
  // 120.
  const float measured = static_cast<float>((senderClock + senderGameStart) - (sync->gameStart + clock));
  if (measured >= 0.0f && measured <= XK_TIMESYNC_MOST_ROUND_TRIP) {
    // A stored 0 means no estimate yet, so the first measurement is taken whole; after that 120
    // followed by 220 gives 108 + 22 = 130.
    member.roundTrip = member.roundTrip == 0.0f ? measured : 0.9f * member.roundTrip + 0.1f * measured;
  }
  const float error = measured - member.offset;
  // The limit shrinks from 30 ms at n = 1 to 0.3 ms at n = 100, so a settled offset barely reacts
  // to one odd message.
  const float step = kMostStepMs / static_cast<float>(member.n);
  member.offset += std::clamp(error, -step, step);
  if (std::fabs(error) > kSettledErrorMs) member.n = std::max(1, member.n - 2);
  else member.n = std::min(XK_TIMESYNC_MOST_N, member.n + 1);
  return restarted;
}

xkTimeAdjustment xk_TimeSync_Adjust(xkTimeSync* sync, int32_t minimum, int32_t maximum, int32_t gameStart,
                                    int32_t clock) {
  xk_Log_Printf("%d:Time Adjustment min=%d,max=%d,gs=%d", clock, minimum, maximum, gameStart);
  xkTimeAdjustment result{};
  sync->minAdjust = minimum;
  sync->maxAdjust = std::max(maximum, minimum + kLeastWindow);
  // The new limits are already stored here, even when the game start does not move.
  if (gameStart <= sync->gameStart) return result;
  const int32_t difference = gameStart - sync->gameStart;
  sync->gameStart = gameStart;
  result.gameStartMoved = difference;
  result.tellClients = true;
  if (difference > kClockBackAbove) {
    result.clockBack = difference;
    for (xkTimeSyncMember& member : sync->members) member.roundTrip = 0.0f;
  }
  if (difference > kForgetMembersAbove) {
    // This drops the periods too, so Step serves nobody until they are set again.
    for (xkTimeSyncMember& member : sync->members) xk_TimeSync_ClearMember(&member);
  }
  return result;
}

}  // namespace XK
