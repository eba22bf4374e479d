#pragma once
// Time synchronisation of the machines of a network session: every member with a send period
// gets a time-sync message when its phase comes round; a received game-start time measures the
// member's round trip (smoothed 0.9 / 0.1) and walks the member's clock offset towards the
// measured value by at most 30 / n ms a message, n growing to 100 while the error stays within
// 50 ms. A time adjustment moves the local game start (and with it the mechanics clock) forwards.
//
// Pure bookkeeping on the records below; dyn_sync sends and receives the messages. Main thread.

#include <cstdint>

#include "engine/net/net_types.h"

namespace XK {

struct xkTimeSyncMember {
  int32_t period;     // ms between messages to the member; 0: none are sent
  int32_t phase;      // the local clock at which the next message is due
  float roundTrip;    // smoothed, ms
  float offset;       // the member's clock less ours, as followed so far
  int n;              // 1 to 100: how settled the offset is
  int32_t lastClock;  // the member's clock in its last message, -1 before the first
  int32_t lastGameStart;
  bool replySent;     // a game-start reply went to it
};

struct xkTimeSync {
  int32_t gameStart;  // local game start, ms
  int32_t minAdjust, maxAdjust;
  xkTimeSyncMember members[NET_MAX_MEMBERS];
};

inline constexpr float XK_TIMESYNC_MOST_ROUND_TRIP = 2000.0f;
inline constexpr int XK_TIMESYNC_MOST_N = 100;
inline constexpr int32_t XK_TIMESYNC_RESTART_JUMP = 5000;

// Every member's fields cleared (n 1, no period).
void xk_TimeSync_Reset(xkTimeSync* sync);
void xk_TimeSync_ClearMember(xkTimeSyncMember* member);
// Marks in `serve` the members whose phase came round at `clock` (the phase kept within half a
// period of the clock) and answers how many.
int xk_TimeSync_Step(xkTimeSync* sync, int32_t clock, bool serve[NET_MAX_MEMBERS]);
// The round trip carried in a message: the smoothed value quantised to 0 to 0xFFFE.
uint16_t xk_TimeSync_QuantiseRoundTrip(float ms);

// A member's message with its clock and game start arrived at local `clock`. Answers true when
// the member looks restarted (its clock jumped by 5000 ms or more), so the host should send its
// game start again.
bool xk_TimeSync_Receive(xkTimeSync* sync, int member, int32_t senderClock, int32_t senderGameStart, int32_t clock);

struct xkTimeAdjustment {
  int32_t gameStartMoved;  // how far the local game start moved forwards (0: not at all)
  int32_t clockBack;       // how far the mechanics clock goes back (0: not at all)
  bool tellClients;
};
// Applies a time adjustment (minimum, maximum, game start); logged.
xkTimeAdjustment xk_TimeSync_Adjust(xkTimeSync* sync, int32_t minimum, int32_t maximum, int32_t gameStart,
                                    int32_t clock);

}  // namespace XK
