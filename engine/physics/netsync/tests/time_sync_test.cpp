#include "engine/physics/netsync/time_sync.h"

#include <gtest/gtest.h>

namespace XK {
namespace {

TEST(TimeSync, MembersAreServedWhenTheirPhaseComesRound) {
  xkTimeSync sync;
  xk_TimeSync_Reset(&sync);
  sync.members[1].period = 200;
  sync.members[1].phase = 1000;
  sync.members[2].period = 500;
  sync.members[2].phase = 1100;
  bool serve[NET_MAX_MEMBERS];
  EXPECT_EQ(xk_TimeSync_Step(&sync, 1000, serve), 1);
  EXPECT_TRUE(serve[1]);
  EXPECT_FALSE(serve[2]);
  EXPECT_EQ(sync.members[1].phase, 1200);
  EXPECT_EQ(xk_TimeSync_Step(&sync, 1040, serve), 0);
  // A clock that jumped far ahead brings the phase back to it rather than serving many times.
  EXPECT_EQ(xk_TimeSync_Step(&sync, 9000, serve), 2);
  EXPECT_EQ(sync.members[1].phase, 9200);
  EXPECT_EQ(xk_TimeSync_QuantiseRoundTrip(-3.0f), 0);
  EXPECT_EQ(xk_TimeSync_QuantiseRoundTrip(70000.0f), 0xFFFE);
}

TEST(TimeSync, OffsetWalksTowardsTheMeasuredValue) {
  xkTimeSync sync;
  xk_TimeSync_Reset(&sync);
  sync.gameStart = 100;
  // The member is 120 ms ahead: the first message moves the offset by 30 ms (n = 1), and n
  // drops, not below 1, while the error exceeds 50 ms.
  EXPECT_FALSE(xk_TimeSync_Receive(&sync, 3, 1120, 100, 1000));
  EXPECT_FLOAT_EQ(sync.members[3].offset, 30.0f);
  EXPECT_FLOAT_EQ(sync.members[3].roundTrip, 120.0f);
  EXPECT_EQ(sync.members[3].n, 1);
  for (int i = 0; i < 10; ++i) xk_TimeSync_Receive(&sync, 3, 1120 + 40 * i, 100, 1000 + 40 * i);
  EXPECT_FLOAT_EQ(sync.members[3].offset, 120.0f);
  EXPECT_GT(sync.members[3].n, 1);
  EXPECT_FLOAT_EQ(sync.members[3].roundTrip, 120.0f);
  // Measurements outside 0 to 2000 ms leave the round trip alone; a jump of 5 s is a restart.
  EXPECT_TRUE(xk_TimeSync_Receive(&sync, 3, 9000, 100, 1500));
  EXPECT_EQ(sync.members[3].n, 1);
  EXPECT_FLOAT_EQ(sync.members[3].roundTrip, 0.0f);
  EXPECT_FALSE(xk_TimeSync_Receive(&sync, 3, 9040, 100, 12000));
  EXPECT_FLOAT_EQ(sync.members[3].roundTrip, 0.0f);
  EXPECT_FALSE(xk_TimeSync_Receive(&sync, NET_MAX_MEMBERS, 100, 100, 9000));
}

TEST(TimeSync, AdjustmentsMoveTheGameStartForwardsOnly) {
  struct Case {
    const char* name;
    int32_t gameStart;
    int32_t moved, clockBack;
    bool membersCleared;
  };
  const Case cases[] = {
      {"earlier", 900, 0, 0, false},
      {"by 30 ms", 1030, 30, 0, false},
      {"by 200 ms", 1200, 200, 200, false},
      {"by 20 s", 21000, 20000, 20000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xkTimeSync sync;
    xk_TimeSync_Reset(&sync);
    sync.gameStart = 1000;
    sync.members[1].period = 1000;
    sync.members[1].roundTrip = 80.0f;
    const xkTimeAdjustment r = xk_TimeSync_Adjust(&sync, 100, 300, c.gameStart, 5000);
    EXPECT_EQ(sync.minAdjust, 100);
    EXPECT_EQ(sync.maxAdjust, 600);  // at least minimum + 500
    EXPECT_EQ(r.gameStartMoved, c.moved);
    EXPECT_EQ(r.clockBack, c.clockBack);
    EXPECT_EQ(r.tellClients, c.moved > 0);
    EXPECT_EQ(sync.gameStart, c.moved ? c.gameStart : 1000);
    EXPECT_EQ(sync.members[1].period, c.membersCleared ? 0 : 1000);
    EXPECT_FLOAT_EQ(sync.members[1].roundTrip, c.clockBack ? 0.0f : 80.0f);
  }
}

}  // namespace
}  // namespace XK
